// Controls that a scenario builds, played on the frame harness with the real
// device and read back from the screen: a choice made by a click and by the
// keys, a button group whose looks follow the pointer, a scroll bar dragged
// and wheeled, and pressed on its track.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data_warnings.h"
#include "core/window_messages.h"
#include "support/anm_writer.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/image_writers.h"
#include "support/layer_fixtures.h"
#include "support/result_digests.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hit_regions.h"
#include "ui/mouse_cursor.h"
#include "ui/scroll_bar.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::AnmWriter;
using testing_support::At;
using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kYellow = 0xFFC0C000u;
constexpr uint32_t kRed = 0xFFC00000u;
constexpr uint32_t kBlue = 0xFF0000C0u;

bool Near(uint32_t a, uint32_t b) { return gltest::NearColour(a, b, 3, false); }

class ControlsOnScreen : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
  }
  void TearDown() override { TextSceneTest::TearDown(); }
  // Clicks reach the controls through the cursor controller's press.
  static void StartCursor() {
    if (g_MouseCursor == nullptr) g_MouseCursor = new CMouseCursor;
  }
};

// Two choices of 400 x 60 rows; the second one jumps to where the script
// sets variable 0 to 2.
void ChoiceScene(ScenarioAssembler& a) {
  const int32_t row = a.File("row");
  const int32_t hover = a.File("rowhover");
  auto left = a.NewLabel();
  auto right = a.NewLabel();
  a.Cmd("SetChoiceLookWithHover", {row, hover, Imm(0xFFFFFF), Imm(0xFFFF00), Imm(0xFF0000)});
  a.Cmd("NewChoiceMenu");
  a.Cmd("AddChoice", {a.Text("Left"), At(left)});
  a.Cmd("AddChoiceWithBranchFlag", {a.Text("Right"), At(right), Imm(3)});
  a.Cmd("ShowChoices");
  a.Bind(left).Set(Var(1, 0), Imm(1)).TimedWait(Imm(100000)).End();
  a.Bind(right).Set(Var(1, 0), Imm(2)).TimedWait(Imm(100000)).End();
}

class ChoiceOnScreen : public ControlsOnScreen {
 protected:
  void SetUp() override {
    ControlsOnScreen::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("row.epa", 400, 60, kGrey);
    WriteImage("rowhover.epa", 400, 60, kYellow);
    WriteDef("row", "src = row.epa\r\n");
    WriteDef("rowhover", "src = rowhover.epa\r\n");
  }
};

TEST_F(ChoiceOnScreen, AClickOnARowDecidesItAndTheScriptGoesOnAtItsValue) {
  ScriptHarness h;
  ScenarioAssembler a;
  ChoiceScene(a);
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  StartCursor();
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitChoice);
  ASSERT_NE(g_ChoiceMenu, nullptr);
  ASSERT_EQ(g_ChoiceMenu->Count(), 2);
  // Rows stacked from y 206, 48 apart, centred; hit rectangles 9 pixels in.
  const Rect& r0 = g_ChoiceMenu->ChoiceRect(0);
  EXPECT_EQ(r0.left, 440);
  EXPECT_EQ(r0.top, 215);
  EXPECT_EQ(r0.right, 840);
  EXPECT_EQ(r0.bottom, 257);
  EXPECT_EQ(g_ChoiceMenu->ChoiceRect(1).top, 263);
  ASSERT_EQ(g_ChoiceMenu->Line(0)->glyphs.size(), 4u);
  EXPECT_EQ(g_ChoiceMenu->Line(0)->y, 206 + (60 - 28) / 2);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 220), kGrey));
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 300), kGrey));

  h.MoveTo(450, 300);  // over the second row only
  h.Step();
  EXPECT_EQ(g_ChoiceMenu->selection, 1);
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 300), kYellow));
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 220), kGrey));
  EXPECT_TRUE(testing_support::ScreenMatches("tests/ui/screen_digests.txt", "the second row under the pointer"));

  EXPECT_FALSE(IsBranchFlagSet(3));
  h.Click(450, 300);
  EXPECT_EQ(g_ChoiceMenu, nullptr);
  EXPECT_TRUE(IsBranchFlagSet(3));
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 2);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 300), 0xFF000000u))
      << std::hex << gltest::ReadPixel(450, 300) << " " << g_WaitState;  // the rows are gone
}

