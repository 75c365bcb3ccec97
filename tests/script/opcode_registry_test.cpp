/*
 * Checks the registry that finds a script opcode's definition, first as the start-up call fills it
 * and then with small tables made here. The first test walks the rows by index and looks each one
 * up again by opcode. The second empties the shared registry before it registers anything, so its
 * final count covers its own rows alone.
 */
#include <gtest/gtest.h>

#include <set>

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

bool Handler(ScriptInstruction&) { return true; }

TEST(OpcodeRegistry, EveryRegisteredOpcodeFitsItsLengthOnce) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  const size_t n = RegisteredOpcodeCount();
  ASSERT_GT(n, 0u);
  EXPECT_LE(n, static_cast<size_t>(kFullOpcodeCount));
  std::set<uint32_t> seen;
  for (size_t i = 0; i < n; ++i) {
    const OpcodeDef* row = RegisteredOpcodeAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(seen.insert(row->opcode).second) << std::hex << row->opcode;
    // The low byte of an opcode is its length, the opcode itself plus its operands: 0x7E000102
    // takes one operand and ends in 02.
    EXPECT_EQ(row->opcode & 0xFF, static_cast<uint32_t>(row->operandCount) + 1) << row->name;
    EXPECT_NE(row->name, nullptr);
    EXPECT_EQ(FindOpcode(row->opcode), row) << row->name;
  }
  // Flow (45), variables (23), comparisons (8) and bank snapshots (2) are in
  // from the start; the other groups add theirs up to the full set.
  EXPECT_GE(n, 78u);
  EXPECT_EQ(FindOpcode(0), nullptr);
  EXPECT_EQ(FindOpcode(0xFFFF0102), nullptr);
  EXPECT_EQ(FindOpcode(0x02000104), nullptr);  // same command, another length
}

TEST(OpcodeRegistry, RefusesBadTablesWhole) {
  ClearOpcodeRegistry();
  const OpcodeDef good[] = {{0x7E000001, "A", 0, &Handler}, {0x7E000102, "B", 1, nullptr}};
  ASSERT_EQ(RegisterOpcodeGroup("good", good), 1);

  // The second row ends in 03 but has one operand, which calls for 02. That keeps out the first
  // row too, though its own length is right.
  const OpcodeDef wrongLength[] = {{0x7E000202, "C", 1, &Handler}, {0x7E000303, "D", 1, &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("wrong length", wrongLength), 0);
  EXPECT_EQ(FindOpcode(0x7E000202), nullptr);

  const OpcodeDef twiceInside[] = {{0x7E000401, "E", 0, &Handler}, {0x7E000401, "E2", 0, &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("twice", twiceInside), 0);

  const OpcodeDef clash[] = {{0x7E000102, "B again", 1, &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("clash", clash), 0);
  EXPECT_EQ(FindOpcode(0x7E000102)->handler, nullptr);
  EXPECT_EQ(RegisteredOpcodeCount(), 2u);
}

}  // namespace
