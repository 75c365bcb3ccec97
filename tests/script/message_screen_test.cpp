// A message line played by the script on the real device and read back from
// the screen: the speaker's name and the message where their windows are.
#include <gtest/gtest.h>

#include "graphics/object_properties.h"
#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"
#include "support/fake_glyph_source.h"
#include "support/layer_fixtures.h"
#include "support/renderer_fixture.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "vm/interpreter.h"

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

namespace {

class MessageOnScreen : public layertest::TextScene<rendertest::Renderer> {
 protected:
  static int Brightness(uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3;
  }
};

// A speaker without a name plate is named only in the hidden name window,
// as text for the history; the message shows in its window.
TEST_F(MessageOnScreen, ALineShowsItsSpeakerAndItsMessage) {
  ScriptHarness h;
  ScenarioAssembler a;
  // Name window at (100, 560), message window at (100, 600); fake glyphs
  // fill their cells one pixel in.
  a.Cmd("CreateTextWindow",
        {Imm(1), Imm(100), Imm(560), Imm(240), Imm(30), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("CreateTextWindow",
        {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("BindMessageSlot", {Imm(0), Imm(1), Imm(2)});
  a.Message(0, a.Text("AA"), a.Text("B C"), 1, 0x10000, Imm(0));
  a.End();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = 0;
  g_SettingsFlags = 0;
  h.Run();
  ASSERT_EQ(h.Step(), 1);  // one frame of the click wait drawn
  EXPECT_EQ(g_WaitState, kWaitClick);
  // The name is kept as text in its hidden window, with no glyphs.
  const CTextWindow* name = FindTextWindow(1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(IsTextWindowVisible(name), 0);
  EXPECT_EQ(name->text[0], 'A');
  EXPECT_EQ(name->text[1], 'A');
  EXPECT_EQ(name->glyphs[0], nullptr);
  EXPECT_EQ(GetTextWindowFlags(name), 0u);
  EXPECT_LT(Brightness(Pixel(106, 572)), 8);
  EXPECT_LT(Brightness(Pixel(118, 572)), 8);
  // The message's first and third characters.
  EXPECT_GT(Brightness(Pixel(106, 612)), 240);
  EXPECT_LT(Brightness(Pixel(118, 612)), 8);  // the space
  EXPECT_GT(Brightness(Pixel(130, 612)), 240);
  // Nothing between the windows or past the text.
  EXPECT_LT(Brightness(Pixel(106, 594)), 8);
  EXPECT_LT(Brightness(Pixel(160, 612)), 8);
  EXPECT_LT(Brightness(Pixel(640, 300)), 8);
}

}  // namespace

namespace {

// Name plates and faces come from graphic definitions in a game folder.
class MessageScene : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("plate.epa", 40, 20, 0xFF2040A0);
    WriteImage("face.epa", 32, 32, 0xFFA04020);
    WriteDef("plate", "src = plate.epa\r\n");
    WriteDef("face", "src = face.epa\r\n");
  }
  void TearDown() override { TextSceneTest::TearDown(); }
  static bool Shown(const GraphicObject* o) { return o && (o->current.bits & kStateBitGroupShown) != 0; }
};

TEST_F(MessageScene, ASpeakerBringsNamePlateAndFaceAndTheNextLineWithoutOneTakesThemAway) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t plate = a.File("plate");
  const int32_t face = a.File("face");
  a.Cmd("CreateTextWindow",
        {Imm(1), Imm(100), Imm(560), Imm(240), Imm(30), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("CreateTextWindow",
        {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
  a.Cmd("BindMessageSlot", {Imm(0), Imm(1), Imm(2)});
  a.Message(0, a.Text("Aki"), a.Text("Hello"), 1, 0, Imm(0));
  a.Halt();
  a.Message(0, 0, a.Text("Quiet"), 2, 0, Imm(0));
  a.Halt();
  ASSERT_TRUE(h.Install(a));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_TextSpeed = 0;
  g_SettingsFlags = 0;
  ASSERT_EQ(AddNamedRecord("Aki", plate, 0, face, 0), 1);
  g_MessageFlags |= 0x10;  // faces on
  h.Run();
  const GraphicObject* plateLayer = FindObjectById(0x7FFFFFFF);
  ASSERT_NE(plateLayer, nullptr);
  EXPECT_EQ(plateLayer->priority, kNamePlatePriority);
  EXPECT_TRUE(Shown(plateLayer));  // shown with the window
  const GraphicObject* faceLayer = FindObjectAtPriority(18, nullptr);
  ASSERT_NE(faceLayer, nullptr);
  EXPECT_TRUE(Shown(faceLayer));
  EXPECT_TRUE(IsFileSeen(face));
  // With a plate the name is kept as text for the history only.
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(1)), 0);
  ASSERT_NE(g_BacklogList->Newest(), nullptr);
  EXPECT_EQ(g_BacklogList->Newest()->nameWindowId, 1);

  g_WaitState = kWaitRun;
  g_ScriptIP += 4;  // past the halt
  h.Run();
  EXPECT_EQ(FindObjectById(0x7FFFFFFF), nullptr);
  EXPECT_EQ(FindObjectAtPriority(18, nullptr), nullptr);
  EXPECT_EQ(g_BacklogList->Newest()->nameWindowId, -1);
}

}  // namespace
