// The pair list, the named list, the plain list and the auto-release table,
// through their functions and through the list commands.
#include <gtest/gtest.h>

#include <string>

#include "vm/interpreter.h"
#include "script/script_lists.h"
#include "vm/variable_banks.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"

using namespace testing_support;

namespace {

class ScriptLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScriptLists();
    ClearAutoReleaseTable();
  }
  void TearDown() override { FreeScriptLists(); }
};

TEST_F(ScriptLists, NewerKeysHideOlderOnes) {
  EXPECT_EQ(FindKeyValue(5), 0);
  ASSERT_EQ(AddKeyValue(5, 10), 1);
  ASSERT_EQ(AddKeyValue(6, 30), 1);
  ASSERT_EQ(AddKeyValue(5, 20), 1);
  EXPECT_EQ(FindKeyValue(5), 20);
  EXPECT_EQ(FindKeyValue(6), 30);
  EXPECT_EQ(FindKeyValue(7), 0);
  // The list is known by its newest node, linked both ways.
  ASSERT_NE(g_PairList, nullptr);
  EXPECT_EQ(g_PairList->value, 20);
  EXPECT_EQ(g_PairList->prev->next, g_PairList);
}

TEST_F(ScriptLists, NamedRecords) {
  ASSERT_EQ(AddNamedPair("Alice", 1, 2), 1);
  ASSERT_EQ(AddNamedRecord("Bob", 3, 4, 5, 6), 1);
  ASSERT_EQ(AddNamedRecord("Alice", 7, 8, 9, 10), 1);
  const struct {
    const char* name;
    int32_t values[4];
  } cases[] = {
      {"Alice", {7, 8, 9, 10}}, {"Bob", {3, 4, 5, 6}}, {"alice", {0, 0, 0, 0}}, {"Carol", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetNamedValue1(c.name), c.values[0]) << c.name;
    EXPECT_EQ(GetNamedValue2(c.name), c.values[1]) << c.name;
    EXPECT_EQ(GetNamedValue3(c.name), c.values[2]) << c.name;
    EXPECT_EQ(GetNamedValue4(c.name), c.values[3]) << c.name;
  }
  // Removing the newer Alice finds the older one again, with 0 for values 3, 4.
  EXPECT_EQ(RemoveNamedRecord("Alice"), 1);
  EXPECT_EQ(GetNamedValue1("Alice"), 1);
  EXPECT_EQ(GetNamedValue2("Alice"), 2);
  EXPECT_EQ(GetNamedValue3("Alice"), 0);
  EXPECT_EQ(RemoveNamedRecord("Bob"), 1);  // from the middle of the list
  EXPECT_EQ(GetNamedValue1("Bob"), 0);
  EXPECT_EQ(GetNamedValue1("Alice"), 1);
  EXPECT_EQ(RemoveNamedRecord("Bob"), 0);
  EXPECT_EQ(RemoveNamedRecord(nullptr), 1);
  EXPECT_EQ(g_NamedList, nullptr);
  EXPECT_EQ(GetNamedValue1("Alice"), 0);
}

TEST_F(ScriptLists, LongNamesAreCutToTheField) {
  const std::string longName = std::string(200, 'n');
  ASSERT_EQ(AddNamedPair(longName.c_str(), 4, 0), 1);
  EXPECT_EQ(std::string(g_NamedList->name).size(), 127u);
  EXPECT_EQ(GetNamedValue1(longName.c_str()), 4);  // looked up the same way
  EXPECT_EQ(GetNamedValue1(longName.substr(0, 127).c_str()), 4);
  EXPECT_EQ(GetNamedValue1(longName.substr(0, 126).c_str()), 0);
  // A double-byte character is never split at the end of the field.
  const std::string pairs = std::string(126, 'a') + "\xC4\xE3";
  ASSERT_EQ(AddNamedPair(pairs.c_str(), 9, 0), 1);
  EXPECT_EQ(std::string(g_NamedList->name), std::string(126, 'a'));
}

