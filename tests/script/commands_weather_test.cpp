// The weather, colour-mode and sprite-field commands through the assembler
// and the frame harness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/shared_routines.h"
#include "effects/effects_state.h"
#include "effects/sprite_field.h"
#include "effects/weather.h"
#include "graphics/motion_queue.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/opcode_groups.h"
#include "script/presentation_state.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/result_digests.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::Reg;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

// Short assembled scripts drive the effect commands, and the tests read the outcome from global
// effect state, from the settings arrays, from variable-bank words and in some tests from screen
// pixels. Prepare installs a script and loads the system data, the test may then set the
// group-motion switch, and h_.Run carries the script to a wait or its end; stepping frames takes
// it on from there. The effect state is global and can outlast one run, so several loops and the
// tear-down reset it. The constant is the operand that asks a command for its default value.
constexpr uint32_t kDefault = 0x40000001u;

class WeatherCommands : public layertest::LayerSceneTest {
 protected:
  // The pictures differ in colour so that a pixel count can tell them apart: the leaves are green
  // (0x40A040), the petals pink (0xFFC0C0) and the snow white.
  void SetUp() override {
    LayerSceneTest::SetUp();
    WriteImage("snow.epa", 32, 32, 0xFFFFFFFF);
    WriteImage("sakura.epa", 256, 256, 0xFFFFC0C0);
    WriteImage("sys_leaf.epa", 256, 256, 0xFF40A040);
    WriteImage("sys_confetti.epa", 256, 256, 0xFFFFFF00);
    WriteImage("spark.epa", 16, 16, 0xFFFFFFFF);
  }
  // Undone in the reverse of the set-up order. The effects and the system data are global and
  // would otherwise reach the next test, although the fixture object itself is new for each one.
  void TearDown() override {
    ResetEffectsState();
    FreeSystemData();
    LayerSceneTest::TearDown();
  }
  // Stops short of running, so that a test can set switches between the load and the first
  // command. ASSERT_TRUE leaves only this helper: after a failed install the failure is recorded,
  // but the calling test carries on.
  void Prepare(const ScenarioAssembler& a) {
    ASSERT_TRUE(h_.Install(a));
    LoadSystemData(h_.Counts());
  }
  // For tests that need nothing set between load and run. A second Run in one test can build on
  // the first: the sprite field test creates emitter 3 in one script and advances it in the next.
  void Run(const ScenarioAssembler& a) {
    Prepare(a);
    h_.Run();
  }
  ScriptHarness h_;
};

// The low byte of an opcode word is its length in words, itself included. 0x04020005 ends in 5, so
// its row must take four operands; 0x04020101 ends in 1 and takes none.
TEST_F(WeatherCommands, EveryOpcodeOfTheGroupsIsBuilt) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  const uint32_t words[] = {0x04020005, 0x04020101, 0x04020204, 0x04020305, 0x04020405, 0x04020406, 0x04020408,
                            0x04020507, 0xF0000101, 0xF0000201, 0xF0000301, 0xF0000308, 0xF0000408, 0x0403000A,
                            0x0403010E, 0x04030210, 0x04030302, 0x04030401, 0x04030502, 0x04030606, 0x04031005,
                            0x04031105, 0x04031205, 0x04031305, 0x04031403, 0x04031505, 0x04031604};
  for (uint32_t w : words) {
    const OpcodeDef* row = FindOpcode(w);
    // Fatal, because the checks after it read through the row.
    ASSERT_NE(row, nullptr) << std::hex << w;
    EXPECT_EQ(static_cast<uint32_t>(row->OperandCount()) + 1, w & 0xFF) << row->name;
    EXPECT_NE(row->handler, nullptr) << row->name;
  }
}

