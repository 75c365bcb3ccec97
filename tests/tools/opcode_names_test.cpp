// The tool's command names are the engine's: every row of the command
// tables can be written by its name, and the operand kinds it knows belong to
// rows that exist with that many operands.
#include "gamedata/opcode_names.h"

#include <gtest/gtest.h>

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"

namespace {

using gamedata::OpcodeNames;

TEST(OpcodeNames, EveryRowIsWrittenByItsName) {
  const OpcodeNames& names = OpcodeNames::Engine();
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  ASSERT_EQ(RegisteredOpcodeCount(), static_cast<size_t>(kFullOpcodeCount));
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    uint32_t opcode = 0;
    ASSERT_TRUE(names.Find(def->name, &opcode)) << def->name;
    EXPECT_EQ(opcode, def->opcode) << def->name << " names two rows";
    EXPECT_STREQ(names.NameOf(def->opcode), def->name);
  }
  uint32_t format = 0;
  EXPECT_TRUE(names.Find("ScenarioFormat", &format));
  EXPECT_EQ(format, kOpScenarioFormat);
}

TEST(OpcodeNames, OperandKindsBelongToRowsOfThatLength) {
  const OpcodeNames& names = OpcodeNames::Engine();
  for (const std::string& name : names.NamesWithKinds()) {
    uint32_t opcode = 0;
    ASSERT_TRUE(names.Find(name, &opcode)) << name << " is no row of the command tables";
    const size_t operands = OpcodeLength(opcode) - 1;
    bool named = false;
    for (size_t k = 0; k < operands; ++k) named |= names.KindOf(opcode, k) != gamedata::OperandKind::kNumber;
    EXPECT_TRUE(named) << name;
    EXPECT_EQ(names.KindOf(opcode, operands), gamedata::OperandKind::kNumber) << name;
  }
}

}  // namespace
