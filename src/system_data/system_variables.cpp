#include "system_data/system_variables.h"

#include <algorithm>
#include <iterator>

int32_t g_VarBank2[kVariableBankSize];

void ResetSystemVariables() { std::fill(std::begin(g_VarBank2), std::end(g_VarBank2), 0); }