TEST_F(WeatherCommands, ASecondRainCallChangesTheRunningRain) {
  ScenarioAssembler a;
  a.Cmd("StartRain", {Imm(0), Imm(500), Imm(0), Imm(100)}).TimedWait(Imm(1000));
  a.Cmd("StartRainFull", {Imm(30), Imm(900), Imm(0), Imm(0), Imm(300), Imm(500), Imm(0)}).End();
  // The run returns at the timed wait, between the two rain commands, so the checks up to the
  // stepping loop see the first rain alone.
  Prepare(a);
  h_.Run();
  EXPECT_EQ(g_PendingFx & 0x4, 0x4u);
  EXPECT_EQ(g_Rain.running, 1);
  EXPECT_EQ(g_Rain.count, 500);
  EXPECT_FLOAT_EQ(g_Rain.speed, 200.0f);
  // Slot 0 marks the settings as in use, and the operands follow from slot 1: slot 2 holds the
  // second operand, 500, and after the second command slot 5 holds its fifth, 300.
  EXPECT_EQ(g_RainSettings[0], 1);
  EXPECT_EQ(g_RainSettings[2], 500);
  // Lets some streaks start falling before the second command. A restart would begin again with
  // fewer, so the count taken here is the lower bound checked at the end.
  for (int i = 0; i < 10; ++i) UpdateRain();
  const int32_t active = g_Rain.active;
  // The bound keeps a script that never ends from hanging the test. 100 turns of 20 ms give at
  // least 2000 ms, twice the scripted wait.
  for (int i = 0; i < 100 && g_WaitState != kWaitEnd; ++i) {
    h_.AdvanceRealTime(20);
    h_.Step();
  }
  ASSERT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_Rain.count, 900);
  EXPECT_EQ(g_Rain.tilt, 30);
  EXPECT_EQ(g_Rain.lengthParam, 300);
  EXPECT_GE(g_Rain.active, active) << "not restarted";
  EXPECT_EQ(g_Rain.streaks[0].inUse, 1);
  EXPECT_EQ(g_RainSettings[5], 300);
}

TEST_F(WeatherCommands, StopAllClearsTheSettingsAndThePendingWord) {
  ScenarioAssembler a;
  a.Cmd("RainPreset").Cmd("StopSceneEffects").End();
  Run(a);
  EXPECT_EQ(g_Rain.running, 0);
  EXPECT_EQ(g_PendingFx, 0u);
  // A zero in slot 0 marks the rain settings as unused, so they no longer describe a rain to bring
  // back.
  EXPECT_EQ(g_RainSettings[0], 0);
  // No group motion starts.
  EXPECT_EQ(g_KindGroupMotion, nullptr);
  EXPECT_EQ(g_PersistentGroupMotion, nullptr);
}

TEST_F(WeatherCommands, SnowPresetsShowOnlyWithGroupMotionEffectsOn) {
  ScenarioAssembler a;
  a.Cmd("StartSceneEffect", {Imm(3), Imm(104), Imm(20), kDefault}).End();
  Prepare(a);
  SetGroupMotionOn(false);
  h_.Run();
  // With the switch off the command still records its settings, but no snow runs and its pending
  // bit, 0x2, stays clear.
  EXPECT_EQ(g_SnowSettings[0], 3);
  EXPECT_EQ(g_SnowSettings[1], 104);
  // The fourth operand was the default marker, and it is stored as 0, not as the marker's own
  // value.
  EXPECT_EQ(g_SnowSettings[3], 0);
  EXPECT_EQ(g_Snow.running, 0);
  EXPECT_EQ(g_PendingFx & 0x2, 0u);
  Prepare(a);
  SetGroupMotionOn(true);
  h_.Run();
  EXPECT_EQ(g_Snow.running, 1);
  // Preset 104 splits into 1 and 04. The 04 gives 128 flakes at speed 12, and the hundred goes
  // with a near limit of 24, where presets 0 and 8 have 12.
  EXPECT_EQ(g_Snow.count, 128);
  EXPECT_FLOAT_EQ(g_Snow.speed, 12.0f);
  EXPECT_FLOAT_EQ(g_Snow.nearLimit, 24.0f);
  EXPECT_EQ(g_Snow.tilt, 20);
  EXPECT_EQ(g_PendingFx & 0x2, 0x2u);

  // The density by the preset's last two digits, the first and the last of
  // the nine included; past them the snow keeps its own.
  struct Density {
    int32_t preset, count;
    float speed, nearLimit;
  };
  // The checked presets fit a three by three grid of speed rows and count columns. 3 is row 1,
  // column 0: speed 12 and 32 flakes. 8 is row 2, column 2: speed 24 and 256 flakes. 9 would be a
  // fourth row, so no entry applies.
  for (const Density d : {Density{0, 32, 6.0f, 12.0f}, Density{8, 256, 24.0f, 12.0f}, Density{103, 32, 12.0f, 24.0f},
                          Density{9, 256, 12.0f, 12.0f}}) {
    // Needed for preset 9, which runs right after 103: without the reset it could show the 32
    // flakes and near limit of 24 left by 103 and not the snow's own 256 and 12.
    ResetEffectsState();
    ScenarioAssembler b;
    b.Cmd("StartSceneEffect", {Imm(3), Imm(d.preset), Imm(0), kDefault}).End();
    Prepare(b);
    g_PendingFx = 0;
    SetGroupMotionOn(true);
    h_.Run();
    EXPECT_EQ(g_Snow.running, 1) << d.preset;
    EXPECT_EQ(g_Snow.count, d.count) << d.preset;
    EXPECT_FLOAT_EQ(g_Snow.speed, d.speed) << d.preset;
    EXPECT_FLOAT_EQ(g_Snow.nearLimit, d.nearLimit) << d.preset;
  }
}

