/*
 * Holds banks 1 and 3 and the register, zero at start-up as static storage; a reset leaves bank 2
 * untouched.
 */
#include "vm/variable_banks.h"

#include <algorithm>
#include <iterator>

int32_t g_VarBank1[kVariableBankSize];
int32_t g_VarBank3[kVariableBankSize];
int32_t g_ScriptRegister;

void ResetVariableBanks() {
  ClearVariableBank1();
  ClearVariableBank3();
  g_ScriptRegister = 0;
}

void ClearVariableBank1() { std::fill(std::begin(g_VarBank1), std::end(g_VarBank1), 0); }
void ClearVariableBank3() { std::fill(std::begin(g_VarBank3), std::end(g_VarBank3), 0); }

void SetBank1Variable(int32_t index, int32_t value) {
  // Index -1 or kVariableBankSize is dropped without a report.
  if (index >= 0 && index < kVariableBankSize) g_VarBank1[index] = value;
}
