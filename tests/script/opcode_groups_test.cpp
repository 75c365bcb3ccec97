/*
 * Checks the opcode registry in two ways: the full table that InitOpcodeRegistry loads is walked
 * row by row and counted by group, and small hand-made tables are passed to RegisterOpcodeGroup to
 * see which are refused. The registry is state shared between the tests, so each one begins by
 * initialising or clearing it. Group and length are read straight from the opcode: the upper 16
 * bits are the group and the lowest byte is the length in words.
 */
#include "script/opcode_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "vm/opcode_registry.h"

namespace {

// Never called here; it only gives rows a handler that differs from null.
bool Handler(ScriptInstruction&) { return true; }

TEST(OpcodeRegistry, EveryRegisteredOpcodeFitsItsLengthOnce) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  const size_t n = RegisteredOpcodeCount();
  ASSERT_EQ(n, static_cast<size_t>(kFullOpcodeCount));
  // An insert that reports false means an earlier row already used that opcode or name.
  std::set<uint32_t> seen;
  std::set<std::string> names;
  for (size_t i = 0; i < n; ++i) {
    const OpcodeDef* row = RegisteredOpcodeAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(seen.insert(row->opcode).second) << std::hex << row->opcode;
    // The interpreter always moves on by the length byte, so the row's
    // operands are exactly the words that byte counts.
    EXPECT_EQ(row->opcode & 0xFF, static_cast<uint32_t>(row->OperandCount()) + 1) << row->name;
    ASSERT_NE(row->name, nullptr);
    EXPECT_NE(row->name[0], '\0') << std::hex << row->opcode;
    // Aliases are rows of their own with names of their own.
    EXPECT_TRUE(names.insert(row->name).second) << row->name;
    EXPECT_EQ(FindOpcode(row->opcode), row) << row->name;
  }
  EXPECT_EQ(RegisteredOpcodeAt(n), nullptr);
  EXPECT_EQ(FindOpcode(0), nullptr);
  EXPECT_EQ(FindOpcode(0xFFFF0102), nullptr);  // a header record, not a command
  EXPECT_EQ(FindOpcode(0x02000104), nullptr);  // same command, another length
}

TEST(OpcodeRegistry, HoldsEveryGroupWhole) {
  struct GroupCount {
    uint32_t group;
    size_t count;
  };
  const GroupCount kGroups[] = {
      {0x0010, 32}, {0x0020, 32}, {0x0030, 4},  {0x0040, 6},  {0x0041, 2},  {0x0050, 4},  {0x0100, 45}, {0x0101, 11},
      {0x0102, 19}, {0x0103, 37}, {0x0104, 11}, {0x0105, 7},  {0x0106, 9},  {0x0107, 3},  {0x0200, 23}, {0x0201, 8},
      {0x0202, 2},  {0x0300, 21}, {0x0301, 5},  {0x0400, 27}, {0x0401, 53}, {0x0402, 8},  {0x0403, 14}, {0x0404, 21},
      {0x0405, 3},  {0x0406, 3},  {0x0500, 6},  {0x0501, 4},  {0x0502, 11}, {0x0503, 3},  {0x0504, 2},  {0x0505, 4},
      {0x0506, 4},  {0x0600, 2},  {0x0601, 6},  {0x8000, 4},  {0x8001, 15}, {0x8002, 20}, {0x8003, 18}, {0x8004, 3},
      {0x8005, 4},  {0x8006, 5},  {0xF000, 6},  {0xF002, 6},  {0xFF01, 1},
  };
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  std::map<uint32_t, size_t> counted;
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) ++counted[RegisteredOpcodeAt(i)->opcode >> 16];
  size_t total = 0;
  for (const GroupCount& g : kGroups) {
    // Indexing the map creates a zero for an absent group, so a missing group fails here as a
    // wrong count.
    EXPECT_EQ(counted[g.group], g.count) << "group 0x" << std::hex << g.group;
    // Taking out the groups already compared leaves only those the table above does not list,
    // which the last loop reports.
    counted.erase(g.group);
    total += g.count;
  }
  EXPECT_EQ(total, static_cast<size_t>(kFullOpcodeCount));
  for (const auto& [group, count] : counted) ADD_FAILURE() << "unexpected group 0x" << std::hex << group;
}

TEST(OpcodeRegistry, StartsAfreshEachTime) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  // A second run must replace the rows; kept ones would clash or double the count.
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  EXPECT_EQ(RegisteredOpcodeCount(), static_cast<size_t>(kFullOpcodeCount));
}

TEST(OpcodeRegistry, RefusesBadTablesWhole) {
  ClearOpcodeRegistry();
  const OpcodeDef good[] = {{0x7E000001, "A", "", &Handler}, {0x7E000102, "B", "n", nullptr}};
  ASSERT_EQ(RegisterOpcodeGroup("good", good), 1);

  // The first row fits (length 2, one operand), the second claims 3 words for one operand. The
  // lookup below shows that the good row was not kept either.
  const OpcodeDef wrongLength[] = {{0x7E000202, "C", "n", &Handler}, {0x7E000303, "D", "n", &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("wrong length", wrongLength), 0);
  EXPECT_EQ(FindOpcode(0x7E000202), nullptr);
  // The signature counts its operands by their names, blanks not.
  const OpcodeDef doubleBlank[] = {{0x7E000503, "F", "a  b", &Handler}, {0x7E000603, "G", " a b", &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("blanks", doubleBlank), 1);
  // Length 1 would suit a row without operands, but that is written as "", not null.
  const OpcodeDef noSignature[] = {{0x7E000701, "H", nullptr, &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("no signature", noSignature), 0);

  const OpcodeDef twiceInside[] = {{0x7E000401, "E", "", &Handler}, {0x7E000401, "E2", "", &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("twice", twiceInside), 0);

  const OpcodeDef clash[] = {{0x7E000102, "B again", "n", &Handler}};
  EXPECT_EQ(RegisterOpcodeGroup("clash", clash), 0);
  // B was registered with a null handler, so finding null again proves the clashing row did not
  // overwrite it.
  EXPECT_EQ(FindOpcode(0x7E000102)->handler, nullptr);
  // A and B from the first table plus F and G from the blanks table.
  EXPECT_EQ(RegisteredOpcodeCount(), 4u);
}

}  // namespace