// The transient group motions shake the scene for their time while the
// script waits, then leave every layer where it stood.
TEST_F(WeatherCommands, TransientGroupMotionsLastTheirTimeWhileTheScriptWaits) {
  WriteDef("hero", "src = spark.epa\r\n");
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<testing_support::Operand> operands;
    int32_t ms;
  };
  // The time sits in a different operand for the two opcodes. The shake takes it from its fourth,
  // 400, or uses 1000 by default; the group motion takes it from its fifth, 600, and not from the
  // 12 before it.
  const Case cases[] = {
      {"a kind-0 shake with defaults", 0x04020005, {Imm(0), kDefault, kDefault, kDefault}, 1000},
      {"a kind-1 shake", 0x04020005, {Imm(1), Imm(0), Imm(20), Imm(400)}, 400},
      {"a group motion takes its time from p3", 0x04020507, {Imm(1), Imm(0), Imm(0), Imm(12), Imm(600), Imm(9)}, 600},
  };
  for (const Case& c : cases) {
    ScenarioAssembler a;
    // Word 0 of bank 1 shows how far the script got: it stays 0 while the motion holds the script
    // and turns 1 just after. Clearing it in the script keeps a 1 from the previous case from
    // counting.
    a.Set(Var(1, 0), Imm(0));
    a.Cmd("CreateLayer", {Imm(7), a.File("hero"), Imm(0)}).Cmd("SetLayerPosition", {Imm(7), Imm(100), Imm(50)});
    a.Op(c.opcode, c.operands).Set(Var(1, 0), Imm(1)).End();
    Prepare(a);
    SetGroupMotionOn(true);
    h_.Run();
    EXPECT_EQ(g_WaitState, kWaitGroupMotionUnlink) << c.what;
    ASSERT_NE(g_KindGroupMotion, nullptr) << c.what;
    EXPECT_EQ(g_KindGroupMotion->endTime - g_KindGroupMotion->startTime, c.ms) << c.what;
    const uint32_t start = h_.Now();
    bool moved = false;
    // A frame is 17 ms, so a step is taken only if it ends before the motion does. For 400 ms the
    // last one goes from 374 to 391; the next would reach 408 and is left to the code after the
    // loop.
    while (h_.Now() - start + 17 < static_cast<uint32_t>(c.ms)) {
      h_.Step();
      const GraphicObject* hero = FindObjectById(7);
      ASSERT_NE(hero, nullptr);
      // Collected over all frames, since a shake can pass through the rest position in any single
      // one. The offset is the sum over both axes and must exceed one pixel.
      if (std::fabs(hero->current.x - 100) + std::fabs(hero->current.y - 50) > 1) moved = true;
      ASSERT_EQ(g_VarBank1[0], 0) << c.what << " ended after " << h_.Now() - start << " ms";
    }
    EXPECT_TRUE(moved) << c.what;
    // One or two frames are enough to pass the end time; the limit of 5 only bounds the search.
    h_.StepUntilRunning(5);
    EXPECT_EQ(g_VarBank1[0], 1) << c.what;
    EXPECT_NEAR(FindObjectById(7)->current.x, 100, 0.01) << c.what;
    EXPECT_NEAR(FindObjectById(7)->current.y, 50, 0.01) << c.what;
  }
}