TEST_F(ScriptLists, PlainListIsOnlyEmptied) {
  ASSERT_EQ(AddOrClearPairList(1, 2), 1);
  ASSERT_EQ(AddOrClearPairList(3, 4), 1);
  EXPECT_EQ(g_PlainList->key, 3);
  EXPECT_EQ(AddOrClearPairList(0, 0), 1);
  EXPECT_EQ(g_PlainList, nullptr);
  EXPECT_EQ(FindKeyValue(1), 0);  // a list of its own
}

TEST_F(ScriptLists, AutoReleaseTableHoldsSixteen) {
  for (int i = 0; i < kAutoReleaseEntries; ++i) {
    ASSERT_EQ(RegisterAutoRelease(100 + i, 1, i % 2, i < 8 ? 1 : 2), 1) << i;
  }
  EXPECT_EQ(RegisterAutoRelease(999, 1, 1, 1), 0);
  for (const AutoReleaseEntry& e : g_AutoReleaseTable) EXPECT_NE(e.layerId, 999);
  ReleaseAutoReleaseObjects(1);  // entries of key 1, deleting or not, are cleared
  for (int i = 0; i < kAutoReleaseEntries; ++i) EXPECT_EQ(g_AutoReleaseTable[i].used, i < 8 ? 0 : 1) << i;
  EXPECT_EQ(RegisterAutoRelease(500, 1, 1, 3), 1);  // a freed entry is taken again
  EXPECT_EQ(g_AutoReleaseTable[0].layerId, 500);
  ClearAutoReleaseTable();
  for (const AutoReleaseEntry& e : g_AutoReleaseTable) EXPECT_EQ(e.used, 0);
}

TEST_F(ScriptLists, KeyCommandsByLength) {
  // 0x06010003 stores a key like 0x06000003; 0x06010001, the same command
  // number with another length, empties the named list.
  const struct {
    uint32_t opcode;
    int32_t key;
    int32_t file;
  } adds[] = {{0x06000003, 5, 10}, {0x06010003, 5, 20}, {0x06010003, 8, 3}};
  ScriptHarness h;
  ScenarioAssembler a;
  for (const auto& c : adds) a.Op(c.opcode, {c.file, Imm(c.key)}).Set(Var(1, c.file), Reg());
  const int32_t alice = a.Text("Alice");
  a.Op(0x06010106, {alice, 1, 2, 3, 4}).Op(0x06010001).End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  for (const auto& c : adds) EXPECT_EQ(g_VarBank1[c.file], 1);
  EXPECT_EQ(FindKeyValue(5), 20);
  EXPECT_EQ(FindKeyValue(8), 3);
  EXPECT_EQ(g_NamedList, nullptr);
}

TEST_F(ScriptLists, NamedCommands) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t alice = a.Text("Alice"), bob = a.Text("Bob"), eve = a.Text("Eve");
  a.Op(0x06010103, {alice, 11});
  a.Op(0x06010104, {bob, 21, 22});
  a.Op(0x06010106, {eve, 31, 32, 33, -34});
  a.Op(0x06010106, {bob, 41, 42, 43, 44});
  a.Op(0x06010202, {bob});
  a.Op(0x06010103, {0x7FFFFFF, 5});  // names no text: nothing stored
  a.End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(GetNamedValue1("Alice"), 11);
  EXPECT_EQ(GetNamedValue2("Alice"), 0);
  EXPECT_EQ(GetNamedValue1("Bob"), 21);
  EXPECT_EQ(GetNamedValue2("Bob"), 22);
  EXPECT_EQ(GetNamedValue3("Bob"), 0);
  EXPECT_EQ(GetNamedValue4("Eve"), -34);
  int nodes = 0;
  for (const ScriptListNode* n = g_NamedList; n != nullptr; n = n->prev) ++nodes;
  EXPECT_EQ(nodes, 3);
}

TEST_F(ScriptLists, LayerByKeyWithoutAFileDoesNothing) {
  ScriptHarness h;
  g_ScriptRegister = 55;
  EXPECT_EQ(h.RunOne(0x06000104, {Imm(3), Imm(9), Imm(0)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 55);
  EXPECT_EQ(h.RunOne(0x06000104, {Imm(3), BadSource(7), Imm(0)}), ScriptHarness::kInstructionFailed);
}

}  // namespace
