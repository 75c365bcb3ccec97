// The layer commands run through the assembler and the frame harness; each
// test checks the object table afterwards.
#include "script/commands_layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/opcode_names.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_save_block.h"
#include "graphics/object_table.h"
#include "script/opcode_groups.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"

namespace {

using testing_support::Imm;
using testing_support::Operand;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

// Fixture with three definitions over two pictures. "back" and "night" share bg.epa and differ
// only in the background type, while "hero" is 20 wide against their 16, so a layer's width tells
// which picture it holds. Tests either run a whole scenario through Run, or create objects
// directly and send single commands through RunOne.
class LayerCommands : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    WriteImage("pic.epa", 20, 10, 0xFF808080);
    WriteImage("bg.epa", 16, 16, 0xFF000000);
    WriteDef("hero", "src = pic.epa\r\n");
    WriteDef("back", "src = bg.epa\r\ntype = background\r\n");
    WriteDef("night", "src = bg.epa\r\n");
  }
  void TearDown() override {
    FreeSystemData();
    LayerSceneTest::TearDown();
  }
  // Installs the scenario with the system data sized from it, at a level.
  void Run(const ScenarioAssembler& a, int32_t level = 0) {
    // The order matters: Counts describes the installed scenario, so Install comes before
    // LoadSystemData, and the level is set last, just before the script runs.
    ASSERT_TRUE(h_.Install(a));
    LoadSystemData(h_.Counts());
    g_ContextLevel = level;
    h_.Run();
  }
  ScriptHarness h_;
};

// The group's rows, registered on their own, are each written by name with
// their operand count, and no two of them share a name at one length.
TEST_F(LayerCommands, EveryRowOfTheGroupIsWrittenByItsName) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  const gamedata::OpcodeNames& names = gamedata::OpcodeNames::Engine();
  // A destructor does the restoring because a failed ASSERT returns from the test at once; the
  // full registry comes back on that path too.
  struct Restore {
    ~Restore() { InitOpcodeRegistry(); }
  } restore;
  // Emptying the registry first leaves the layer group's rows as the ones the loop below walks.
  ClearOpcodeRegistry();
  ASSERT_EQ(RegisterLayerCommands(), 1);
  ASSERT_GT(RegisteredOpcodeCount(), 0u);
  std::set<std::pair<std::string, int>> seen;
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* row = RegisteredOpcodeAt(i);
    uint32_t opcode = 0;
    // The lookup takes the operand count along with the name, so one name may serve several rows
    // as long as their lengths differ.
    ASSERT_TRUE(names.Find(row->name, static_cast<size_t>(row->OperandCount()), &opcode)) << row->name;
    EXPECT_EQ(opcode, row->opcode) << row->name;
    // insert reports false in second when the pair of name and length is already in the set, which
    // is how a duplicate row shows up.
    EXPECT_TRUE(seen.insert({row->name, row->OperandCount()}).second) << row->name;
  }
}

TEST_F(LayerCommands, CreatedLayersTakeTheLevelsPriorities) {
  ScenarioAssembler a;
  const int32_t hero = a.File("hero");
  // CreateLayer takes the file operand as File returned it, while IsGraphicSeen gets the same
  // number as an immediate. The answer is stored within the same run, so it shows that the
  // creation itself marks the file as seen.
  a.Cmd("CreateLayer", {Imm(7), hero, Imm(3)})
      .Cmd("IsGraphicSeen", {Imm(hero)})
      .Set(Var(1, 0), testing_support::Reg())
      .End();
  Run(a, 1);
  GraphicObject* layer = FindObjectById(7);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->priority, 45);
  EXPECT_EQ(g_VarBank1[0], 1);  // seen at once
  EXPECT_TRUE(IsFileSeen(hero));
}

TEST_F(LayerCommands, CreationFailuresLeaveZeroInTheRegister) {
  ScenarioAssembler a;
  const int32_t missing = a.File("nothing");
  // Three ways to fail: a file with no definition, file number 0, and number 4000 in a scenario
  // that added one file. The register is set to 5 before each, so a stored 0 is the command's own
  // result.
  a.SetRegister(Imm(5)).Cmd("CreateLayer", {Imm(7), missing, Imm(3)}).Set(Var(1, 0), testing_support::Reg());
  a.SetRegister(Imm(5)).Cmd("CreateLayer", {Imm(8), 0, Imm(3)}).Set(Var(1, 1), testing_support::Reg());
  a.SetRegister(Imm(5)).Cmd("CreateLayer", {Imm(9), 4000, Imm(3)}).Set(Var(1, 2), testing_support::Reg()).End();
  Run(a);
  EXPECT_EQ(g_VarBank1[0], 0);
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_EQ(g_VarBank1[2], 0);
  EXPECT_EQ(g_ObjectCount, 0);
  EXPECT_FALSE(IsFileSeen(missing));
}