TEST_F(WeatherCommands, AColourFlashIsAWaitedGroupMotion) {
  ScenarioAssembler a;
  a.Cmd("StartSceneEffect", {Imm(4), Imm(2), Imm(300), kDefault}).End();
  Prepare(a);
  EXPECT_EQ(h_.Run(), 0);
  ASSERT_NE(g_KindGroupMotion, nullptr);
  // The third operand is 300, yet the whole motion lasts twice that.
  EXPECT_EQ(g_KindGroupMotion->endTime - g_KindGroupMotion->startTime, 600);
  h_.StepFrames(30);
  EXPECT_EQ(g_WaitState, kWaitMotion) << "not yet at 510 ms";
  // 30 frames make 510 ms, short of the 600, and ten more make 680, which is past the end.
  h_.StepFrames(10);
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

TEST_F(WeatherCommands, FallingImageCommandsChooseImageAndParameters) {
  ScenarioAssembler a;
  a.Cmd("StartFallingImages", {Imm(1), Imm(40), Imm(30), Imm(100)}).End();
  Run(a);
  // The operands are kind, size, speed in tenths and count: 30 becomes 3.0. The drift of 10 is not
  // among them; it comes with kind 1, and kind 4 has -10.
  EXPECT_NE(g_Petals.image, nullptr);
  EXPECT_EQ(g_Petals.count, 100);
  EXPECT_FLOAT_EQ(g_Petals.speed, 3.0f);
  EXPECT_FLOAT_EQ(g_Petals.size, 40.0f);
  EXPECT_FLOAT_EQ(g_Petals.drift, 10.0f);
  EXPECT_EQ(g_Petals.running, 1);
  ScenarioAssembler b;
  b.Cmd("StartConfetti", {Imm(0), Imm(30), Imm(50), Imm(-5), Imm(300), Imm(10), Imm(200)}).End();
  Run(b);
  // Confetti takes drift, swing, frame period and count as its last four operands. The swing is in
  // thousandths, so 300 becomes 0.3.
  EXPECT_EQ(g_Petals.stripMode, 2);
  EXPECT_EQ(g_Petals.count, 200);
  EXPECT_FLOAT_EQ(g_Petals.drift, -5.0f);
  EXPECT_FLOAT_EQ(g_Petals.swing, 0.3f);
  EXPECT_EQ(g_Petals.framePeriodBase, 10);
  // Slot 0 tells which picture family was started: 101 for confetti, 100 for leaves and 1 for the
  // preset. The operands follow, so slot 7 holds the seventh, the count.
  EXPECT_EQ(g_PetalSettings[0], 101);
  EXPECT_EQ(g_PetalSettings[7], 200);
  ScenarioAssembler c;
  // Nothing waits between the two commands, so the preset takes over at once and its own kind, 1,
  // replaces the 100 of the leaves.
  c.Cmd("StartFallingLeaves", {Imm(0), Imm(30), Imm(50), Imm(0), Imm(300), Imm(20), Imm(64)})
      .Cmd("FallingImagePreset")
      .End();
  Run(c);
  EXPECT_EQ(g_Petals.stripMode, 0);
  EXPECT_EQ(g_PetalSettings[0], 1);
}

// Plays `weather`, saves at a save point, stops every effect, starts cherry
// petals in their place and loads the save; the script then waits.
void PlaySaveAndLoad(ScenarioAssembler& a, uint32_t opcode, const std::vector<testing_support::Operand>& operands) {
  testing_support::Label end = a.NewLabel();
  a.Op(opcode, operands);
  a.Cmd("StartRain", {Imm(10), Imm(300), Imm(0), Imm(0)});
  a.SavePoint(5);
  // The counter sits after the save point, so the resumed script counts again. The first pass
  // gives 1, and 1 - 2 is not zero, so it saves and loads. The second gives 2, and the jump to the
  // end prevents another load.
  a.Inc(Var(2, 0));
  a.Set(Var(1, 5), Var(2, 0)).Sub(Var(1, 5), Imm(2)).JumpIfZero(Var(1, 5), end);
  a.Cmd("WriteSaveSlot", {Imm(2)});
  a.Cmd("StopSceneEffects");
  // A different effect runs at the moment of loading, so the saved one can't be mistaken for
  // something that simply kept running.
  a.Cmd("StartFallingImages", {Imm(1), Imm(40), Imm(30), Imm(100)});
  a.Cmd("LoadSaveSlot", {Imm(2)});
  a.Bind(end).TimedWait(Imm(5000)).End();
}

// Falling leaves and rain saved with the scene come back after the load,
// with the leaf picture and the command's seven parameters.
TEST_F(WeatherCommands, ALoadBringsBackTheSavedLeavesAndRain) {
  // Writing an empty file makes the folder that the save slot is written to.
  game_.WriteText("save/.keep", "");
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", game_.PathOf("save").c_str());
  ScenarioAssembler a;
  PlaySaveAndLoad(a, 0xF0000308, {Imm(0), Imm(30), Imm(50), Imm(-5), Imm(300), Imm(20), Imm(64)});
  Prepare(a);
  SetGroupMotionOn(true);
  h_.Run();
  // Cleared before the first ASSERT, which could leave the test early with the global still
  // pointing into this test's folder.
  g_SaveFolder[0] = 0;
  ASSERT_EQ(g_VarBank2[0], 2) << "the load resumed at the save point";
  EXPECT_EQ(g_PetalSettings[0], 100);
  EXPECT_EQ(g_Petals.running, 1);
  EXPECT_EQ(g_Petals.count, 64);
  EXPECT_FLOAT_EQ(g_Petals.drift, -5.0f);
  EXPECT_FLOAT_EQ(g_Petals.swing, 0.3f);
  EXPECT_EQ(g_Petals.framePeriodBase, 20);
  EXPECT_EQ(g_Rain.running, 1);
  EXPECT_EQ(g_Rain.count, 300);
  EXPECT_EQ(g_Rain.tilt, 10);
  // Bit 0x4 stands for the rain and 0x8 for the falling images; both must be pending.
  EXPECT_EQ(g_PendingFx & 0xC, 0xCu);
  // The leaves, not the cherry petals, fall on the screen.
  h_.StepFrames(120);
  RenderFrame(0, 1, 1);
  int leaf = 0, petal = 0;
  for (uint32_t p : gltest::ReadBack(0, 0, 1280, 720)) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // A leaf's green, 0xA0, exceeds its red and blue by 0x60, well over the margin. A petal's red,
    // 0xFF, exceeds its green by 0x3F. White or grey pixels have equal channels and pass neither
    // test.
    if (g > 0x60 && g > r + 0x30 && g > b + 0x30) ++leaf;
    if (r > 0xC0 && g > 0x90 && b > 0x90 && r > g + 0x20) ++petal;
  }
  EXPECT_GT(leaf, 50);
  EXPECT_EQ(petal, 0);
}