TEST_F(ChoiceOnScreen, TheKeysSelectAndReturnDecides) {
  ScriptHarness h;
  ScenarioAssembler a;
  ChoiceScene(a);
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitChoice);
  h.Enter();  // nothing selected: Return only selects the first row
  EXPECT_EQ(g_WaitState, kWaitChoice);
  ASSERT_NE(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_ChoiceMenu->selection, 0);
  h.Key(VK_UP);  // wraps to the last row
  h.Step();
  EXPECT_EQ(g_ChoiceMenu->selection, 1);
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 300), kYellow));
  h.Key(VK_DOWN);
  h.Step();
  EXPECT_EQ(g_ChoiceMenu->selection, 0);
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 220), kYellow));
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 300), kGrey));
  h.Enter();
  EXPECT_EQ(g_ChoiceMenu, nullptr);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_TRUE(IsBranchFlagSet(0));  // a choice without a flag marks bit 0
}

TEST_F(ChoiceOnScreen, ABranchTakenBeforeShowsTheChosenLook) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t row = a.File("row");
  const int32_t hover = a.File("rowhover");
  auto end = a.NewLabel();
  a.Cmd("SetChoiceLook", {row, Imm(0xFFFFFF), Imm(0xFFFF00), Imm(0xFF0000)});
  a.Cmd("SetChosenChoiceLook", {hover, Imm(0x808080), Imm(0xFFFF00), Imm(0xFF0000)});
  a.Cmd("NewChoiceMenu");
  a.Cmd("AddChoiceWithBranchFlag", {a.Text("A"), At(end), Imm(5)});
  a.Cmd("AddChoiceWithBranchFlag", {a.Text("B"), At(end), Imm(6)});
  a.Cmd("AddChoice", {a.Text("C"), At(end)});
  a.Cmd("ShowChoices");
  a.Bind(end).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  ASSERT_EQ(SetBranchFlag(5), 1);
  ASSERT_EQ(SetBranchFlag(0), 1);
  h.Run();
  ASSERT_NE(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_ChoiceMenu->StyleOf(0)->normalColour, 0x808080u);  // flag 5 set: the chosen look
  EXPECT_EQ(g_ChoiceMenu->StyleOf(1)->normalColour, 0xFFFFFFu);
  EXPECT_EQ(g_ChoiceMenu->StyleOf(2)->normalColour, 0xFFFFFFu);  // no flag: always the normal look
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 220), kYellow));
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 270), kGrey));
}

// A game that sets no already-chosen look: a branch taken before keeps the
// normal look, its box drawn and answering the pointer and the keys.
TEST_F(ChoiceOnScreen, ABranchTakenBeforeWithoutAChosenLookKeepsTheNormalLook) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t row = a.File("row");
  const int32_t hover = a.File("rowhover");
  auto first = a.NewLabel(), second = a.NewLabel();
  a.Cmd("SetChoiceLookWithHover", {row, hover, Imm(0xFFFFFF), Imm(0xFFFF00), Imm(0xFF0000)});
  a.Cmd("NewChoiceMenu");
  a.Cmd("AddChoiceWithBranchFlag", {a.Text("A"), At(first), Imm(5)});
  a.Cmd("AddChoiceWithBranchFlag", {a.Text("B"), At(second), Imm(6)});
  a.Cmd("ShowChoices");
  a.Bind(first).Set(Var(1, 0), Imm(1)).TimedWait(Imm(100000)).End();
  a.Bind(second).Set(Var(1, 0), Imm(2)).TimedWait(Imm(100000)).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  ASSERT_EQ(SetBranchFlag(5), 1);
  StartCursor();
  h.Run();
  ASSERT_NE(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_ChoiceMenu->StyleOf(0)->normalColour, 0xFFFFFFu);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 220), kGrey)) << std::hex << gltest::ReadPixel(450, 220);
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 270), kGrey));

  // The keys walk onto it and back; the pointer takes it and the click decides it.
  h.Enter();
  EXPECT_EQ(g_ChoiceMenu->selection, 0);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(450, 220), kYellow)) << std::hex << gltest::ReadPixel(450, 220);
  h.MoveTo(450, 300);
  h.Step();
  h.MoveTo(450, 230);
  h.Step();
  EXPECT_EQ(g_ChoiceMenu->selection, 0);
  h.Click(450, 230);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 1);
}

