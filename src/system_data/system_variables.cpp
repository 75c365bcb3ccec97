/*
 * Holds bank 2 as a fixed array, cleared whole or set one bounds-checked word at a time.
 */
#include "system_data/system_variables.h"

#include <algorithm>
#include <iterator>

int32_t g_VarBank2[kVariableBankSize];

void ResetSystemVariables() { std::fill(std::begin(g_VarBank2), std::end(g_VarBank2), 0); }

void SetSystemVariable(int32_t index, int32_t value) {
  if (index >= 0 && index < kVariableBankSize) g_VarBank2[index] = value;
}
