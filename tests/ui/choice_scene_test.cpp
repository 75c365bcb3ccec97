// A scene written as scenario source, as a game's author writes it: she asks
// which way to go home, and the answer decides the picture that follows.
// Played on the frame harness with the real device, once chosen by the
// pointer and once by the keys.
#include <gtest/gtest.h>

#include <string>

#include "core/window_messages.h"
#include "gamedata/scenario_source.h"
#include "graphics/object_properties.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/text_windows.h"
#include "ui/choice_menu.h"
#include "ui/mouse_cursor.h"
#include "vm/interpreter.h"

namespace {

constexpr char kScene[] = R"(
; She asks which way to go home; the answer changes what follows.
choice:
  SetChoiceLookWithHover <choice> <choice_hover> $0xFFFFFF $0xFFFF00 $0xFF8080
  NewChoiceMenu
  AddChoice "By the river" @river
  AddChoiceWithBranchFlag "Through the town" @town 1
  ShowChoices
river:
  CreateLayer 4 <river> 3
  ClickWait 0
  Jump @after
town:
  CreateLayer 4 <town> 3
  ClickWait 0
after:
  End
)";

constexpr uint32_t kRiver = 0xFF2060C0u;
constexpr uint32_t kTown = 0xFFC08020u;

class ChoiceScene : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("choice.epa", 480, 40, 0xFF303060u);
    WriteImage("choice_hover.epa", 480, 40, 0xFF6060C0u);
    WriteImage("river.epa", 1280, 720, kRiver);
    WriteImage("town.epa", 1280, 720, kTown);
    for (const char* name : {"choice", "choice_hover", "river", "town"}) {
      WriteDef(name, std::string("src = ") + name + ".epa\r\n");
    }
    gamedata::SourceErrors errors;
    ASSERT_TRUE(gamedata::AssembleScenarioSource("scenario.txt", kScene, &files_, &errors))
        << (errors.empty() ? "" : errors[0].message);
  }
  void TearDown() override { TextSceneTest::TearDown(); }
  // Plays up to the choice.
  void Start(testing_support::ScriptHarness& h) {
    ASSERT_TRUE(h.Install(files_));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    if (g_MouseCursor == nullptr) g_MouseCursor = new CMouseCursor;
    h.Run();
    ASSERT_EQ(g_WaitState, kWaitChoice);
    h.Step();
  }
  testing_support::ScenarioFiles files_;
};

bool Near(uint32_t a, uint32_t b) { return gltest::NearColour(a, b, 3, false); }

TEST_F(ChoiceScene, ClickingTheSecondAnswerLeadsThroughTheTown) {
  testing_support::ScriptHarness h;
  Start(h);
  // Rows of 480 x 40 centred from y 206, 48 apart.
  EXPECT_TRUE(Near(gltest::ReadPixel(410, 230), 0xFF303060u));
  EXPECT_TRUE(Near(gltest::ReadPixel(410, 278), 0xFF303060u));
  h.MoveTo(410, 270);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(410, 278), 0xFF6060C0u));
  h.Click(410, 270);
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitClick);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(410, 270), kTown));
  EXPECT_TRUE(IsBranchFlagSet(1));
}

TEST_F(ChoiceScene, ReturnOnTheFirstAnswerLeadsAlongTheRiver) {
  testing_support::ScriptHarness h;
  Start(h);
  h.Key(VK_DOWN);  // the first key selects the first answer
  h.Step();
  ASSERT_NE(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_ChoiceMenu->selection, 0);
  EXPECT_TRUE(Near(gltest::ReadPixel(410, 230), 0xFF6060C0u));
  h.Enter();
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitClick);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(410, 270), kRiver));
  EXPECT_FALSE(IsBranchFlagSet(1));
}

}  // namespace
