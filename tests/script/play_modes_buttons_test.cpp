// The skip and auto toggle buttons on the device: a scenario turns the modes
// on and off and each bound button's look follows, read back from its state
// and from the screen.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/frame_renderer.h"
#include "graphics/layer_animation.h"
#include "script/presentation_state.h"
#include "support/anm_writer.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "ui/button_group.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::AnmWriter;
using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

constexpr uint32_t kIdle = 0xFF0000C0u;
constexpr uint32_t kOff = 0xFF808080u;
constexpr uint32_t kOn = 0xFFC0C000u;

class ModeButtons : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("t_idle.epa", 64, 32, kIdle);
    WriteImage("t_off.epa", 64, 32, kOff);
    WriteImage("t_on.epa", 64, 32, kOn);
    // Every look shows "off" but check, checked and its hover and leave.
    AnmWriter w(4);
    w.Image(0, "t_off.epa").Image(1, "t_on.epa");
    const std::vector<uint32_t> off = {6, 0, 0, 0, 64, 32, 0, 0, 0};
    const std::vector<uint32_t> on = {6, 1, 0, 0, 64, 32, 0, 0, 0};
    for (int stream : {0, 1, 2, 3, 5, 9}) w.Stream(stream, off);
    for (int stream : {4, 6, 7, 8}) w.Stream(stream, on);
    game_.WriteFile("graph/toggle.anm", w.Build());
    WriteDef("skip", "src = t_idle.epa\r\nxpos = 100\r\nypos = 100\r\nanime = toggle.anm\r\n");
    WriteDef("auto", "src = t_idle.epa\r\nxpos = 300\r\nypos = 100\r\nanime = toggle.anm\r\n");
  }
  void TearDown() override {
    ReleaseSystemData();
    LayerSceneTest::TearDown();
  }
  static const ButtonEntry* Skip() { return g_ButtonGroups[1]->Entry(0); }
  static const ButtonEntry* Auto() { return g_ButtonGroups[1]->Entry(1); }
  static bool Checked(const ButtonEntry* e) { return (e->flags & kButtonCheckedBit) != 0; }
  static bool Looks(int x, uint32_t colour) {
    return gltest::NearColour(gltest::ReadPixel(x + 32, 116), colour, 3, false);
  }
};

TEST_F(ModeButtons, TurningTheModesOnAndOffChangesTheBoundButtonsLooks) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t skip = a.File("skip");
  const int32_t autoButton = a.File("auto");
  // Group 1: the skip-everything toggle and the auto toggle, shown.
  a.Cmd("AddButton", {Imm(1), Imm(0), Imm(100), Imm(100), Imm(164), Imm(132), skip, 0xFFFF0003u});
  a.Cmd("AddButton", {Imm(1), Imm(1), Imm(300), Imm(100), Imm(364), Imm(132), autoButton, 0xFFFF0101u});
  a.Cmd("ShowButtonGroup", {Imm(1), Imm(1)});
  a.TimedWait(Imm(50));
  a.Cmd("SetSkipMode", {Imm(3)});  // skip everything
  a.TimedWait(Imm(50));
  a.Cmd("SetSkipMode", {Imm(0)});  // skipping stops
  a.TimedWait(Imm(50));
  a.Cmd("StartAutoMode");  // auto mode on
  a.TimedWait(Imm(50));
  a.Cmd("StopAutoMode");  // and off
  a.TimedWait(Imm(50));
  a.End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  ASSERT_NE(g_ButtonGroups[1], nullptr);

  // Shown, both take the look of their mode: off.
  EXPECT_EQ(Skip()->state, kButtonNormal);
  EXPECT_EQ(Auto()->state, kButtonNormal);
  h.Step();
  EXPECT_TRUE(Looks(100, kOff)) << std::hex << gltest::ReadPixel(132, 116);
  EXPECT_TRUE(Looks(300, kOff));
  EXPECT_LT(h.StepUntilRunning(20), 20);
  h.Run();

  // Skipping: the skip button is checked. The wait ends at the next frame,
  // which still shows it on before the script stops skipping.
  ASSERT_NE(g_PlayModeFlags & kPlayModeSkipAll, 0u);
  EXPECT_TRUE(Checked(Skip()));
  EXPECT_EQ(Skip()->state, kButtonCheck);
  EXPECT_FALSE(Checked(Auto()));
  h.Step();
  EXPECT_TRUE(Looks(100, kOn)) << std::hex << gltest::ReadPixel(132, 116);
  EXPECT_TRUE(Looks(300, kOff));
  h.Run();

  // Skipping stopped: unchecked, back to off.
  ASSERT_EQ(g_PlayModeFlags & kPlayModeSkipAll, 0u);
  EXPECT_FALSE(Checked(Skip()));
  h.StepFrames(2);
  EXPECT_EQ(Skip()->state, kButtonNormal);
  EXPECT_TRUE(Looks(100, kOff));
  EXPECT_LT(h.StepUntilRunning(20), 20);
  h.Run();

  // Auto mode on, then off.
  ASSERT_NE(g_PlayModeFlags & kPlayModeAuto, 0u);
  EXPECT_TRUE(Checked(Auto()));
  h.Step();
  EXPECT_TRUE(Looks(300, kOn));
  EXPECT_TRUE(Looks(100, kOff));
  EXPECT_LT(h.StepUntilRunning(20), 20);
  h.Run();
  ASSERT_EQ(g_PlayModeFlags & kPlayModeAuto, 0u);
  EXPECT_FALSE(Checked(Auto()));
  h.StepFrames(2);
  EXPECT_EQ(Auto()->state, kButtonNormal);
  EXPECT_TRUE(Looks(300, kOff));
}