class ButtonOnScreen : public ControlsOnScreen {
 protected:
  void SetUp() override {
    ControlsOnScreen::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("b_idle.epa", 64, 32, kBlue);
    WriteImage("b_normal.epa", 64, 32, kGrey);
    WriteImage("b_hover.epa", 64, 32, kYellow);
    WriteImage("b_press.epa", 64, 32, kRed);
    AnmWriter w(2);
    w.Image(0, "b_normal.epa").Image(1, "b_hover.epa").Image(2, "b_press.epa");
    const std::vector<uint32_t> normal = {6, 0, 0, 0, 64, 32, 0, 0, 0};
    w.Stream(0, normal);                                 // appear
    w.Stream(1, normal);                                 // normal
    w.Stream(2, {6, 1, 0, 0, 64, 32, 0, 0, 0});          // hover
    w.Stream(3, normal);                                 // leave
    w.Stream(4, {6, 2, 0, 0, 64, 32, 0, 0, 5, 170, 0});  // pressed, held ten frames
    w.Stream(5, {0});
    game_.WriteFile("graph/button.anm", w.Build());
    WriteDef("button", "src = b_idle.epa\r\nxpos = 100\r\nypos = 100\r\nanime = button.anm\r\n");
  }
};

TEST_F(ButtonOnScreen, TheButtonsLookFollowsHoverAndPressAndItsIdIsWhereTheScriptGoesOn) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t button = a.File("button");
  auto pressed = a.NewLabel();
  a.Cmd("AddButton", {Imm(0), Imm(0), Imm(100), Imm(100), Imm(164), Imm(132), button, At(pressed)});
  a.Cmd("ShowButtonGroup", {Imm(0), Imm(2)});  // group 0, hidden after its decision
  a.Bind(pressed).Set(Var(1, 0), Imm(7)).TimedWait(Imm(100000)).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  StartCursor();
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  ASSERT_NE(g_ButtonGroups[0], nullptr);
  h.StepFrames(4);
  EXPECT_EQ(g_ButtonGroups[0]->Entry(0)->state, kButtonNormal);
  EXPECT_TRUE(Near(gltest::ReadPixel(132, 116), kGrey)) << std::hex << gltest::ReadPixel(132, 116);

  h.MoveTo(132, 116);
  h.StepFrames(3);
  EXPECT_EQ(g_ButtonGroups[0]->hover, 0);
  EXPECT_TRUE(Near(gltest::ReadPixel(132, 116), kYellow)) << std::hex << gltest::ReadPixel(132, 116);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/ui/screen_digests.txt", "the button under the pointer"));

  h.MoveTo(400, 400);
  h.StepFrames(3);
  EXPECT_TRUE(Near(gltest::ReadPixel(132, 116), kGrey));
  h.MoveTo(132, 116);
  h.StepFrames(3);

  h.Click(132, 116);
  EXPECT_EQ(g_WaitState, kWaitDecideAnimation);
  h.StepFrames(3);
  EXPECT_EQ(g_WaitState, kWaitDecideAnimation);  // the press look still plays
  EXPECT_TRUE(Near(gltest::ReadPixel(132, 116), kRed)) << std::hex << gltest::ReadPixel(132, 116);
  EXPECT_LT(h.StepUntilRunning(40), 40);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 7);
  ASSERT_NE(g_ButtonGroups[0], nullptr);
  EXPECT_EQ(g_ButtonGroups[0]->ActiveFlags(), 0);  // hidden as its show argument asked
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(132, 116), 0xFF000000u));
}