TEST_F(LayerCommands, AnIdInUseReplacesItsLayer) {
  ScenarioAssembler a;
  const int32_t hero = a.File("hero");
  a.Cmd("CreateLayer", {Imm(7), hero, Imm(3)}).Cmd("CreateLayer", {Imm(7), hero, Imm(1)}).End();
  Run(a);
  EXPECT_EQ(g_ScriptRegister, 7);
  // The replaced layer is not removed from the table at once. It stays in slot 0 with
  // kStateDeleted set, so the count is 2, and the lookup by id passes over it to the live layer in
  // slot 1.
  ASSERT_EQ(g_ObjectCount, 2);
  EXPECT_EQ(FindObjectById(7), g_ObjectTable[1]);
  EXPECT_NE(g_ObjectTable[0]->current.flags & kStateDeleted, 0u);
}

TEST_F(LayerCommands, APendingBackgroundReplacementDeletesTheOldBackgrounds) {
  ScenarioAssembler first;
  first.Cmd("CreateLayer", {Imm(1), first.File("back"), Imm(3)})
      .Cmd("CreateLayer", {Imm(3), first.File("hero"), Imm(3)})
      .End();
  Run(first);
  ASSERT_NE(FindObjectById(1), nullptr);
  g_ReplaceBackgroundPending[0] = 1;
  ScenarioAssembler second;
  const int32_t hero = second.File("hero");
  const int32_t back = second.File("back");
  // While the replacement is pending, a layer of another kind is made before the new background.
  // Layers 3 and 4 must both outlive the sweep, which shows that it goes by the type and not by
  // age or by creation order.
  second.Cmd("CreateLayer", {Imm(4), hero, Imm(3)}).Cmd("CreateLayer", {Imm(2), back, Imm(3)}).End();
  Run(second);
  EXPECT_EQ(g_ReplaceBackgroundPending[0], 0);
  EXPECT_EQ(FindObjectById(1), nullptr);  // the old background went
  EXPECT_NE(FindObjectById(2), nullptr);  // the new one stays
  EXPECT_NE(FindObjectById(3), nullptr);  // other kinds are untouched
  EXPECT_NE(FindObjectById(4), nullptr);
}

TEST_F(LayerCommands, DeletionsOfOneAndOfAll) {
  ASSERT_NE(CreateNamedObject("hero", 3, 1, 0), 0);
  ASSERT_NE(CreateNamedObject("hero", 3, 2, 0), 0);
  // An id that no layer has is not an error: the script goes on and the existing layers stay.
  EXPECT_EQ(h_.RunOne("DeleteLayer", {Imm(99)}), kWaitEnd);
  EXPECT_NE(FindObjectById(1), nullptr);
  EXPECT_EQ(h_.RunOne("DeleteLayer", {Imm(1)}), kWaitEnd);
  EXPECT_EQ(FindObjectById(1), nullptr);
  EXPECT_NE(FindObjectById(2), nullptr);
  // The id -1 stands for all layers. Here the count drops to 0, so the slots are emptied and not
  // just flagged as deleted.
  EXPECT_EQ(h_.RunOne("DeleteLayer", {Imm(-1)}), kWaitEnd);
  EXPECT_EQ(g_ObjectCount, 0);
  ASSERT_NE(CreateNamedObject("hero", 3, 3, 0), 0);
  EXPECT_EQ(h_.RunOne("DeleteAllLayers"), kWaitEnd);
  EXPECT_EQ(g_ObjectCount, 0);
}

