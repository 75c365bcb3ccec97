// Layers made from the file stored under a script key.
#include <gtest/gtest.h>

#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/commands_layers.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::Reg;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

// Fixture for layers made in two steps: AddKeyFile stores a scenario's file under a key, then
// CreateLayerByKey makes a layer from that key. The tests load the system data themselves after
// Install, because its size comes from the installed scenario's counts.
class LayerByKey : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    WriteImage("pic.epa", 20, 10, 0xFF808080);
    WriteDef("hero", "src = pic.epa\r\n");
    WriteImage("bg.epa", 16, 16, 0xFF000000);
    WriteDef("back", "src = bg.epa\r\ntype = background\r\n");
  }
  void TearDown() override {
    FreeSystemData();
    LayerSceneTest::TearDown();
  }
  ScriptHarness h_;
};

TEST_F(LayerByKey, MakesTheKeysLayerAtTheLevelsPriorities) {
  struct Case {
    int32_t level;
    int32_t expectedPriority;
  };
  // Both cases use the same operands, so the level alone makes the difference: priority 5 at level
  // 0 and 40 more at level 1, giving 45.
  for (const Case c : {Case{0, 5}, Case{1, 45}}) {
    ScenarioAssembler a;
    const int32_t hero = a.File("hero");
    a.Cmd("AddKeyFile", {hero, Imm(5)}).Set(Var(1, 0), Reg());
    a.Cmd("CreateLayerByKey", {Imm(9), Imm(5), Imm(3)}).Set(Var(1, 1), Reg()).End();
    ASSERT_TRUE(h_.Install(a));
    LoadSystemData(h_.Counts());
    g_ContextLevel = c.level;
    h_.Run();
    EXPECT_EQ(g_VarBank1[0], 1) << c.level;  // the key was stored
    EXPECT_EQ(g_VarBank1[1], 9) << c.level;  // the layer's id
    GraphicObject* layer = FindObjectById(9);
    ASSERT_NE(layer, nullptr) << c.level;
    EXPECT_EQ(layer->priority, c.expectedPriority);
    EXPECT_TRUE(IsFileSeen(hero));
    // The next case uses id 9 and key 5 again, so the layer and the stored key are dropped before
    // it starts.
    DestroyAllObjects();
    FreeSystemData();
  }
}

TEST_F(LayerByKey, AFileThatMakesNoLayerLeavesZero) {
  ScenarioAssembler a;
  const int32_t missing = a.File("nothing");
  // The register is set to 4 after the key is stored, so a 0 in the variable must come from the
  // failed creation and not from a leftover value.
  a.Cmd("AddKeyFile", {missing, Imm(5)}).SetRegister(Imm(4));
  a.Cmd("CreateLayerByKey", {Imm(9), Imm(5), Imm(3)}).Set(Var(1, 1), Reg()).End();
  ASSERT_TRUE(h_.Install(a));
  LoadSystemData(h_.Counts());
  h_.Run();
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_EQ(FindObjectById(9), nullptr);
}

TEST_F(LayerByKey, APendingReplacementTakesTheOldBackgroundAway) {
  ScenarioAssembler first;
  const int32_t back = first.File("back");
  first.Cmd("AddKeyFile", {back, Imm(1)}).Cmd("CreateLayerByKey", {Imm(1), Imm(1), Imm(3)}).End();
  ASSERT_TRUE(h_.Install(first));
  LoadSystemData(h_.Counts());
  h_.Run();
  ASSERT_NE(FindObjectById(1), nullptr);
  // The system data is freed so that the second scenario can load its own, while layer 1 stays in
  // the object table as the background to be replaced.
  FreeSystemData();

  g_ReplaceBackgroundPending[0] = 1;
  ScenarioAssembler second;
  const int32_t again = second.File("back");
  // The new layer takes id 2, so the loss of layer 1 can't be put down to its id being used again.
  second.Cmd("AddKeyFile", {again, Imm(1)}).Cmd("CreateLayerByKey", {Imm(2), Imm(1), Imm(3)}).End();
  ASSERT_TRUE(h_.Install(second));
  LoadSystemData(h_.Counts());
  h_.Run();
  EXPECT_EQ(g_ReplaceBackgroundPending[0], 0);
  EXPECT_EQ(FindObjectById(1), nullptr);  // the old background went
  EXPECT_NE(FindObjectById(2), nullptr);  // the new one stays
}

}  // namespace
