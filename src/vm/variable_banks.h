// The script's three variable banks and its register. Bank 1, bank 3 and the
// register are saved with every slot; bank 2 persists in the system data.
#pragma once

#include <cstdint>

#include "core/capacities.h"
#include "system_data/system_variables.h"

extern int32_t g_VarBank1[kVariableBankSize];
extern int32_t g_VarBank3[kVariableBankSize];
extern int32_t g_ScriptRegister;

// Clears banks 1 and 3 and the register.
void ResetVariableBanks();
// Fills bank 1 or bank 3 with 0.
void ClearVariableBank1();
void ClearVariableBank3();
// Word index of bank 1 (a slot's bank read back); outside the bank, nothing.
void SetBank1Variable(int32_t index, int32_t value);