// Petal kinds 1 to 4 come back with the fixed swing and frame period; with
// group-motion effects off a load brings back no weather at all.
TEST_F(WeatherCommands, ALoadRestoresPetalsOnlyWithGroupMotionEffectsOn) {
  game_.WriteText("save/.keep", "");
  for (bool on : {true, false}) {
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", game_.PathOf("save").c_str());
    ScenarioAssembler a;
    PlaySaveAndLoad(a, 0x04020305, {Imm(4), Imm(24), Imm(50), Imm(80)});
    Prepare(a);
    SetGroupMotionOn(on);
    h_.Run();
    g_SaveFolder[0] = 0;
    ASSERT_EQ(g_VarBank2[0], 2) << on;
    if (on) {
      EXPECT_EQ(g_Petals.running, 1);
      EXPECT_EQ(g_Petals.count, 80);
      EXPECT_FLOAT_EQ(g_Petals.size, 24.0f);
      EXPECT_FLOAT_EQ(g_Petals.drift, -10.0f);
      EXPECT_FLOAT_EQ(g_Petals.swing, 0.314f);
      EXPECT_EQ(g_Petals.framePeriodBase, 2);
      EXPECT_EQ(g_Rain.running, 1);
    } else {
      // The script asked for 80 petals before the save and 100 after it, so a count of 80 here
      // could only have come from the load.
      EXPECT_NE(g_Petals.count, 80) << "the saved petals came back";
      EXPECT_EQ(g_Rain.running, 0);
    }
    ResetEffectsState();
  }
}

using Ops = std::vector<std::pair<uint32_t, std::vector<testing_support::Operand>>>;

// Appends the commands in list order. An empty list adds nothing, which is how a case leaves out
// one phase of the scene.
void Emit(ScenarioAssembler& a, const Ops& ops) {
  for (const auto& [opcode, operands] : ops) a.Op(opcode, operands);
}

// On a night background `beforeSave` runs, the scene is saved at a save
// point, `beforeLoad` runs and the save is loaded; resumed at the save point,
// `afterLoad` runs and the script waits.
void SaveAndLoadAtNight(ScenarioAssembler& a, const Ops& beforeSave, const Ops& beforeLoad, const Ops& afterLoad) {
  testing_support::Label loaded = a.NewLabel();
  // Created before the save point, so the background belongs to the saved scene.
  a.Cmd("CreateLayer", {Imm(1), a.File("night"), Imm(3)});
  Emit(a, beforeSave);
  a.SavePoint(5);
  a.Inc(Var(2, 0));
  // Only the pass resumed by the load has counted to 2 and jumps. If the load failed, the script
  // would fall through to the same label with the count at 1, which the caller's check on bank 2
  // catches.
  a.Set(Var(1, 5), Var(2, 0)).Sub(Var(1, 5), Imm(2)).JumpIfZero(Var(1, 5), loaded);
  a.Cmd("WriteSaveSlot", {Imm(2)});
  Emit(a, beforeLoad);
  a.Cmd("LoadSaveSlot", {Imm(2)});
  a.Bind(loaded);
  Emit(a, afterLoad);
  a.TimedWait(Imm(3000)).End();
}

