// The message window's controls played as a player meets them on the real
// device: the buttons and choices that the window hides with itself come back
// when the history screen closes, and a choice waits under the history frame
// unseen.
#include <gtest/gtest.h>

#include <string>

#include "script/menu_context.h"
#include "support/gl_test_support.h"
#include "support/result_digests.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::At;
using testing_support::Imm;
using testing_support::Label;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

constexpr uint32_t kButtonColour = 0xFF20C040u;
constexpr uint32_t kChoiceColour = 0xFFC04020u;
constexpr int32_t kButtonLeft = 500, kButtonTop = 300, kButtonRight = 600, kButtonBottom = 340;
constexpr uint32_t kWheelForward = 8;

class WindowControls : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("wbutton.epa", kButtonRight - kButtonLeft, kButtonBottom - kButtonTop, kButtonColour);
    WriteDef("wbutton", "src = wbutton.epa\r\nxpos = 500\r\nypos = 300\r\n");
    WriteImage("wchoice.epa", 400, 40, kChoiceColour);
    WriteDef("wchoice", "src = wchoice.epa\r\n");
  }

  // A message window with a history opened by the wheel (a grey frame, no
  // bar), one line played and clicked away; what follows is the test's.
  static void Begin(ScenarioAssembler& a, Label open) {
    a.Cmd("CreateMouseCursor");  // the cursor controller: clicks reach the controls
    a.Cmd("CreateTextWindow",
          {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    a.Cmd("BindMessageSlot", {Imm(0), Imm(-1), Imm(2)});
    a.Cmd("SetBacklogScreen", {Imm(0), Imm(0), Imm(50), Imm(-1)});
    a.BindHandler(kWheelForward, open);
    a.Message(0, 0, a.Text("AAA"), 1, 0x10000, Imm(0));
  }
  void Install(ScriptHarness& h, ScenarioAssembler& a) {
    ASSERT_TRUE(h.Install(a));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
    h.Run();
    h.Step();
    h.Click();
    // On to the wait the test set up.
    for (int i = 0; i < 10 && g_WaitState != kWaitButtonGroup && g_WaitState != kWaitChoice; ++i) {
      h.Step();
      h.Run();
    }
  }
  // Points at (x, y), clicks there and plays until the script ends.
  static void ClickAndPlayOn(ScriptHarness& h, int x, int y) {
    h.MoveTo(x, y);
    h.Step();
    h.Click(x, y);
    for (int i = 0; i < 60 && !h.Ended(); ++i) {
      h.Step();
      h.Run();
    }
  }
  // Opens the history by the wheel and closes it by the wheel turned back.
  static void OpenAndCloseHistory(ScriptHarness& h) {
    ASSERT_EQ(h.Wheel(120), 0);
    h.Run();
    ASSERT_EQ(g_InMenuContext, 1);
    h.StepFrames(2);
    ASSERT_EQ(h.Wheel(-120), 0);
    ASSERT_EQ(g_InMenuContext, 0);
    h.StepFrames(2);
  }
  // After the line: group 0's one button waited on; it sets b1[0] to 7.
  static void WaitOnTheButton(ScenarioAssembler& a, Label open) {
    Label chosen = a.NewLabel();
    a.Cmd("AddButton", {Imm(0), Imm(0), Imm(kButtonLeft), Imm(kButtonTop), Imm(kButtonRight), Imm(kButtonBottom),
                        a.File("wbutton"), At(chosen)});
    a.Cmd("ShowButtonGroup", {Imm(0), Imm(0)});
    a.Halt();
    a.Bind(chosen).Set(Var(1, 0), Imm(7)).End();
    a.Bind(open).Cmd("EnterMenuContext").Return();
  }
  static bool Shows(int x, int y, uint32_t colour) {
    return gltest::NearColour(gltest::ReadPixel(x, y), colour, 3, false);
  }
};

TEST_F(WindowControls, AButtonWaitSurvivesTheHistoryOpenedAndClosedByTheWheel) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label open = a.NewLabel();
  Begin(a, open);
  // Group 0, the window's button group by default, waited on.
  WaitOnTheButton(a, open);
  ASSERT_NO_FATAL_FAILURE(Install(h, a));
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  h.StepFrames(2);
  const int cx = (kButtonLeft + kButtonRight) / 2, cy = (kButtonTop + kButtonBottom) / 2;
  ASSERT_TRUE(Shows(cx, cy, kButtonColour)) << std::hex << gltest::ReadPixel(cx, cy);

  ASSERT_NO_FATAL_FAILURE(OpenAndCloseHistory(h));
  EXPECT_EQ(g_WaitState, kWaitButtonGroup);
  ASSERT_NE(g_ButtonGroups[0], nullptr);
  EXPECT_EQ(g_ButtonGroups[0]->IsActive(), 1);
  EXPECT_TRUE(Shows(cx, cy, kButtonColour)) << "the button is back: " << std::hex << gltest::ReadPixel(cx, cy);

  // The button takes the click and the script goes on at its label.
  ClickAndPlayOn(h, cx, cy);
  EXPECT_EQ(g_VarBank1[0], 7);
}

