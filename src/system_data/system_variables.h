// Variable bank 2: the script's persistent variables, kept in the system data.
#pragma once

#include <cstdint>

#include "core/capacities.h"

extern int32_t g_VarBank2[kVariableBankSize];

// Clears bank 2 (the state before the system data is read).
void ResetSystemVariables();
// Word index of bank 2; an index outside the bank changes nothing.
void SetSystemVariable(int32_t index, int32_t value);
