// A short scene on the real device: three lines are played, the wheel opens
// the history and its lines are read back from the screen in order, oldest
// at the top; a jump-back button then takes the scene back to the first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_io.h"
#include "effects/effects_state.h"
#include "effects/weather.h"
#include "graphics/frame_renderer.h"
#include "script/commands_history.h"
#include "script/commands_save.h"
#include "script/menu_context.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/renderer_fixture.h"
#include "support/result_digests.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "ui/history_screen.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

int32_t s_Captured = 0;
std::vector<int32_t> s_Buttons;

class HistoryScene : public layertest::TextScene<rendertest::Renderer> {
 protected:
  void TearDown() override {
    g_HistoryJumpHooks = {};
    g_BacklogButtonHooks = {};
    g_BacklogHooks = {};
    TextScene::TearDown();
  }
  static int Brightness(uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3;
  }
  // The number of lit glyph cells of the history line whose text starts at y.
  int LitGlyphs(int32_t y) {
    int n = 0;
    while (n < 8 && Brightness(Pixel(10 + 16 * n + 8, y + 16)) > 200) ++n;
    return n;
  }
};

TEST_F(HistoryScene, TheWheelOpensTheHistoryAndAButtonJumpsBack) {
  // The harness starts every folder from its reset, which puts the real
  // save-image hooks in place; the fakes go in after it.
  ScriptHarness h;
  // Each line's save image holds bank 1 word 0 and the line's id; the
  // restore puts them back as a load does.
  g_BacklogHooks.buildSaveImage = [](int32_t id) { s_Captured = id; };
  g_BacklogHooks.copySaveImage = [](std::vector<uint8_t>* out) {
    out->clear();
    ByteWriter w(out);
    w.I32(g_VarBank1[0]);
    w.I32(s_Captured);
    w.U32(0);
    return true;
  };
  g_HistoryJumpHooks.checkSaveImage = [](const std::vector<uint8_t>& image) { return image.size() == 12; };
  g_HistoryJumpHooks.restoreSaveImage = [](const std::vector<uint8_t>& image) {
    ByteReader r(image);
    int32_t bank = 0, id = 0;
    if (!r.I32(bank) || !r.I32(id)) return 0;
    g_VarBank1[0] = bank;
    g_ResumeMarkerId = id;
    ClearCallStack();
    return 1;
  };
  s_Buttons.clear();
  g_BacklogButtonHooks.add = [](CButton*, const BacklogButtonDesc&) {
    s_Buttons.push_back(static_cast<int32_t>(s_Buttons.size()));
    return s_Buttons.back();
  };

  ScenarioAssembler a;
  Label open = a.NewLabel(), jump = a.NewLabel();
  a.Cmd("CreateTextWindow",
        {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("BindMessageSlot", {Imm(0), Imm(-1), Imm(2)});
  a.Cmd("SetBacklogScreen", {Imm(0), Imm(0), Imm(50), Imm(-1)});  // a half-grey frame, no bar
  a.Cmd("AddBacklogButton", {Imm(0), Imm(0), Imm(0), Imm(0), Imm(2), 0, 0, At(jump)});
  a.BindHandler(8, open);  // the wheel turned forward
  for (int i = 1; i <= 3; ++i) {
    a.Set(Var(1, 0), Imm(i));
    a.Message(0, 0, a.Text(std::string(static_cast<size_t>(i), 'A')), i, 0x10000, Imm(0));
  }
  a.Halt();
  a.Bind(open).Cmd("EnterMenuContext").Return();
  a.Bind(jump).Cmd("JumpBackToEntry", {0}).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = 0;
  g_SettingsFlags = 0;
  h.Run();
  for (int i = 0; i < 3; ++i) {
    h.Step();
    h.Click();
    h.Step();
  }
  ASSERT_EQ(CountBacklogEntries(), 3);
  h.Step();
  EXPECT_LT(Brightness(Pixel(600, 400)), 8) << "no frame yet";

  ASSERT_EQ(h.Wheel(120), 0);
  h.Run();
  ASSERT_EQ(g_InMenuContext, 1);
  h.StepFrames(2);
  // Each line is 52 pixels high; the page starts at 65 with the oldest.
  EXPECT_EQ(LitGlyphs(65 + 10), 1);
  EXPECT_EQ(LitGlyphs(65 + 52 + 10), 2);
  EXPECT_EQ(LitGlyphs(65 + 104 + 10), 3);
  EXPECT_EQ(LitGlyphs(65 + 156 + 10), 0);
  const int frame = Brightness(Pixel(600, 400));
  EXPECT_GT(frame, 20);
  EXPECT_LT(frame, 140);
  EXPECT_TRUE(ScreenMatches("tests/script/screen_digests.txt", "the history of three lines"));

  // The oldest line's button (built last: the page is built from the newest).
  ASSERT_EQ(s_Buttons.size(), 3u);
  ASSERT_EQ(SelectBacklogButton(2), 1);
  EXPECT_EQ(GetSelectedBacklogEntry(), 3);
  ASSERT_EQ(CallScriptHandler(GetSelectedBacklogData()), 0);
  h.Run();
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_BacklogList->count, 1) << "the first line again, and nothing after it";
  h.StepFrames(2);
  EXPECT_LT(Brightness(Pixel(600, 400)), 8) << "the frame went with the screen";
  EXPECT_EQ(LitGlyphs(65 + 10), 0);
  // The first line is shown again in its window.
  EXPECT_GT(Brightness(Pixel(106, 612)), 240);
  EXPECT_LT(Brightness(Pixel(118, 612)), 8);
  EXPECT_TRUE(ScreenMatches("tests/script/screen_digests.txt", "back at the first line"));
}

// A game folder with a night sky, the snow's flake and a jump-back button.
class HistoryWeather : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("night.epa", 1280, 720, 0xFF102040);
    WriteDef("night", "src = night.epa\r\ntype = background\r\n");
    WriteImage("snow.epa", 32, 32, 0xFFFFFFFF);
    WriteImage("jump.epa", 100, 40, 0xFF40C040);
  }
  void TearDown() override {
    ResetEffectsState();
    TextSceneTest::TearDown();
  }
  // White pixels in the sky above the message window.
  static int SnowPixels() {
    RenderFrame(0, 1, 1);
    int white = 0;
    for (uint32_t p : gltest::ReadBack(0, 0, 1280, 500)) {
      if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) > 0xC0) ++white;
    }
    return white;
  }
};