TEST_F(LayerCommands, PropertyCommandsChangeTheirLayer) {
  // One row per property command: the opcode and operands to run on layer 1, and the check its
  // object must pass afterwards. The label goes into the failure messages, since the rows share
  // one loop.
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<Operand> operands;
    std::function<bool(const GraphicObject&)> check;
    bool drawnFirst = false;  // a frame planned the layer's quads before the command
  };
  // The 20 x 10 picture is one quad: its left corners moved 50 left, its
  // right ones in place.
  auto leftEdgeMoved = [](const GraphicObject& o) {
    const QuadRow& q = o.current.geometry.quads[0];
    const QuadRow& t = o.current.geometry.transformed[0];
    // Corners 0 and 2 are the left ones, 1 and 3 the right ones. The deform operands after the id
    // are x and y pairs in that corner order, so -50 in the first and fifth places shifts corners
    // 0 and 2. The result is measured against the layer's own planned quad, so no screen position
    // is written here.
    return o.quadCount == 1 && t.x[0] == q.x[0] - 50 && t.x[2] == q.x[2] - 50 && t.x[1] == q.x[1] && t.x[3] == q.x[3] &&
           t.y[0] == q.y[0] && t.y[3] == q.y[3];
  };
  // The expected values start from a hero placed by position code 3: centred on (640, 360), a 20 x
  // 10 picture has its corner at (630, 355), and a move by (7, 8) gives (637, 363). Angles wrap
  // into the circle, so -30 reads 330. In the five-operand rotation the last operand divides the
  // others: 455 / 10 is 45.5 and -300 / 10 is -30, again 330. A divisor of 0 leaves the value
  // undivided, so 45 stays 45.
  const Case cases[] = {
      {"position",
       0x04000304,
       {Imm(1), Imm(10), Imm(-20)},
       [](const GraphicObject& o) { return o.current.x == 10 && o.current.y == -20; }},
      {"position code",
       0x04000403,
       {Imm(1), Imm(3)},
       [](const GraphicObject& o) { return o.current.x == 630 && o.current.y == 355; }},
      {"alpha", 0x04000503, {Imm(1), Imm(100)}, [](const GraphicObject& o) { return o.current.alpha == 100; }},
      {"rotation", 0x04000603, {Imm(1), Imm(-30)}, [](const GraphicObject& o) { return o.current.rotZ == 330; }},
      {"rotation in tenths",
       0x04000606,
       {Imm(1), Imm(455), Imm(-300), Imm(10), Imm(10)},
       [](const GraphicObject& o) { return o.current.rotX == 45.5f && o.current.rotY == 330 && o.current.rotZ == 1; }},
      {"rotation, divisor 0",
       0x04000606,
       {Imm(1), Imm(45), Imm(0), Imm(0), Imm(0)},
       [](const GraphicObject& o) { return o.current.rotX == 45; }},
      {"zoom",
       0x04000703,
       {Imm(1), Imm(150)},
       [](const GraphicObject& o) { return o.current.zoomX == 150 && o.current.zoomY == 150; }},
      {"pivot",
       0x04000804,
       {Imm(1), Imm(3), Imm(4)},
       [](const GraphicObject& o) { return o.current.pivotX == 3 && o.current.pivotY == 4; }},
      {"view",
       0x04000c06,
       {Imm(1), Imm(1), Imm(2), Imm(3), Imm(4)},
       [](const GraphicObject& o) { return o.current.viewLeft == 1 && o.current.viewBottom == 4; }},
      {"zoom xy",
       0x04000d04,
       {Imm(1), Imm(50), Imm(200)},
       [](const GraphicObject& o) { return o.current.zoomX == 50 && o.current.zoomY == 200; }},
      {"hide", 0x04000e03, {Imm(1), Imm(0)}, [](const GraphicObject& o) { return o.current.bits == 4; }},
      {"show", 0x04000e03, {Imm(1), Imm(1)}, [](const GraphicObject& o) { return o.current.bits == 7; }},
      {"priority", 0x04001003, {Imm(1), Imm(9)}, [](const GraphicObject& o) { return o.priority == 9; }},
      {"colour",
       0x04001105,
       {Imm(1), Imm(1), Imm(2), Imm(3)},
       [](const GraphicObject& o) { return (o.current.vertexColour & 0xFFFFFF) == 0x010203; }},
      {"texture origin",
       0x04001204,
       {Imm(1), Imm(5), Imm(6)},
       [](const GraphicObject& o) { return o.current.textureOriginX == 5 && o.current.textureOriginY == 6; }},
      {"wave",
       0x04001306,
       {Imm(1), Imm(2), Imm(1), Imm(4), Imm(3)},
       [](const GraphicObject& o) {
         // The step is the third operand over the fourth, 1 / 4 = 0.25. The next row shows that
         // the operand counts as unsigned: -1 with divisor 0 becomes 4294967295. A wave whose
         // second and last operands are 0 is left inactive.
         return o.current.wave.active && o.current.wave.step == 0.25f && o.current.wave.speed == 3;
       }},
      {"wave, divisor 0",
       0x04001306,
       {Imm(1), Imm(2), Imm(-1), Imm(0), Imm(3)},
       [](const GraphicObject& o) { return o.current.wave.step == 4294967295.0f; }},
      {"flat wave",
       0x04001306,
       {Imm(1), Imm(0), Imm(1), Imm(1), Imm(0)},
       [](const GraphicObject& o) { return o.current.wave.active == 0; }},
      {"move",
       0x04001504,
       {Imm(1), Imm(7), Imm(8)},
       [](const GraphicObject& o) { return o.current.x == 637 && o.current.y == 363; }},
      {"source offset",
       0x04001604,
       {Imm(1), Imm(2), Imm(3)},
       [](const GraphicObject& o) { return o.current.sourceX == 2 && o.current.sourceY == 3; }},
      {"deform",
       0x04000a0a,
       {Imm(1), Imm(-50), Imm(0), Imm(0), Imm(0), Imm(-50), Imm(0), Imm(0), Imm(0)},
       leftEdgeMoved,
       true},
      {"deform alias",
       0xf000000a,
       {Imm(1), Imm(-50), Imm(0), Imm(0), Imm(0), Imm(-50), Imm(0), Imm(0), Imm(0)},
       leftEdgeMoved,
       true},
  };
  for (const Case& c : cases) {
    // A fresh layer per row keeps the rows independent; otherwise the move, for one, would start
    // from wherever the position row had put the layer.
    DestroyAllObjects();
    ASSERT_EQ(CreateNamedObject("hero", 3, 1, 0), 1) << c.what;
    // The deform rows compare the planned quads with the transformed ones, so a frame has to fill
    // those in before the command runs.
    if (c.drawnFirst) RedrawScreen(0);
    ASSERT_EQ(h_.RunOne(c.opcode, c.operands), kWaitEnd) << c.what;
    const GraphicObject* o = FindObjectById(1);
    ASSERT_NE(o, nullptr) << c.what;
    EXPECT_TRUE(c.check(*o)) << c.what;
    // Another id is left alone and does not stop the script.
    std::vector<Operand> other = c.operands;
    other[0] = Imm(99);
    EXPECT_EQ(h_.RunOne(c.opcode, other), kWaitEnd) << c.what;
    // Its last operand unreadable: the instruction fails.
    std::vector<Operand> bad = c.operands;
    bad.back() = testing_support::BadSource(7);
    EXPECT_EQ(h_.RunOne(c.opcode, bad), ScriptHarness::kInstructionFailed) << c.what;
  }
}

