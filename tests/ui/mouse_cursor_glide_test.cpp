// The pointer glides where the scenario's controls ask, frame by frame on
// the manual clock: to the first row when choices are offered (which also
// keeps it in sight until they go), and to a button on the button command.
#include <gtest/gtest.h>

#include <string>

#include "platform/window.h"
#include "support/fake_glyph_source.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/mouse_cursor.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::At;
using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

class PointerGlide : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    platform::UseManualPointer(true);
    platform::SetManualPointer(100, 600);
    WriteImage("row.epa", 400, 60, 0xFF808080u);
    WriteDef("row", "src = row.epa\r\n");
    WriteImage("button.epa", 64, 32, 0xFF0000C0u);
    WriteDef("button", "src = button.epa\r\nxpos = 900\r\nypos = 500\r\n");
  }
  void TearDown() override {
    platform::UseManualPointer(false);
    TextSceneTest::TearDown();
  }
  static void Pointer(int32_t* x, int32_t* y) { ASSERT_TRUE(platform::GetPointerPosition(0, x, y)); }
  // Steps frames while the glide runs; the frames it took.
  static int FramesOfGlide(ScriptHarness& h) {
    int frames = 0;
    while (g_MouseCursor->glideActive && frames < 100) {
      h.Step();
      ++frames;
    }
    return frames;
  }
};

TEST_F(PointerGlide, ChoicesAndTheButtonCommandGlideThePointerOverFrames) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t row = a.File("row");
  const int32_t button = a.File("button");
  auto first = a.NewLabel();
  a.Cmd("CreateMouseCursor");                // the cursor controller
  a.Cmd("SetCursorGlideSpeed", {Imm(100)});  // 50 steps, the first at two thirds
  a.Cmd("SetChoiceLook", {row, Imm(0xFFFFFF), Imm(0xFFFF00), Imm(0xFF0000)});
  a.Cmd("NewChoiceMenu");
  a.Cmd("AddChoice", {a.Text("One"), At(first)});
  a.Cmd("AddChoice", {a.Text("Two"), At(first)});
  a.Cmd("ShowChoices");
  a.Bind(first).Set(Var(1, 0), Imm(1));
  a.Cmd("AddButton", {Imm(1), Imm(0), Imm(900), Imm(500), Imm(964), Imm(532), button, 0});
  a.Cmd("GlideCursorToButton", {Imm(1), Imm(0)});
  a.TimedWait(Imm(100000));
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitChoice);
  ASSERT_NE(g_MouseCursor, nullptr);
  ASSERT_NE(g_ChoiceMenu, nullptr);

  // Row 0 is 400 wide at x 440, its hit rectangle y 215 to 257.
  const Rect& r0 = g_ChoiceMenu->ChoiceRect(0);
  const int32_t cx = (r0.left + r0.right) / 2, cy = (r0.top + r0.bottom) / 2;
  EXPECT_TRUE(g_MouseCursor->forceVisible);
  EXPECT_TRUE(g_MouseCursor->glideActive);
  int32_t x = 0, y = 0;
  Pointer(&x, &y);
  EXPECT_EQ(x, 100) << "nothing moves before a frame";
  h.Step();
  Pointer(&x, &y);
  // The first step lands about three quarters of the way, on the line.
  EXPECT_GT(x, 100 + (cx - 100) * 70 / 100);
  EXPECT_LT(x, cx);
  EXPECT_LT(y, 600 - (600 - cy) * 70 / 100);
  EXPECT_GT(y, cy);
  EXPECT_EQ(FramesOfGlide(h), 16) << "17 steps in all";
  Pointer(&x, &y);
  EXPECT_EQ(x, cx);
  EXPECT_EQ(y, cy);

  // The player takes the first row; the pointer may hide again.
  h.MoveTo(cx, cy);
  h.Step();
  ASSERT_EQ(g_ChoiceMenu->selection, 0);
  h.Click(cx, cy);
  EXPECT_EQ(g_ChoiceMenu, nullptr);
  EXPECT_FALSE(g_MouseCursor->forceVisible);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 1);

  // The button command: to the centre of the button's hit rectangle.
  ASSERT_NE(g_ButtonGroups[1], nullptr);
  EXPECT_TRUE(g_MouseCursor->glideActive);
  EXPECT_EQ(FramesOfGlide(h), 17);
  Pointer(&x, &y);
  EXPECT_EQ(x, 932);
  EXPECT_EQ(y, 516);
}

TEST_F(PointerGlide, WithoutAControllerOrAButtonNothingGlides) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t button = a.File("button");
  a.Cmd("AddButton", {Imm(1), Imm(0), Imm(900), Imm(500), Imm(964), Imm(532), button, 0});
  a.Cmd("GlideCursorToButton", {Imm(1), Imm(0)});  // no controller yet
  a.Cmd("CreateMouseCursor");
  a.Cmd("SetCursorGlideSpeed", {Imm(100)});
  a.Cmd("GlideCursorToButton", {Imm(1), Imm(7)});   // no such button
  a.Cmd("GlideCursorToButton", {Imm(40), Imm(0)});  // no such group
  a.Cmd("GlideCursorToButton", {Imm(1), Imm(-1)});
  a.TimedWait(Imm(100000));
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  ASSERT_NE(g_MouseCursor, nullptr);
  EXPECT_FALSE(g_MouseCursor->glideActive);
  h.StepFrames(3);
  int32_t x = 0, y = 0;
  Pointer(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 600);
}

}  // namespace