// After a load the snow falls exactly when the script asks for it then:
// snow started after loading a save made without weather falls (the load
// cleared the snow that ran before it, and the pending word says so), and
// snow stopped before a save stays stopped when that save is loaded (the
// stop marked its settings unused, and the save keeps them so).
TEST_F(WeatherCommands, AfterALoadSnowFallsOnlyWhenTheScriptAsks) {
  game_.WriteText("save/.keep", "");
  WriteImage("night.epa", 1280, 720, 0xFF102040);
  WriteDef("night", "src = night.epa\r\ntype = background\r\n");
  const Ops snow = {{0x04020005, {Imm(3), Imm(8), Imm(0), Imm(0)}}};
  const Ops snowThenStop = {snow[0], {0x04020101, {}}};
  struct Case {
    const char* what;
    Ops beforeSave, beforeLoad, afterLoad;
    bool falls;
  } const cases[] = {
      {"snow asked for after the load", {}, snow, snow, true},
      {"snow stopped before the save", snowThenStop, {}, {}, false},
  };
  for (const Case& c : cases) {
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", game_.PathOf("save").c_str());
    ScenarioAssembler a;
    SaveAndLoadAtNight(a, c.beforeSave, c.beforeLoad, c.afterLoad);
    Prepare(a);
    SetGroupMotionOn(true);
    // The script's branch relies on a start from 0. Starting from the 2 of the case before, the
    // first pass would count to 3 and miss the jump.
    g_VarBank2[0] = 0;
    EXPECT_EQ(h_.Run(), 0) << c.what;
    g_SaveFolder[0] = 0;
    ASSERT_EQ(g_VarBank2[0], 2) << c.what << ": the load resumed at the save point";
    EXPECT_EQ(g_Snow.running, c.falls ? 1 : 0) << c.what;
    EXPECT_EQ(g_PendingFx & 0x2, c.falls ? 0x2u : 0u) << c.what;
    h_.StepFrames(120);
    RenderFrame(0, 1, 1);
    int white = 0;
    for (uint32_t p : gltest::ReadBack(0, 0, 1280, 720)) {
      // The night sky, 0x102040, is far below the limit in both red and blue, so only flakes are
      // counted.
      if ((p & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) > 0xC0) ++white;
    }
    if (c.falls) {
      EXPECT_GT(white, 50) << c.what;
    } else {
      EXPECT_EQ(white, 0) << c.what;
    }
    ResetEffectsState();
  }
}

TEST_F(WeatherCommands, ColourModesLayAndRemoveColourLayers) {
  ScenarioAssembler a;
  a.Cmd("SetColorMode", {Imm(3), Imm(2), 0x00336699u}).Cmd("SetColorMode", {Imm(9), Imm(1), 0u}).End();
  Run(a);
  ASSERT_EQ(g_ObjectCount, 3);  // the colour layer, the filter's capture and its wrapper
  bool colour = false, filter = false;
  // The objects are looked up by priority, so the test does not depend on their order in the
  // table.
  for (int i = 0; i < g_ObjectCount; ++i) {
    const GraphicObject* o = g_ObjectTable[i];
    if (o->priority == 34) colour = true;
    if (o->priority == 3) filter = o->drawMode == 0x60508u;
  }
  EXPECT_TRUE(colour);
  EXPECT_TRUE(filter);
  ScenarioAssembler b;
  b.Cmd("SetColorMode", {Imm(0), Imm(0), 0u}).End();
  Run(b);
  for (int i = 0; i < g_ObjectCount; ++i) {
    const GraphicObject* o = g_ObjectTable[i];
    if (o->priority != 0) {
      // Removal marks an object as deleted and may leave it in the table, so the flag is checked
      // and not the object count.
      EXPECT_NE(o->current.flags & kStateDeleted, 0u) << o->priority;
    }
  }
}