// A menu of buttons at the scenario's level, played by the keys alone: the
// first arrow lights the first button, the next one moves on, Return
// presses the lit one and the script goes on at its id.
TEST_F(ButtonOnScreen, ArrowKeysMoveAlongTheButtonsAndReturnPressesTheLitOne) {
  WriteDef("button2", "src = b_idle.epa\r\nxpos = 200\r\nypos = 100\r\nanime = button.anm\r\n");
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t first = a.File("button"), second = a.File("button2");
  auto one = a.NewLabel(), two = a.NewLabel();
  a.Cmd("AddButton", {Imm(0), Imm(0), Imm(100), Imm(100), Imm(164), Imm(132), first, At(one)});
  a.Cmd("AddButton", {Imm(0), Imm(1), Imm(200), Imm(100), Imm(264), Imm(132), second, At(two)});
  a.Cmd("ShowButtonGroup", {Imm(0), Imm(2)});
  a.Bind(one).Set(Var(1, 0), Imm(1)).TimedWait(Imm(100000)).End();
  a.Bind(two).Set(Var(1, 0), Imm(2)).TimedWait(Imm(100000)).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  StartCursor();
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  ASSERT_EQ(g_ChoiceMenu, nullptr);
  h.StepFrames(4);
  h.Key(VK_RIGHT);
  h.StepFrames(3);
  EXPECT_EQ(g_ButtonGroups[0]->hover, 0);
  EXPECT_TRUE(Near(gltest::ReadPixel(132, 116), kYellow)) << std::hex << gltest::ReadPixel(132, 116);
  h.Key(VK_DOWN);
  h.StepFrames(3);
  EXPECT_EQ(g_ButtonGroups[0]->hover, 1);
  EXPECT_TRUE(Near(gltest::ReadPixel(132, 116), kGrey)) << std::hex << gltest::ReadPixel(132, 116);
  EXPECT_TRUE(Near(gltest::ReadPixel(232, 116), kYellow)) << std::hex << gltest::ReadPixel(232, 116);
  h.Enter();
  EXPECT_EQ(g_WaitState, kWaitDecideAnimation);
  EXPECT_LT(h.StepUntilRunning(40), 40);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 2);
}

// A group hit through a mask picture: index 0 answers where the mask holds
// 0. A button replaced at that index, or one removed and added again, keeps
// the mask's area; the player can still press it.
TEST_F(ButtonOnScreen, AMaskButtonReplacedAtItsIndexStillAnswersThroughTheMask) {
  std::vector<uint8_t> mask(1280 * 720, 255);
  for (int y = 300; y < 400; ++y) {
    for (int x = 400; x < 500; ++x) mask[static_cast<size_t>(y) * 1280 + x] = 0;
  }
  game_.WriteFile("graph/mask.bmp", testing_support::BuildBmp8(mask, 1280, 720));
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t button = a.File("button");
  auto first = a.NewLabel(), second = a.NewLabel();
  a.Cmd("ResetButtonGroupWithMask", {Imm(0), a.File("mask.bmp")});
  a.Cmd("AddButtonWithoutRect", {Imm(0), Imm(0), button, At(first)});
  a.Cmd("AddButtonWithoutRect", {Imm(0), Imm(0), button, At(second)});  // replaces the first
  a.Cmd("ShowButtonGroup", {Imm(0), Imm(2)});
  a.Bind(first).Set(Var(1, 0), Imm(1)).TimedWait(Imm(100000)).End();
  a.Bind(second).Set(Var(1, 0), Imm(2)).TimedWait(Imm(100000)).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  StartCursor();
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  ASSERT_NE(g_ButtonGroups[0], nullptr);
  h.StepFrames(2);
  h.MoveTo(450, 350);
  h.Step();
  EXPECT_EQ(g_ButtonGroups[0]->hover, 0);
  h.Click(450, 350);
  EXPECT_EQ(g_WaitState, kWaitDecideAnimation);
  EXPECT_LT(h.StepUntilRunning(40), 40);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 2);
}

