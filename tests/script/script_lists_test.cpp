// The pair list, the named list, the plain list and the auto-release table,
// through their functions and through the list commands.
#include "script/script_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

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
      {"Alice", {7, 8, 9, 10}},
      {"Bob", {3, 4, 5, 6}},
      {"alice", {0, 0, 0, 0}},
      {"Carol", {0, 0, 0, 0}},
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
  a.Cmd("AddNamedRecord", {alice, 1, 2, 3, 4}).Cmd("ClearNamedList").End();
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
  a.Cmd("AddNamedPairShort", {alice, 11});
  a.Cmd("AddNamedPair", {bob, 21, 22});
  a.Cmd("AddNamedRecord", {eve, 31, 32, 33, -34});
  a.Cmd("AddNamedRecord", {bob, 41, 42, 43, 44});
  a.Cmd("RemoveNamed", {bob});
  a.Cmd("AddNamedPairShort", {0x7FFFFFF, 5});  // names no text: nothing stored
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
  EXPECT_EQ(h.RunOne("CreateLayerByKey", {Imm(3), Imm(9), Imm(0)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 55);
  EXPECT_EQ(h.RunOne("CreateLayerByKey", {Imm(3), BadSource(7), Imm(0)}), ScriptHarness::kInstructionFailed);
}

// Auto-release entries against layers on the device: an entry releases the
// layer it was made for, and never another one that took its id after it
// was deleted.
class AutoReleasedLayers : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    WriteImage("face.epa", 40, 40, 0xFF00FF00);
    WriteDef("face", "src = face.epa\r\n");
    WriteImage("red.epa", 64, 64, 0xFFFF0000);
    WriteDef("red", "src = red.epa\r\n");
    ClearAutoReleaseTable();
  }
  void TearDown() override {
    ClearAutoReleaseTable();
    FreeSystemData();
    LayerSceneTest::TearDown();
  }
  static bool Live(int32_t id) {
    const GraphicObject* o = FindObjectById(id);
    return o != nullptr && IsObjectLive(o);
  }
  ScriptHarness h_;
};

// A face made to go with the page is deleted with the other faces before
// the page ends, and a red layer takes its id: the click that ends the page
// leaves the red layer on the screen.
TEST_F(AutoReleasedLayers, APageEndKeepsALayerThatReusesTheIdOfADeletedFace) {
  ScenarioAssembler a;
  const int32_t face = a.File("face");
  const int32_t red = a.File("red");
  a.Cmd("CreateFaceAutoRelease", {Imm(5), face, Imm(0)});  // a face released with the page
  a.Cmd("DeleteFaces");                                    // every face deleted
  a.Cmd("CreateLayer", {Imm(5), red, Imm(3)});
  a.ClickWait(Imm(-1)).TimedWait(Imm(5000)).End();
  ASSERT_TRUE(h_.Install(a));
  LoadSystemData(h_.Counts());
  h_.Run();
  ASSERT_EQ(g_WaitState, kWaitClick);
  ASSERT_TRUE(Live(5));
  h_.Click();
  h_.StepFrames(3);
  ASSERT_EQ(g_WaitState, kWaitTimed) << "the click did not end the page";
  EXPECT_TRUE(Live(5)) << "the red layer went with the face's entry";
  for (const AutoReleaseEntry& e : g_AutoReleaseTable) EXPECT_EQ(e.used, 0);
  RenderFrame(0, 1, 1);
  int reds = 0;
  for (uint32_t p : gltest::ReadBack(0, 0, 1280, 720)) {
    if ((p & 0xFFFFFF) == 0xFF0000) ++reds;
  }
  EXPECT_GE(reds, 64 * 64 / 2);
}

// Modes (1, 1) delete the entry's own layer; (1, 0) never delete; a layer
// that took the id of the entry's deleted layer stays in both.
TEST_F(AutoReleasedLayers, AnEntryReleasesOnlyItsOwnLayer) {
  struct Case {
    int32_t modeB;
    bool idReused;
    bool stays;
  };
  const Case cases[] = {
      {1, false, false},
      {0, false, true},
      {1, true, true},
      {0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("modes (1, ") + std::to_string(c.modeB) + (c.idReused ? "), id reused" : ")"));
    ASSERT_EQ(CreateNamedObjectWithDef("face", -1, 18, 7, nullptr), 7u);
    ASSERT_EQ(RegisterAutoRelease(7, 1, c.modeB, 1), 1);
    if (c.idReused) {
      DeleteObject(FindObjectById(7));
      CollectDeletedObjects();
      ASSERT_FALSE(Live(7));
      ASSERT_EQ(CreateNamedObjectWithDef("red", -1, 5, 7, nullptr), 7u);
    }
    ReleaseAutoReleaseObjects(1);
    EXPECT_EQ(Live(7), c.stays);
    EXPECT_EQ(g_AutoReleaseTable[0].used, 0);
    DestroyAllObjects();
  }
}

}  // namespace
