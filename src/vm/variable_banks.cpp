#include "vm/variable_banks.h"

#include <algorithm>
#include <iterator>

int32_t g_VarBank1[kVariableBankSize];
int32_t g_VarBank3[kVariableBankSize];
int32_t g_ScriptRegister;

void ResetVariableBanks() {
  std::fill(std::begin(g_VarBank1), std::end(g_VarBank1), 0);
  std::fill(std::begin(g_VarBank3), std::end(g_VarBank3), 0);
  g_ScriptRegister = 0;
}
