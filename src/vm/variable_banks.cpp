#include "vm/variable_banks.h"

int32_t g_VarBank1[kVariableBankSize];
int32_t g_VarBank2[kVariableBankSize];
int32_t g_VarBank3[kVariableBankSize];
int32_t g_ScriptRegister;