TEST_F(LayerCommands, AnUnreadableOperandStopsTheScript) {
  ASSERT_EQ(CreateNamedObject("hero", 3, 1, 0), 1);
  EXPECT_EQ(h_.RunOne("SetLayerPosition", {Imm(1), testing_support::BadSource(7), Imm(0)}),
            ScriptHarness::kInstructionFailed);
  // The x operand before the unreadable one belongs to the id, so nothing usable for x was read;
  // the layer must still be at its starting 630.
  EXPECT_FLOAT_EQ(FindObjectById(1)->current.x, 630);
}

TEST_F(LayerCommands, OrderMovesAmongLayersOfOnePriority) {
  ASSERT_EQ(CreateNamedObject("hero", 3, 1, 0), 1);
  ASSERT_EQ(CreateNamedObject("hero", 3, 2, 0), 2);
  // Both layers have the same priority, so their table slots decide the order. Moving layer 1 up
  // by one swaps it with layer 2.
  EXPECT_EQ(h_.RunOne("MoveLayerInOrder", {Imm(1), Imm(1)}), kWaitEnd);
  EXPECT_EQ(g_ObjectTable[0]->id, 2u);
  EXPECT_EQ(g_ObjectTable[1]->id, 1u);
}

TEST_F(LayerCommands, DuplicatesGetTheirOwnId) {
  ASSERT_EQ(CreateNamedObject("hero", 3, 1, 0), 1);
  EXPECT_EQ(h_.RunOne("DuplicateLayer", {Imm(20), Imm(1), Imm(2)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 20);
  ASSERT_NE(FindObjectById(20), nullptr);
  // The third operand is added to the source layer's priority: 5 + 2 = 7.
  EXPECT_EQ(FindObjectById(20)->priority, 7);
  EXPECT_EQ(h_.RunOne("DuplicateLayerWithFlags", {Imm(21), Imm(1), Imm(0), Imm(3)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 21);
  // Layer 55 doesn't exist, so the register gets 0 and no object is added. The count of 3 is the
  // source and the copies 20 and 21.
  EXPECT_EQ(h_.RunOne("DuplicateLayer", {Imm(22), Imm(55), Imm(0)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);
  EXPECT_EQ(g_ObjectCount, 3);
  // An offset of any size is taken, its sum wrapping.
  g_VarBank1[0] = INT32_MAX;
  EXPECT_EQ(h_.RunOne("DuplicateLayer", {Imm(23), Imm(1), Var(1, 0)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 23);
  ASSERT_NE(FindObjectById(23), nullptr);
  // INT32_MAX + 5 wraps: the first step lands on INT32_MIN and the other four give INT32_MIN + 4.
  EXPECT_EQ(FindObjectById(23)->priority, INT32_MIN + 4);
}

TEST_F(LayerCommands, ReplacingTheGraphicKeepsTheIdAndPlace) {
  ScenarioAssembler a;
  const int32_t hero = a.File("hero");
  const int32_t night = a.File("night");
  a.Cmd("CreateLayer", {Imm(4), hero, Imm(3)}).Cmd("SetLayerAlpha", {Imm(4), Imm(33)});
  // The alpha is set before the replacement, so finding 33 later shows that the new graphic took
  // over the old layer's state. The second replacement names id 5, which no layer has, and must
  // leave 0.
  a.Cmd("ReplaceLayerGraphic", {Imm(4), night, Imm(0), Imm(0)}).Set(Var(1, 0), testing_support::Reg());
  a.Cmd("ReplaceLayerGraphic", {Imm(5), night, Imm(0), Imm(0)}).Set(Var(1, 1), testing_support::Reg()).End();
  Run(a);
  EXPECT_EQ(g_VarBank1[0], 4);
  EXPECT_EQ(g_VarBank1[1], 0);
  GraphicObject* layer = FindObjectById(4);
  ASSERT_NE(layer, nullptr);
  // 16 is the width of the "night" picture; the hero's would be 20.
  EXPECT_EQ(layer->width, 16);
  EXPECT_EQ(layer->current.alpha, 33);
  EXPECT_EQ(g_ObjectTable[0], layer);
  EXPECT_TRUE(IsFileSeen(night));
  // A save keeps the alpha the script set.
  std::vector<uint8_t> block;
  ByteWriter out(&block);
  ASSERT_GT(SaveObjectList(&out, kSavedPriorityLimit), 0u);
  // The table is cleared between saving and restoring, so the layer found below can only have come
  // from the block.
  ClearObjectsForLoad();
  ASSERT_EQ(RestoreObjectList(ByteReader(block)), 1);
  ASSERT_NE(FindObjectById(4), nullptr);
  EXPECT_EQ(FindObjectById(4)->current.alpha, 33);
}

TEST_F(LayerCommands, ColourVariantModes) {
  // Mode and stored colour type are different numberings: mode 1 is stored as type 2 and mode 9 as
  // type 1, while 0 and 3 keep their values. The modes run in turn on the same layer, so each must
  // also take over from the one before.
  struct Case {
    int32_t mode, colourType;
  } cases[] = {{0, 0}, {1, 2}, {9, 1}, {3, 3}};
  ASSERT_EQ(CreateNamedObject("hero", 3, 1, 0), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(h_.RunOne("LayerColorVariant", {Imm(1), Imm(c.mode)}), kWaitEnd);
    EXPECT_EQ(g_ScriptRegister, 1) << c.mode;
    EXPECT_EQ(FindObjectById(1)->block.colourType, c.colourType) << c.mode;
  }
  EXPECT_EQ(h_.RunOne("LayerColorVariant", {Imm(2), Imm(1)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 0);
}

// Mode 0 gives the layer back in its normal colours, whatever variant it
// showed before, on the screen and after a save and load.
TEST_F(LayerCommands, ColourVariantModeZeroShowsTheNormalColours) {
  // The three channels lie far apart (0xE0, 0x20, 0x10), so the normal colour can't pass for grey.
  constexpr uint32_t kNormal = 0xFFE02010u;
  WriteImage("red.epa", 32, 16, kNormal);
  WriteDef("redhero", "src = red.epa\r\n");
  ASSERT_EQ(CreateNamedObject("redhero", 3, 1, 0), 1);
  auto shown = [] {
    // Drawing first makes the pixel reflect the latest command. The sample lies 8 right and 8 down
    // from the layer's corner, inside the 32 x 16 picture, and the mask drops the alpha byte.
    RedrawScreen(0);
    const GraphicObject* o = FindObjectById(1);
    if (!o) return 0u;
    return gltest::ReadPixel(static_cast<int>(o->current.x) + 8, static_cast<int>(o->current.y) + 8) & 0xFFFFFFu;
  };
  auto grey = [](uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return std::abs(r - g) <= 2 && std::abs(g - b) <= 2;
  };
  // Compares red, green and blue one by one and allows a difference of 2 in each, so rounding
  // while drawing doesn't fail the test.
  auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8) {
      if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 2) return false;
    }
    return true;
  };
  auto saveAndLoad = [] {
    std::vector<uint8_t> block;
    ByteWriter out(&block);
    SaveObjectList(&out, kSavedPriorityLimit);
    ClearObjectsForLoad();
    return RestoreObjectList(ByteReader(block));
  };
  ASSERT_TRUE(near(shown(), kNormal & 0xFFFFFFu)) << std::hex << shown();
  struct Step {
    int32_t mode;
    bool normal;  // else grey
  };
  // The sequence takes in going back to normal from mode 9 and from mode 1, changing straight from
  // one variant to another, and asking for mode 0 when the layer is already normal.
  const Step steps[] = {{9, false}, {0, true}, {9, false}, {1, false}, {0, true}, {0, true}};
  for (const Step& st : steps) {
    ASSERT_EQ(h_.RunOne("LayerColorVariant", {Imm(1), Imm(st.mode)}), kWaitEnd);
    ASSERT_EQ(g_ScriptRegister, 1);
    const uint32_t c = shown();
    if (st.normal) {
      EXPECT_TRUE(near(c, kNormal & 0xFFFFFFu)) << "mode " << st.mode << ": " << std::hex << c;
    } else if (st.mode == 9) {
      EXPECT_TRUE(grey(c)) << "mode 9: " << std::hex << c;
    } else {
      // Mode 1 must differ from both other looks: neither grey nor the file's own colours.
      EXPECT_FALSE(grey(c) || near(c, kNormal & 0xFFFFFFu)) << "mode 1: " << std::hex << c;
    }
  }
  ASSERT_EQ(saveAndLoad(), 1);
  EXPECT_TRUE(near(shown(), kNormal & 0xFFFFFFu)) << std::hex << shown();
  // The grey layer is now saved and loaded as well. The load has to bring back the variant, and
  // mode 0 must still find the normal colours afterwards.
  ASSERT_EQ(h_.RunOne("LayerColorVariant", {Imm(1), Imm(9)}), kWaitEnd);
  ASSERT_EQ(saveAndLoad(), 1);
  EXPECT_TRUE(grey(shown())) << std::hex << shown();
  // The layer made again in mono has its normal colours in its file.
  ASSERT_EQ(h_.RunOne("LayerColorVariant", {Imm(1), Imm(0)}), kWaitEnd);
  EXPECT_TRUE(near(shown(), kNormal & 0xFFFFFFu)) << std::hex << shown();
}

// A move by the script is where the layer is: a save taken after it puts the
// layer back there, as it does for a layer placed by position.
TEST_F(LayerCommands, AMovedLayerIsLoadedWhereItWasMoved) {
  ASSERT_EQ(CreateNamedObject("hero", 3, 1, 0), 1);
  // Two moves are made so that the saved place is their sum: 630 + 7 + 3 = 640 and 355 - 8 + 1 =
  // 348.
  ASSERT_EQ(h_.RunOne("MoveLayer", {Imm(1), Imm(7), Imm(-8)}), kWaitEnd);
  ASSERT_EQ(h_.RunOne("MoveLayer", {Imm(1), Imm(3), Imm(1)}), kWaitEnd);
  std::vector<uint8_t> block;
  ByteWriter out(&block);
  SaveObjectList(&out, kSavedPriorityLimit);
  ClearObjectsForLoad();
  ASSERT_EQ(RestoreObjectList(ByteReader(block)), 1);
  const GraphicObject* o = FindObjectById(1);
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->current.x, 640);
  EXPECT_FLOAT_EQ(o->current.y, 348);
}

TEST_F(LayerCommands, FlatteningKeepsTheLowLayersAsOneSnapshot) {
  ASSERT_NE(CreateColorScreenObject(0, 0xFF0000FFu, 1, 0), 0u);
  ASSERT_NE(CreateColorScreenObject(0, 0xFF00FF00u, 10, 0), 0u);
  ASSERT_NE(CreateColorScreenObject(0, 0xFFFF0000u, 11, 0), 0u);
  // With range 0 at level 0 the window ends at priority 10. The layers at 1 and 10 are taken into
  // the snapshot, and the one at 11 lies just outside.
  EXPECT_EQ(h_.RunOne("FlattenLevelLayers", {Imm(50), Imm(0)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 50);
  GraphicObject* flat = FindObjectById(50);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->priority, 1);
  EXPECT_TRUE(HasSnapshotObjects());
  // Only the layer at 11 is left beside the snapshot; the picture is the
  // top one of the window (priority 10).
  int32_t position = 0;
  int live = 0;
  // The search keeps its place in position, so each call goes on after the last find, and null
  // ends the walk.
  while (GraphicObject* o = FindObjectInPriorityRange(0, 100, &position)) {
    ++live;
    EXPECT_TRUE(o == flat || o->priority == 11) << o->priority;
  }
  EXPECT_EQ(live, 2);
  const GraphicImage* image = flat->image;
  ASSERT_NE(image, nullptr);
  // Unless kImageNoBorder is set, the pixels carry a border one wide, so the picture's (100, 100)
  // is stored at (101, 101). The stride counts pixels, not bytes.
  const int border = (image->flags & kImageNoBorder) ? 0 : 1;
  EXPECT_EQ(image->pixels[(100 + border) * image->stride + 100 + border] & 0xFFFFFF, 0x00FF00u);
}

// A range that would run past the top priority flattens everything above
// the level's base.
TEST_F(LayerCommands, AHugeFlatteningRangeStopsAtTheTopPriority) {
  g_ContextLevel = 1;
  ASSERT_NE(CreateColorScreenObject(0, 0xFF0000FFu, 45, 0), 0u);
  ASSERT_NE(CreateColorScreenObject(0, 0xFF00FF00u, 5, 0), 0u);
  g_VarBank1[0] = INT32_MAX;
  // Added to the level's base, this range would overflow, so it has to be cut off at the top. The
  // layer at 5 lies below level 1's part and must stay beside the snapshot.
  EXPECT_EQ(h_.RunOne("FlattenLevelLayers", {Imm(60), Var(1, 0)}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 60);
  int32_t position = 0;
  int live = 0;
  while (GraphicObject* o = FindObjectInPriorityRange(0, INT32_MAX, &position)) {
    ++live;
    EXPECT_TRUE(o->id == 60 || o->priority == 5) << o->priority;
  }
  EXPECT_EQ(live, 2);
  g_ContextLevel = 0;
}

// A scenario shows a background and a character picture from EPA files of
// the game folder; the frame on the screen holds both.
TEST_F(LayerCommands, AScenarioShowsItsBackgroundOnTheScreen) {
  // At scale 400 the 320 x 180 picture covers 1280 x 720 from the corner (0, 0), so the sky's
  // colour at (1200, 680) shows that the scaling took place.
  WriteImage("sky.epa", 320, 180, 0xFF2040C0);
  WriteImage("girl.epa", 40, 80, 0xFFE0A020);
  WriteDef("sky",
           "src = sky.epa\r\ntype = background\r\nxpos = 0\r\nypos = 0\r\nscale = 400\r\n"
           "xcenter = 0\r\nycenter = 0\r\n");
  WriteDef("girl", "src = girl.epa\r\ntype = character\r\n");
  ScenarioAssembler a;
  const int32_t sky = a.File("sky");
  const int32_t girl = a.File("girl");
  // The long wait holds the script before its End, so both layers are still in place when Step
  // draws the frame.
  a.Cmd("CreateLayer", {Imm(1), sky, Imm(3)}).Cmd("CreateLayer", {Imm(2), girl, Imm(3)}).TimedWait(Imm(10000)).End();
  Run(a);
  ASSERT_NE(FindObjectById(1), nullptr);
  ASSERT_NE(FindObjectById(2), nullptr);
  h_.Step();
  auto near = [](uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
      if (d < -2 || d > 2) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(gltest::ReadPixel(100, 100), 0xFF2040C0u)) << std::hex << gltest::ReadPixel(100, 100);
  EXPECT_TRUE(near(gltest::ReadPixel(1200, 680), 0xFF2040C0u));
  // The girl is 40 x 80 and centred, so she covers rows 320 to 399: row 360 shows her and row 300,
  // above her head, shows the sky.
  EXPECT_TRUE(near(gltest::ReadPixel(640, 360), 0xFFE0A020u)) << std::hex << gltest::ReadPixel(640, 360);
  EXPECT_TRUE(near(gltest::ReadPixel(640, 300), 0xFF2040C0u));
}

// A 600 x 200 layer at (300, 200) bent by its corner offsets: the edges of
// the picture on the screen move as the offsets say, bilinearly in between,
// and the picture stays whole across the mesh's cells.
TEST_F(LayerCommands, DeformLayerBendsThePictureOnTheScreen) {
  WriteImage("wide.epa", 600, 200, 0xFFC02020);
  WriteDef("wide",
           "src = wide.epa\r\ntype = character\r\nxpos = 300\r\nypos = 200\r\nxcenter = 0\r\n"
           "ycenter = 0\r\n");
  struct Case {
    const char* what;
    // Pairs of x and y for the top-left, top-right, bottom-left and bottom-right corners, in that
    // order.
    int32_t offsets[8];
    // Where the left and right edges cross the rows 201 (top), 300 and 399 (bottom).
    float left[3], right[3];
  };
  // Undeformed, the picture spans x 300 to 900. With the bottom-left corner alone moved 50 left,
  // the left edge slants: 300 at the top, 275 halfway down and 250 at the bottom.
  const Case cases[] = {
      {"nothing", {0, 0, 0, 0, 0, 0, 0, 0}, {300, 300, 300}, {900, 900, 900}},
      {"left edge 50 left", {-50, 0, 0, 0, -50, 0, 0, 0}, {250, 250, 250}, {900, 900, 900}},
      {"bottom-left corner 50 left", {0, 0, 0, 0, -50, 0, 0, 0}, {300, 275, 250}, {900, 900, 900}},
      {"right edge 40 right", {0, 0, 40, 0, 0, 0, 40, 0}, {300, 300, 300}, {940, 940, 940}},
  };
  const uint32_t kPicture = 0xFFC02020u;
  auto near = [](uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
      if (d < -8 || d > 8) return false;
    }
    return true;
  };
  for (const Case& c : cases) {
    ScenarioAssembler a;
    const int32_t wide = a.File("wide");
    // DeformLayer takes nine operands: the layer's id, then the eight offsets.
    std::vector<Operand> deform = {Imm(2)};
    for (int32_t v : c.offsets) deform.push_back(Imm(v));
    // The wait lets a frame plan the new layer first.
    a.Cmd("CreateLayer", {Imm(2), wide, Imm(3)})
        .TimedWait(Imm(1))
        .Cmd("DeformLayer", deform)
        .TimedWait(Imm(10000))
        .End();
    Run(a);
    // These frames have to carry the script past the short wait and through DeformLayer, and then
    // draw the bent picture before the pixels are read.
    h_.StepFrames(3);
    const int rows[3] = {201, 300, 399};
    for (int r = 0; r < 3; ++r) {
      const int y = rows[r];
      const int left = static_cast<int>(c.left[r]), right = static_cast<int>(c.right[r]);
      // Samples lie a few pixels to either side of each edge, which leaves room for the slant and
      // for rounding. For an edge at 275, x 278 must show the picture and x 271 the black behind
      // it.
      EXPECT_TRUE(near(gltest::ReadPixel(left + 3, y), kPicture)) << c.what << " row " << y;
      EXPECT_TRUE(near(gltest::ReadPixel(left - 4, y), 0xFF000000u)) << c.what << " row " << y;
      EXPECT_TRUE(near(gltest::ReadPixel(right - 4, y), kPicture)) << c.what << " row " << y;
      EXPECT_TRUE(near(gltest::ReadPixel(right + 3, y), 0xFF000000u)) << c.what << " row " << y;
    }
    // No seam between the cells of the mesh.
    const std::vector<uint32_t> row = gltest::ReadBack(310, 300, 580, 1);
    for (size_t x = 0; x < row.size(); ++x) ASSERT_TRUE(near(row[x], kPicture)) << c.what << " x " << 310 + x;
    DestroyAllObjects();
  }
}

}  // namespace
