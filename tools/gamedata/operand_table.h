// The operands of each command by name and kind, as the command tables give
// them; the tool checks a scenario's operands against them, lists them and
// prints them back by kind.
#pragma once

#include <cstdint>
#include <vector>

#include "gamedata/operand_kind.h"

namespace gamedata {

struct OperandSpec {
  const char* name;
  OperandKind kind;
};

struct OperandTableRow {
  uint32_t opcode;
  std::vector<OperandSpec> operands;
};

// Every row whose operands are known, in opcode order.
const std::vector<OperandTableRow>& OperandTable();

}  // namespace gamedata