// Colour mode 0 in a menu level removes the fixed colour layers and those of
// its own level, and leaves the level below its tint.
TEST_F(WeatherCommands, ColourModeZeroKeepsTheColourLayersOfOtherLevels) {
  ScenarioAssembler a;
  testing_support::Label one = a.NewLabel(), two = a.NewLabel();
  // Each level calls the next without returning, so colour mode 0 runs at level 2 while the layers
  // of levels 0 and 1 still stand.
  a.Cmd("SetColorMode", {Imm(3), Imm(2), 0x00336699u}).LevelCall(one).End();
  a.Bind(one).Cmd("SetColorMode", {Imm(4), Imm(10), 0x00112233u}).LevelCall(two).End();
  a.Bind(two).Cmd("SetColorMode", {Imm(5), Imm(12), 0x00445566u});
  a.Cmd("SetColorMode", {Imm(0), Imm(0), 0u}).End();
  Run(a);
  ASSERT_EQ(g_ContextLevel, 2);
  std::vector<int32_t> live;
  for (int i = 0; i < g_ObjectCount; ++i) {
    const GraphicObject* o = g_ObjectTable[i];
    if (!(o->current.flags & kStateDeleted)) live.push_back(o->priority);
  }
  // 47 is the tint of level 1. The fixed layer made at level 0, priority 34, and the one level 2
  // made for itself are both gone.
  EXPECT_EQ(live, std::vector<int32_t>{47});
}

TEST_F(WeatherCommands, SpriteFieldCommandsBuildTheField) {
  ScenarioAssembler a;
  const int32_t spark = a.File("spark.epa");
  a.Cmd("SetSpriteScene", {Imm(1000), Imm(0), Imm(-500), Imm(-1000), Imm(0), Imm(500), Imm(0), Imm(0), Imm(700)});
  // Asks for 1500 live sprites, but the emitter keeps 1024. Damping, target speed and size are in
  // thousandths: 50 becomes 0.05 and 1500 becomes 1.5. The result register is copied at once,
  // before the next command can replace it.
  a.Cmd("CreateSpriteEmitter", {Imm(3), spark, Imm(1500), Imm(1), Imm(2), Imm(500), Imm(400), Imm(300), Imm(200),
                                Imm(50), Imm(2000), Imm(1500), Imm(0)})
      .Set(Var(1, 0), Reg());
  // Angles are in tenths of a degree, so 900 is a quarter turn. The two sizes are percentages, 60
  // giving 0.6, and an intensity of 255 is full.
  a.Cmd("CreateSpriteCamera", {Imm(6), Imm(1), Imm(2), Imm(3), Imm(900), Imm(0), Imm(0), Imm(10), Imm(20), Imm(30),
                               Imm(40), Imm(50), Imm(60), Imm(70), Imm(255)})
      .Set(Var(1, 1), Reg());
  a.Cmd("SetSpriteEmitterParam", {Imm(3), Imm(1), Imm(0), Imm(0), Imm(0)});
  a.Cmd("SetSpriteEmitterParam", {Imm(3), Imm(2), Imm(100), Imm(-200), Imm(300)});
  a.Cmd("StartSpriteEmitters", {Imm(5)});
  a.Cmd("MoveSpriteCameraBy", {Imm(6), Imm(10), Imm(0), Imm(0)});
  a.Cmd("RotateSpriteCameraBy", {Imm(6), Imm(-900), Imm(0), Imm(0)});
  a.Cmd("ChangeSpriteCameraIntensity", {Imm(6), Imm(-51), Imm(99), Imm(99)});
  a.Cmd("SetSpriteCameraFixedDepth", {Imm(6), Imm(1), Imm(250)});
  a.Cmd("MoveSpriteCameraTo", {Imm(99), Imm(0), Imm(0), Imm(0)}).End();  // no such camera: nothing happens
  Run(a);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 3);
  EXPECT_EQ(g_VarBank1[1], 6);
  EXPECT_FLOAT_EQ(g_EmitterScene.windA[0], 1.0f);
  EXPECT_FLOAT_EQ(g_EmitterScene.windB[0], -1.0f);
  EXPECT_FLOAT_EQ(g_EmitterScene.focus[2], 700.0f);
  const CSpriteEmitter* e = FindSpriteEmitter(3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->description.maxLive, 1024);
  EXPECT_FLOAT_EQ(e->description.centre[2], 500.0f);
  EXPECT_FLOAT_EQ(e->description.box[0], 400.0f);
  EXPECT_FLOAT_EQ(e->description.damping, 0.05f);
  EXPECT_FLOAT_EQ(e->description.targetVy, 2.0f);
  EXPECT_FLOAT_EQ(e->description.sizeScale, 1.5f);
  EXPECT_FLOAT_EQ(e->description.baseVelocity[1], -0.2f);
  EXPECT_EQ(e->liveCount, 5);  // pre-rolled
  const CSpriteCamera* c = FindSpriteCamera(6);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->pos[0], 11.0f);
  EXPECT_NEAR(c->angles[0], 0.0f, 1e-6);  // a quarter turn, then back
  EXPECT_FLOAT_EQ(c->nearFadeStart, 10.0f);
  EXPECT_FLOAT_EQ(c->farFadeEnd, 20.0f);
  EXPECT_FLOAT_EQ(c->nearFadeFull, 30.0f);
  EXPECT_FLOAT_EQ(c->farFadeStart, 40.0f);
  EXPECT_FLOAT_EQ(c->focalLength, 50.0f);
  EXPECT_FLOAT_EQ(c->sizeNear, 0.6f);
  EXPECT_FLOAT_EQ(c->sizeFar, 0.7f);
  // 255 - 51 leaves 204, and 204 / 255 is 0.8.
  EXPECT_NEAR(c->intensity, 0.8f, 1e-6);
  EXPECT_EQ(c->fixedDepthMode, 1);
  EXPECT_FLOAT_EQ(c->fixedDepth, 250.0f);
  EXPECT_EQ(g_SpriteFieldRunning, 1);

  ScenarioAssembler b;
  b.Cmd("EnableSpriteTrails")
      .Cmd("AdvanceSpriteEmitters", {Imm(3)})
      .Cmd("SetSpriteCameraIntensity", {Imm(6), Imm(0)})
      .End();
  Run(b);
  EXPECT_EQ(g_SpriteTrailsOn, 1);
  // The 5 pre-rolled sprites of the first script are still there, and advancing by 3 adds one for
  // each step.
  EXPECT_EQ(FindSpriteEmitter(3)->liveCount, 8);
  EXPECT_FLOAT_EQ(FindSpriteCamera(6)->intensity, 0.0f);
  ScenarioAssembler c2;
  c2.Cmd("FreeEmitterField").End();
  Run(c2);
  EXPECT_EQ(GetSpriteEmitterCount(), 0);
  EXPECT_EQ(GetSpriteCameraCount(), 0);
  EXPECT_EQ(g_SpriteTrailsOn, 0);
}