// A mask is named as any picture is, without its extension: the button
// answers through it. One the engine cannot use is named on stderr.
TEST_F(ButtonOnScreen, AMaskNamedWithoutItsExtensionIsFoundAndABadOneIsSaid) {
  std::vector<uint8_t> mask(1280 * 720, 255);
  for (int y = 300; y < 400; ++y) {
    for (int x = 400; x < 500; ++x) mask[static_cast<size_t>(y) * 1280 + x] = 0;
  }
  game_.WriteFile("graph/areas.bmp", testing_support::BuildBmp8(mask, 1280, 720));
  const std::vector<uint32_t> colour(1280 * 720, kGrey);
  game_.WriteFile("graph/colour.bmp", testing_support::BuildBmp(colour, 1280, 720, 24));
  ResetDataWarnings();
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t button = a.File("button");
  auto pressed = a.NewLabel();
  a.Cmd("ResetButtonGroupWithMask", {Imm(1), a.File("colour.bmp")});
  a.Cmd("ResetButtonGroupWithMask", {Imm(0), a.File("areas")});
  a.Cmd("AddButtonWithoutRect", {Imm(0), Imm(0), button, At(pressed)});
  a.Cmd("ShowButtonGroup", {Imm(0), Imm(2)});
  a.Bind(pressed).Set(Var(1, 0), Imm(3)).TimedWait(Imm(100000)).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  StartCursor();
  testing::internal::CaptureStderr();
  h.Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "kesto: mask \"colour.bmp\" cannot be used: a mask is an 8-bit EPA, BMP or TGA whose index bytes "
            "are its values\n");
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  ASSERT_NE(g_ButtonGroups[0], nullptr);
  h.StepFrames(2);
  h.MoveTo(450, 350);
  h.Step();
  EXPECT_EQ(g_ButtonGroups[0]->hover, 0);
  h.Click(450, 350);
  EXPECT_LT(h.StepUntilRunning(40), 40);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 3);
  ResetDataWarnings();
}

class ScrollBarOnScreen : public ControlsOnScreen {
 protected:
  void SetUp() override {
    ControlsOnScreen::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("bar.epa", 20, 220, 0xFF404040u);
    WriteImage("thumb.epa", 20, 20, 0xFFE0E0E0u);
    WriteDef("bar", "src = bar.epa\r\n");
    WriteDef("thumb", "src = thumb.epa\r\n");
  }
};