// The first line is said in the snow, which stops before the second. The
// history's button of the first line takes the scene back to it: the snow
// falls there again, as it did when the line was first shown.
TEST_F(HistoryWeather, AJumpBackIntoASnowyLineBringsTheSnowBack) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label open = a.NewLabel(), jump = a.NewLabel();
  a.Cmd("CreateMouseCursor");  // the pointer's controller: buttons take clicks
  a.Cmd("CreateTextWindow",
        {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("BindMessageSlot", {Imm(0), Imm(-1), Imm(2)});
  a.Cmd("SetBacklogScreen", {Imm(0), Imm(0), Imm(50), Imm(-1)});
  a.Cmd("AddBacklogButton", {Imm(1160), Imm(0), Imm(100), Imm(40), Imm(2), a.File("jump"), 0, At(jump)});
  a.BindHandler(8, open);  // the wheel turned forward
  a.Cmd("CreateLayer", {Imm(1), a.File("night"), Imm(3)});
  a.Cmd("StartSceneEffect", {Imm(3), Imm(8), Imm(0), Imm(0)});  // 256 flakes at the fast speed
  a.Message(0, 0, a.Text("A"), 1, 0x10000, Imm(0));
  a.Cmd("StopSceneEffects");  // the snow stops
  a.Message(0, 0, a.Text("BB"), 2, 0x10000, Imm(0));
  a.Halt();
  a.Bind(open).Cmd("EnterMenuContext").Return();
  a.Bind(jump).Cmd("JumpBackToEntry", {0}).End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = 0;
  SetGroupMotionOn(true);
  h.Run();
  h.StepFrames(90);
  EXPECT_GT(SnowPixels(), 50) << "the first line in the snow";
  h.Click();
  h.StepUntilRunning(10);
  h.Run();
  h.StepFrames(90);
  ASSERT_EQ(CountBacklogEntries(), 1);
  EXPECT_EQ(SnowPixels(), 0) << "the second line without it";

  ASSERT_EQ(h.Wheel(120), 0);
  h.Run();
  ASSERT_EQ(g_InMenuContext, 1);
  h.StepFrames(2);
  // The first line's button, at the right of its line at the top of the page.
  h.MoveTo(1200, 85);
  h.Step();
  h.Click(1200, 85);
  h.StepUntilRunning(10);
  ASSERT_EQ(g_InMenuContext, 0) << "the button took the scene back";
  EXPECT_EQ(CountBacklogEntries(), 0);
  EXPECT_EQ(g_Snow.running, 1);
  h.StepFrames(90);
  EXPECT_GT(SnowPixels(), 50) << "the first line in the snow again";
}

}  // namespace
