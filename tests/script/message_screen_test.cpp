// A message line played by the script on the real device and read back from
// the screen: the speaker's name and the message where their windows are.
#include <gtest/gtest.h>

#include "script/presentation_state.h"
#include "support/fake_glyph_source.h"
#include "support/renderer_fixture.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/text_windows.h"
#include "vm/interpreter.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

class MessageOnScreen : public rendertest::Renderer {
 protected:
  void SetUp() override {
    rendertest::Renderer::SetUp();
    if (HasFatalFailure()) return;
    fakeglyphs::Install();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  void TearDown() override {
    DestroyAllTextWindows();
    ShutdownTextSystem();
    fakeglyphs::Uninstall();
    ReleaseSystemData();
    rendertest::Renderer::TearDown();
  }
  static int Brightness(uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3;
  }
};

TEST_F(MessageOnScreen, ALineShowsItsSpeakerAndItsMessage) {
  ScriptHarness h;
  ScenarioAssembler a;
  // Name window at (100, 560), message window at (100, 600); fake glyphs
  // fill their cells one pixel in.
  a.Op(0x0300000B, {Imm(1), Imm(100), Imm(560), Imm(240), Imm(30), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Op(0x0300000B, {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Op(0x80000104, {Imm(0), Imm(1), Imm(2)});
  a.Message(0, a.Text("AA"), a.Text("B C"), 1, 0x10000, Imm(0));
  a.End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = 0;
  g_SettingsFlags = 0;
  h.Run();
  ASSERT_EQ(h.Step(), 1);  // one frame of the click wait drawn
  EXPECT_EQ(g_WaitState, kWaitClick);
  // The speaker's two characters, the message's first and third.
  EXPECT_GT(Brightness(Pixel(106, 572)), 240);
  EXPECT_GT(Brightness(Pixel(118, 572)), 240);
  EXPECT_GT(Brightness(Pixel(106, 612)), 240);
  EXPECT_LT(Brightness(Pixel(118, 612)), 8);  // the space
  EXPECT_GT(Brightness(Pixel(130, 612)), 240);
  // Nothing between the windows or past the text.
  EXPECT_LT(Brightness(Pixel(106, 594)), 8);
  EXPECT_LT(Brightness(Pixel(160, 572)), 8);
  EXPECT_LT(Brightness(Pixel(640, 300)), 8);
}

}  // namespace