// Each command is followed by a marker in bank 1, which is written only if the script gets past
// the command.
TEST_F(WeatherCommands, ABadOperandStopsOnlyTheSpriteCommands) {
  ScenarioAssembler a;
  a.Cmd("StartRain", {testing_support::BadSource(7), Imm(10), Imm(0), Imm(0)}).Set(Var(1, 0), Imm(1));
  a.Cmd("AdvanceSpriteEmitters", {testing_support::BadSource(7)}).Set(Var(1, 1), Imm(1)).End();
  Run(a);
  EXPECT_EQ(g_VarBank1[0], 1) << "weather commands read a bad operand as 0";
  EXPECT_EQ(g_Rain.tilt, 0);
  EXPECT_EQ(g_VarBank1[1], 0) << "sprite commands stop";
}

// The snowy scene of the sample game: a background, heavy snow falling in
// front of it, held for a moment.
TEST_F(WeatherCommands, ASnowySceneFallsInFrontOfItsBackground) {
  ResetEngineRand();  // where the flakes fall, whatever ran before
  WriteImage("night.epa", 1280, 720, 0xFF102040);
  WriteDef("night", "src = night.epa\r\ntype = background\r\n");
  ScenarioAssembler a;
  const int32_t night = a.File("night");
  a.Cmd("CreateLayer", {Imm(1), night, Imm(3)});
  a.Cmd("StartSceneEffect", {Imm(3), Imm(8), Imm(0), Imm(0)});  // 256 flakes at the fast speed
  a.TimedWait(Imm(3000)).End();
  Prepare(a);
  SetGroupMotionOn(true);
  EXPECT_EQ(h_.Run(), 0);
  h_.StepFrames(120);  // each frame step redraws the screen, and the snow moves on
  RenderFrame(0, 1, 1);
  EXPECT_EQ(g_Snow.running, 1);
  EXPECT_GT(g_Snow.active, 100);
  const std::vector<uint32_t> screen = gltest::ReadBack(0, 0, 1280, 720);
  int white = 0, background = 0;
  for (uint32_t p : screen) {
    if ((p & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) > 0xC0) ++white;
    // The mask drops the alpha. Over half of the 921600 pixels must keep the exact background
    // colour, so the snow may neither cover nor tint the whole picture.
    if ((p & 0xFFFFFF) == 0x102040) ++background;
  }
  EXPECT_GT(white, 50);
  EXPECT_GT(background, 1280 * 720 / 2);
  // Compares the whole picture with a stored digest, so the flakes must fall in the same places on
  // every run; that is why the random sequence is reset first.
  EXPECT_TRUE(testing_support::ScreenMatches("tests/script/screen_digests.txt", "two seconds of snow"));
}

}  // namespace