// The player clicks the line away with the pointer where the button then
// appears, and clicks again without moving it: the button takes the click.
TEST_F(WindowControls, AButtonThatAppearsUnderAPointerAtRestTakesItsClick) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label open = a.NewLabel();
  Begin(a, open);
  WaitOnTheButton(a, open);
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = 0;
  h.Run();
  const int cx = (kButtonLeft + kButtonRight) / 2, cy = (kButtonTop + kButtonBottom) / 2;
  h.MoveTo(cx, cy);
  h.Step();
  h.Click(cx, cy);
  for (int i = 0; i < 10 && g_WaitState != kWaitButtonGroup; ++i) {
    h.Step();
    h.Run();
  }
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  h.StepFrames(2);
  ASSERT_TRUE(Shows(cx, cy, kButtonColour)) << std::hex << gltest::ReadPixel(cx, cy);

  h.Click(cx, cy);
  for (int i = 0; i < 60 && !h.Ended(); ++i) {
    h.Step();
    h.Run();
  }
  EXPECT_EQ(g_VarBank1[0], 7) << "the click went to the button";
}

TEST_F(WindowControls, AButtonWaitWithTheWindowHiddenSurvivesTheHistoryToo) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label open = a.NewLabel();
  Begin(a, open);
  a.Cmd("HideMessageWindow");  // the window hidden, its state kept
  WaitOnTheButton(a, open);
  ASSERT_NO_FATAL_FAILURE(Install(h, a));
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);

  ASSERT_NO_FATAL_FAILURE(OpenAndCloseHistory(h));
  ASSERT_NE(g_ButtonGroups[0], nullptr);
  EXPECT_EQ(g_ButtonGroups[0]->IsActive(), 1);
  const int cx = (kButtonLeft + kButtonRight) / 2, cy = (kButtonTop + kButtonBottom) / 2;
  EXPECT_TRUE(Shows(cx, cy, kButtonColour)) << std::hex << gltest::ReadPixel(cx, cy);
  ClickAndPlayOn(h, cx, cy);
  EXPECT_EQ(g_VarBank1[0], 7);
}

TEST_F(WindowControls, AChoiceHidesUnderTheHistoryAndComesBackWithTheWindow) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label open = a.NewLabel(), first = a.NewLabel();
  Begin(a, open);
  a.Cmd("SetChoiceLook", {a.File("wchoice"), Imm(0xFFFFFF), Imm(0xFFFF00), Imm(0xFF0000)});
  a.Cmd("NewChoiceMenu");
  a.Cmd("AddChoice", {a.Text("BBB"), At(first)});
  a.Cmd("ShowChoices");
  a.Halt();
  a.Bind(first).Set(Var(1, 0), Imm(3)).End();
  a.Bind(open).Cmd("EnterMenuContext").Return();
  ASSERT_NO_FATAL_FAILURE(Install(h, a));
  ASSERT_EQ(g_WaitState, kWaitChoice);
  ASSERT_NE(g_ChoiceMenu, nullptr);
  h.StepFrames(2);
  // Row 0 stands at y 206, centred on the screen; its left edge is clear of the text.
  ASSERT_TRUE(Shows(460, 210, kChoiceColour)) << std::hex << gltest::ReadPixel(460, 210);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/script/screen_digests.txt", "the choice"));

  ASSERT_EQ(h.Wheel(120), 0);
  h.Run();
  ASSERT_EQ(g_InMenuContext, 1);
  h.StepFrames(2);
  EXPECT_FALSE(Shows(460, 210, kChoiceColour)) << "no choice under the history frame";
  EXPECT_EQ(g_ChoiceMenu->shown, 0);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/script/screen_digests.txt", "the history over the choice"));

  ASSERT_EQ(h.Wheel(-120), 0);
  ASSERT_EQ(g_InMenuContext, 0);
  h.StepFrames(2);
  EXPECT_EQ(g_WaitState, kWaitChoice);
  EXPECT_TRUE(Shows(460, 210, kChoiceColour)) << std::hex << gltest::ReadPixel(460, 210);
  h.MoveTo(640, 226);
  h.Step();
  h.Click(640, 226);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 3);
}

}  // namespace