// Read-text skip started by the script lights only a read-text skip button:
// a bound skip-everything button stays off, as its mode does.
TEST_F(ModeButtons, ReadTextSkipLeavesASkipEverythingButtonOff) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t skip = a.File("skip");
  a.Cmd("AddButton", {Imm(1), Imm(0), Imm(100), Imm(100), Imm(164), Imm(132), skip, 0xFFFF0003u});
  a.Cmd("ShowButtonGroup", {Imm(1), Imm(1)});
  a.TimedWait(Imm(50));
  a.Cmd("SetSkipMode", {Imm(1)});  // read-text skip
  a.TimedWait(Imm(50));
  a.End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  g_UnreadMessageShown = 0;  // the line on the screen was read before
  EXPECT_LT(h.StepUntilRunning(20), 20);
  h.Run();
  ASSERT_NE(g_PlayModeFlags & kPlayModeSkipRead, 0u);
  EXPECT_FALSE(Checked(Skip()));
  h.StepFrames(2);
  EXPECT_TRUE(Looks(100, kOff)) << std::hex << gltest::ReadPixel(132, 116);
}

// Group 0 waits for a decision, so its skip-everything button starts no
// skip: pressed by a click or by Enter, it stays off, as skip does.
TEST_F(ModeButtons, ASkipButtonOfTheAwaitedGroupStaysOffAsSkipDoes) {
  for (bool byKey : {false, true}) {
    ScriptHarness h;
    ScenarioAssembler a;
    const int32_t skip = a.File("skip");
    a.Cmd("CreateMouseCursor");  // the pointer's controller: buttons take clicks
    a.Cmd("AddButton", {Imm(0), Imm(0), Imm(100), Imm(100), Imm(164), Imm(132), skip, 0xFFFF0003u});
    a.Cmd("ShowButtonGroup", {Imm(0), Imm(1)});
    a.End();
    ASSERT_TRUE(h.Install(a));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    h.Run();
    ASSERT_EQ(g_WaitState, kWaitButtonGroup);
    const ButtonEntry* button = g_ButtonGroups[0]->Entry(0);
    h.MoveTo(132, 116);
    h.StepFrames(2);
    ASSERT_EQ(button->state, kButtonHover) << byKey;
    if (byKey) {
      h.Enter();
    } else {
      h.Click(132, 116);
    }
    h.StepFrames(20);
    EXPECT_EQ(g_PlayModeFlags & 0xC3u, 0u) << byKey;
    EXPECT_FALSE(Checked(button)) << byKey;
    EXPECT_TRUE(Looks(100, kOff)) << byKey << ": " << std::hex << gltest::ReadPixel(132, 116);
    ReleaseSystemData();
  }
}

class ModeButtonsOnLines : public layertest::TextScene<ModeButtons> {};

// A read-text skip button pressed on a line not read before starts no skip:
// it stays unlit, there in the state of an unread line, and on the unread
// line after.
TEST_F(ModeButtonsOnLines, AReadTextSkipButtonPressedOnAnUnreadLineStaysOff) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t skip = a.File("skip");
  a.Cmd("CreateMouseCursor");  // the pointer's controller: buttons take clicks
  a.Cmd("CreateTextWindow",
        {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("BindMessageSlot", {Imm(0), Imm(-1), Imm(2)});
  a.Cmd("AddButton", {Imm(1), Imm(0), Imm(100), Imm(100), Imm(164), Imm(132), skip, 0xFFFF0001u});
  a.Cmd("ShowButtonGroup", {Imm(1), Imm(1)});
  a.Message(0, 0, a.Text("A"), 1, 0x10000, Imm(0));
  a.Set(Var(1, 0), Imm(2));
  a.Message(0, 0, a.Text("BB"), 2, 0x10000, Imm(0));
  a.Halt();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = 0;
  h.Run();
  h.StepFrames(20);
  ASSERT_EQ(g_WaitState, kWaitClick);
  const ButtonEntry* button = Skip();
  EXPECT_EQ(button->state, kButtonIdle) << "an unread line";
  EXPECT_TRUE(Looks(100, kIdle)) << std::hex << gltest::ReadPixel(132, 116);
  h.MoveTo(132, 116);
  h.Step();
  h.Click(132, 116);
  h.StepFrames(20);
  EXPECT_EQ(g_PlayModeFlags & 0xC3u, 0u);
  EXPECT_FALSE(Checked(button));
  EXPECT_EQ(button->state, kButtonIdle);
  EXPECT_FALSE(Looks(100, kOn)) << std::hex << gltest::ReadPixel(132, 116);
  EXPECT_EQ(g_WaitState, kWaitClick) << "the press took the click";

  h.MoveTo(640, 400);
  h.Step();
  h.Click(640, 400);
  h.StepFrames(20);
  ASSERT_EQ(g_VarBank1[0], 2) << "the next line";
  EXPECT_EQ(g_WaitState, kWaitClick) << "shown, not skipped";
  EXPECT_FALSE(Checked(button));
  EXPECT_FALSE(Looks(100, kOn)) << std::hex << gltest::ReadPixel(132, 116);
}

}  // namespace
