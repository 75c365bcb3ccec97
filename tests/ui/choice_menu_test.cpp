// The choice menu's own rules, without pictures: its capacity, the keys, the
// hover and the decision.
#include "ui/choice_menu.h"

#include <gtest/gtest.h>

#include "core/window_messages.h"
#include "support/sound_request_recorder.h"
#include "ui/button_group.h"
#include "ui/hit_regions.h"
#include "ui/ui_hooks.h"
#include "ui/ui_state.h"

namespace {

class ChoiceMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUiState();
    RegisterUiHooks();
  }
  void TearDown() override { ResetUiState(); }
  static void Fill(CTextBrunch& m, int n) {
    for (int i = 0; i < n; ++i) m.AddChoiceDefault("x", 100 + i);
  }
};

// Keys and the wheel step only onto entries at rest or under the pointer,
// checked or not, and onto entries whose state is not set yet.
TEST(SelectableStates, EachStateOfAnEntry) {
  struct Case {
    int32_t state;
    bool selectable;
  };
  const Case cases[] = {
      {-2, false},
      {-1, true},
      {kButtonIdle, false},
      {kButtonNormal, true},
      {kButtonHover, true},
      {kButtonLeave, false},
      {kButtonPressed, false},
      {kButtonAppear, false},
      {kButtonCheck, false},
      {kButtonChecked, true},
      {kButtonCheckedHover, true},
      {kButtonCheckedLeave, false},
      {10, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSelectableState(c.state), c.selectable) << c.state;
}

TEST_F(ChoiceMenu, TheTwoHundredFiftyFifthChoiceIsRefused) {
  CTextBrunch m;
  for (int i = 0; i < kMaxChoices; ++i) ASSERT_EQ(m.AddChoiceDefault("x", i), i);
  EXPECT_EQ(m.AddChoiceDefault("x", 999), 0);
  EXPECT_EQ(m.Count(), kMaxChoices);
  m.ClearChoices();
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.AddChoiceDefault("x", 1), 0) << "cleared: no longer ready";
}

TEST_F(ChoiceMenu, KeysSelectWrapAndDecide) {
  CTextBrunch m;
  Fill(m, 3);
  m.ShowChoices();
  struct Step {
    uint32_t key;
    int32_t result;
    int32_t selection;
  };
  const Step steps[] = {
      {VK_RETURN, -1, 0},  // nothing selected: selects choice 0 only
      {VK_LEFT, -1, 2},   {VK_UP, -1, 1},     {VK_DOWN, -1, 2}, {VK_RIGHT, -1, 0},
      {'Q', -1, 0},       {VK_SPACE, 100, 0}, {VK_UP, -1, 2},   {VK_RETURN, 102, 2},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(m.OnKey(s.key), s.result) << s.key;
    EXPECT_EQ(m.selection, s.selection) << s.key;
  }
}

TEST_F(ChoiceMenu, AnEmptyOrHiddenMenuIgnoresKeys) {
  CTextBrunch empty;
  empty.ShowChoices();
  EXPECT_EQ(empty.OnKey(VK_LEFT), -1);
  EXPECT_EQ(empty.selection, -1);
  CTextBrunch hidden;
  Fill(hidden, 2);
  EXPECT_EQ(hidden.OnKey(VK_DOWN), -1);
  EXPECT_EQ(hidden.selection, -1);
}

TEST_F(ChoiceMenu, HoverAndDecisionFollowTheirIndexRules) {
  CTextBrunch m;
  Fill(m, 3);
  m.ShowChoices();
  EXPECT_EQ(m.DecideChoice(-2), -1);  // nothing selected
  m.SetHoverChoice(-2);
  EXPECT_EQ(m.selection, 0);
  m.SetHoverChoice(2);
  m.SetHoverChoice(-2);  // only when nothing is selected
  EXPECT_EQ(m.selection, 2);
  m.SetHoverChoice(7);  // no such choice
  EXPECT_EQ(m.selection, 2);
  EXPECT_EQ(m.HasSelection(), 1);
  m.SetHoverChoice(-1);
  EXPECT_EQ(m.HasSelection(), 0);
  EXPECT_EQ(m.DecideChoice(1), 101);  // another index is selected first
  EXPECT_EQ(m.selection, 1);
}

// The appear, hover and decide sounds of the look, each asked for once; a
// look without them asks for none.
TEST_F(ChoiceMenu, TheLooksSoundsAreAskedForOnlyWhenNamed) {
  struct Case {
    const char* what;
    const char* sound;
    int loads;
  };
  const Case cases[] = {{"no sounds", nullptr, 0}, {"empty names", "", 0}, {"one-letter names", "a", 3}};
  for (const Case& c : cases) {
    testing_support::SoundRequestRecorder requests;
    CTextBrunch m;
    ChoiceStyleDesc look;
    look.appearSound = look.hoverSound = look.decideSound = c.sound;
    m.SetChoiceStyles(look, ChoiceStyleDesc{});
    Fill(m, 2);
    m.ShowChoices();
    m.SetHoverChoice(1);
    EXPECT_EQ(m.DecideChoice(1), 101) << c.what;
    EXPECT_EQ(requests.Count("LoadSoundEffect"), c.loads) << c.what;
  }
}

TEST_F(ChoiceMenu, TheMenuRegionIsEnabledOnlyWhileShownAndGoesWithTheMenu) {
  auto* m = new CTextBrunch;
  ASSERT_NE(m->region, nullptr);
  EXPECT_EQ(m->region->kind, kOwnerChoiceMenu);
  EXPECT_EQ(m->region->priority, 15);
  EXPECT_EQ(m->region->disabled, 1);
  m->ShowChoices();
  EXPECT_EQ(m->region->disabled, 0);
  m->HideChoices();
  EXPECT_EQ(m->region->disabled, 1);
  m->ShowChoices();
  delete m;
  EXPECT_EQ(g_HitRegions, nullptr);
}

}  // namespace