TEST_F(ScrollBarOnScreen, DraggingAndWheelingTheThumbChangeTheBarsVariable) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t bar = a.File("bar");
  const int32_t thumb = a.File("thumb");
  // Bar 2 at (1000, 100): track 0..220, thumb 20 x 20, 200 pixels for 0..100,
  // line 10, page 25, vertical, a variable bar that takes the wheel.
  a.Cmd("CreateScrollBarFull", {Imm(2),   Imm(bar),  Imm(thumb), Imm(1000), Imm(100), Imm(0),     Imm(0),   Imm(20),
                                Imm(220), Imm(1000), Imm(100),   Imm(0),    Imm(0),   Imm(20),    Imm(20),  Imm(200),
                                Imm(0),   Imm(100),  Imm(10),    Imm(25),   Imm(0),   Imm(0x101), Var(1, 5)});
  a.Cmd("ShowScrollBar", {Imm(2)});
  a.Cmd("IsScrollBarShown", {Imm(2)});
  a.TimedWait(Imm(100000));
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  ASSERT_NE(g_ScrollBars[2], nullptr);
  CScrollBar& b = *g_ScrollBars[2];
  EXPECT_EQ(g_ScriptRegister, 1);
  EXPECT_EQ(b.TakesKeys(), 1);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(1010, 110), 0xFFE0E0E0u))
      << std::hex << gltest::ReadPixel(1010, 110) << " " << g_WaitState;  // the thumb at the top
  EXPECT_TRUE(Near(gltest::ReadPixel(1010, 250), 0xFF404040u));

  h.Wheel(-120);  // towards the player: one line on
  EXPECT_EQ(g_VarBank1[5], 10);
  EXPECT_EQ(b.thumbY, 120);

  // A press on the thumb holds the pointer; the drag moves the value.
  HitRegion* region = FindRegionAt(1010, 125, 0);
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(region->HitTest(1010, 125, 0), kScrollThumbEntry);
  BeginRegionCapture(region, 1010, 125);
  h.MoveTo(1010, 225);  // 100 pixels: offset 120 of 200
  h.Step();
  EXPECT_EQ(g_VarBank1[5], 60);
  EXPECT_TRUE(Near(gltest::ReadPixel(1010, 230), 0xFFE0E0E0u));
  EXPECT_TRUE(Near(gltest::ReadPixel(1010, 110), 0xFF404040u));
  EXPECT_TRUE(testing_support::ScreenMatches("tests/ui/screen_digests.txt", "the thumb dragged"));
  h.MoveTo(1010, 700);  // past the end: exactly the range
  h.Step();
  EXPECT_EQ(g_VarBank1[5], 100);
  EXPECT_EQ(b.thumbY, 300);
  EndRegionCapture();
  EXPECT_EQ(b.dragging, 0);
  h.Wheel(-120);
  EXPECT_EQ(g_VarBank1[5], 100);
  h.Wheel(120);
  EXPECT_EQ(g_VarBank1[5], 90);
}

// A press on the track jumps the thumb under the pointer and sends the value.
// A bar whose thumb lies off the screen has nothing to show for the jump:
// the press sends nothing.
TEST_F(ScrollBarOnScreen, APressOnTheTrackSendsTheJumpedValueOnlyWhileTheThumbIsOnTheScreen) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t bar = a.File("bar");
  const int32_t thumb = a.File("thumb");
  // Bars 2 and 3 as above at x 1000 and 1100, variables 5 and 6; bar 3's
  // thumb runs beyond the screen's right edge, at x 1290.
  for (const int32_t n : {2, 3}) {
    const int32_t x = n == 2 ? 1000 : 1100;
    a.Cmd("CreateScrollBarFull", {Imm(n),   Imm(bar),   Imm(thumb),   Imm(x),   Imm(100),
                                  Imm(0),   Imm(0),     Imm(20),      Imm(220), Imm(n == 2 ? x : 1290),
                                  Imm(100), Imm(0),     Imm(0),       Imm(20),  Imm(20),
                                  Imm(200), Imm(0),     Imm(100),     Imm(10),  Imm(25),
                                  Imm(0),   Imm(0x101), Var(1, n + 3)});
    a.Cmd("ShowScrollBar", {Imm(n)});
  }
  // A click ends a timed wait: the scene waits again at once.
  auto wait = a.NewLabel();
  a.Bind(wait).TimedWait(Imm(100000)).Jump(wait);
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  ASSERT_NE(g_ScrollBars[3], nullptr);
  h.Step();

  h.MoveTo(1010, 260);  // the thumb centred there: offset 150 of 200
  h.Step();
  h.Click(1010, 260);
  h.StepFrames(2);
  EXPECT_EQ(g_VarBank1[5], 75);
  EXPECT_TRUE(Near(gltest::ReadPixel(1010, 255), 0xFFE0E0E0u));
  EXPECT_TRUE(Near(gltest::ReadPixel(1010, 110), 0xFF404040u));

  h.MoveTo(1110, 260);
  h.Step();
  h.Click(1110, 260);
  h.Step();
  EXPECT_EQ(g_VarBank1[6], 0);
}

}  // namespace
