// The history screen of a played scene on the frame harness with the real
// device: each line gets its button in the menu context's group, the buttons
// follow the page as it scrolls, a hovered button recolours its line's text,
// and the bound scroll bar scrolls the page by wheel, drag and its arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/window_messages.h"
#include "script/input_handlers.h"
#include "script/menu_context.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/glyph_sprites.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/history_screen.h"
#include "ui/hit_regions.h"
#include "ui/mouse_cursor.h"
#include "ui/scroll_bar.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::At;
using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

constexpr int kLines = 5;
constexpr int32_t kLineHeight = 200;  // fixed-height mode
constexpr int32_t kRange = kLines * kLineHeight + 130 - 720;
constexpr int32_t kButtonX = 1100, kButtonDy = 4, kButtonW = 100, kButtonH = 20;
constexpr int32_t kBar = 3;
constexpr int32_t kLineStep = 100;
// The thumb at value 0: the bottom of a 200-pixel track that grows upward.
constexpr int32_t kThumbX = 1240, kThumbY = 300;
// An arrow under the track that steps the bar one line on.
constexpr int32_t kArrowY = 330;
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr uint32_t kHoverColour = 0x80FFFF;

using Tops = std::vector<std::pair<int32_t, int32_t>>;

class HistoryPageButtons : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("hbutton.epa", kButtonW, kButtonH, 0xFF404040u);
    // The definition places the picture elsewhere: on a line it stands on
    // its button all the same.
    WriteDef("hbutton", "src = hbutton.epa\r\nxpos = 37\r\nypos = 11\r\n");
    WriteImage("hbar.epa", 20, 220, 0xFF303030u);
    WriteImage("hthumb.epa", 20, 20, 0xFFE0E0E0u);
    WriteDef("hbar", "src = hbar.epa\r\n");
    WriteDef("hthumb", "src = hthumb.epa\r\n");
    WriteImage("harrow.epa", 20, 20, 0xFF00C000u);
    WriteDef("harrow", "src = harrow.epa\r\n");
  }
  void TearDown() override { TextSceneTest::TearDown(); }

  // Five lines in a fixed-height history with one button definition (voice
  // and jump, so its label is the line's text); the wheel opens the history.
  void Play(ScriptHarness& h) {
    ScenarioAssembler a;
    const int32_t button = a.File("hbutton");
    const int32_t bar = a.File("hbar");
    const int32_t thumb = a.File("hthumb");
    const int32_t arrow = a.File("harrow");
    auto open = a.NewLabel(), pressed = a.NewLabel();
    a.Cmd("CreateTextWindow",
          {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    a.Cmd("BindMessageSlot", {Imm(0), Imm(-1), Imm(2)});
    a.Cmd("SetBacklogScreen", {Imm(kFixedHeightMode), Imm(0), Imm(0), Imm(kBar)});
    a.Cmd("SetBacklogEntryLayout", {Imm(0), Imm(kLineHeight), Imm(0), Imm(0), Imm(0), Imm(0)});
    a.Cmd("AddBacklogButton", {Imm(kButtonX), Imm(kButtonDy), Imm(kButtonW), Imm(kButtonH),
                               Imm(kBacklogVoiceAbility | kBacklogJumpAbility), button, button, At(pressed)});
    // A vertical bar whose value grows upward, as the page goes back in time.
    a.Cmd("CreateScrollBarFull",
          {Imm(kBar), Imm(bar),     Imm(thumb),     Imm(kThumbX), Imm(100), Imm(0),     Imm(0),  Imm(20),
           Imm(220),  Imm(kThumbX), Imm(kThumbY),   Imm(0),       Imm(0),   Imm(20),    Imm(20), Imm(200),
           Imm(0),    Imm(100),     Imm(kLineStep), Imm(400),     Imm(2),   Imm(0x100), Imm(0)});
    a.Cmd("AddScrollBarEntryAt", {Imm(kBar), Imm(arrow), Imm(kThumbX), Imm(kArrowY), Imm(kThumbX), Imm(kArrowY),
                                  Imm(kThumbX + 20), Imm(kArrowY + 20), Imm(1)});
    a.BindHandler(8, open);  // the wheel turned forward
    for (int i = 1; i <= kLines; ++i) {
      a.Message(0, 0, a.Text(std::string(static_cast<size_t>(i), 'A')), i, 0x10000, Imm(0));
    }
    a.Halt();
    a.Bind(open).Cmd("EnterMenuContext").Return();
    a.Bind(pressed).Set(Var(1, 9), Imm(1)).Return();
    ASSERT_TRUE(h.Install(a));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
    if (g_MouseCursor == nullptr) g_MouseCursor = new CMouseCursor;
    h.Run();
    for (int i = 0; i < kLines; ++i) {
      h.Step();
      h.Click();
      h.Step();
    }
    ASSERT_EQ(CountBacklogEntries(), kLines);
    ASSERT_EQ(h.Wheel(120), 0);
    h.Run();
    ASSERT_EQ(g_InMenuContext, 1);
    ASSERT_NE(g_MenuButtons, nullptr);
    ASSERT_EQ(g_BacklogScrollBar, g_ScrollBars[kBar]);
    h.Step();
  }

  // The top of each line in use by its entry (1 the newest).
  static Tops LineTops() {
    Tops out;
    for (const BacklogLine& l : g_BacklogLines) {
      if (l.inUse) out.push_back({l.sequence, static_cast<int32_t>(l.y)});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The top of each line's button in the group, by the line's entry.
  static Tops ButtonTops() {
    Tops out;
    for (const BacklogLine& l : g_BacklogLines) {
      if (!l.inUse || l.buttonCount != 1) continue;
      const ButtonEntry* e = g_MenuButtons->Entry(l.buttonIds[0]);
      if (e != nullptr) out.push_back({l.sequence, e->rect.top});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static int ButtonCount() {
    int n = 0;
    for (int32_t i = 0; i < kMaxButtons; ++i) n += g_MenuButtons->Entry(i) != nullptr ? 1 : 0;
    return n;
  }
  // Line tops moved down to their buttons.
  static Tops Below(const Tops& tops) {
    Tops out = tops;
    for (auto& t : out) t.second += kButtonDy;
    return out;
  }
  static const BacklogLine* LineOf(int32_t sequence) {
    for (const BacklogLine& l : g_BacklogLines) {
      if (l.inUse && l.sequence == sequence) return &l;
    }
    return nullptr;
  }
  // The text colour of the line's first glyph.
  static uint32_t GlyphColour(int32_t sequence) {
    const BacklogLine* l = LineOf(sequence);
    if (l == nullptr || l->box == nullptr || l->box->glyphs.empty()) return 0xDEAD;
    uint32_t c[4] = {};
    GetTextSpriteColors(l->box->glyphs[0], c);
    return c[0] & 0xFFFFFF;
  }
  // The red of the first glyph of the line on the screen.
  static int GlyphRed(int32_t sequence) {
    const BacklogLine* l = LineOf(sequence);
    if (l == nullptr) return -1;
    return static_cast<int>((gltest::ReadPixel(18, static_cast<int>(l->y) + 10 + 16) >> 16) & 0xFF);
  }
};

TEST_F(HistoryPageButtons, EachLineHasAButtonThatFollowsThePageAndLightsItsText) {
  ScriptHarness h;
  ASSERT_NO_FATAL_FAILURE(Play(h));
  // The newest line at the bottom; the page stops with a line reaching 65.
  const Tops page0 = {{1, 455}, {2, 255}, {3, 55}};
  ASSERT_EQ(LineTops(), page0);
  EXPECT_EQ(ButtonCount(), 3) << "one button for each line shown";
  EXPECT_EQ(ButtonTops(), Below(page0));
  const BacklogLine* newest = LineOf(1);
  ASSERT_NE(newest, nullptr);
  const ButtonEntry* e = g_MenuButtons->Entry(newest->buttonIds[0]);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, kBacklogEntryButtonId);
  EXPECT_EQ(e->rect.left, kButtonX);
  EXPECT_EQ(e->rect.right, kButtonX + kButtonW);
  EXPECT_EQ(e->rect.bottom - e->rect.top, kButtonH);
  EXPECT_EQ(g_MenuButtons->IsActive(), 1) << "the page shows its group";
  EXPECT_NE(e->layer->current.bits & kStateBitGroupShown, 0u);

  // The pointer over the newest line's button lights that line's text only.
  EXPECT_EQ(GlyphColour(1), kTextColour);
  EXPECT_GT(GlyphRed(1), 240);
  h.MoveTo(kButtonX + 50, 455 + kButtonDy + 10);
  h.Step();
  EXPECT_EQ(g_MenuButtons->hover, newest->buttonIds[0]);
  EXPECT_EQ(GlyphColour(1), kHoverColour);
  EXPECT_EQ(GlyphColour(2), kTextColour);
  EXPECT_NEAR(GlyphRed(1), 0x80, 8);
  EXPECT_GT(GlyphRed(2), 240);
  h.MoveTo(600, 700);  // off every button: the text goes back
  h.Step();
  EXPECT_EQ(g_MenuButtons->hover, -1);
  EXPECT_EQ(GlyphColour(1), kTextColour);
  EXPECT_GT(GlyphRed(1), 240);

  // One notch back in time: every line and its button 100 pixels down, and
  // the line that comes in at the top brings a button of its own.
  h.Wheel(120);
  EXPECT_EQ(g_ScrollBars[kBar]->value, kLineStep);
  const Tops page1 = {{1, 555}, {2, 355}, {3, 155}, {4, -45}};
  EXPECT_EQ(LineTops(), page1);
  EXPECT_EQ(ButtonTops(), Below(page1));
  EXPECT_EQ(ButtonCount(), 4);
  EXPECT_EQ(LineOf(1)->box, newest->box) << "a line still shown only moves";
  const ButtonEntry* added = g_MenuButtons->Entry(LineOf(4)->buttonIds[0]);
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added->layer->current.bits & kStateBitGroupShown, 0u) << "a button added to the shown page shows";
  EXPECT_EQ(added->rect.top, -45 + kButtonDy);
  // Each picture stands on its button, the moved ones and the new one alike.
  for (int32_t sequence = 1; sequence <= 4; ++sequence) {
    const ButtonEntry* e = g_MenuButtons->Entry(LineOf(sequence)->buttonIds[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->layer->current.x, static_cast<float>(e->rect.left)) << sequence;
    EXPECT_EQ(e->layer->current.y, static_cast<float>(e->rect.top)) << sequence;
  }
  // The moved button answers where it now is.
  h.MoveTo(kButtonX + 50, 555 + kButtonDy + 10);
  h.Step();
  EXPECT_EQ(g_MenuButtons->hover, LineOf(1)->buttonIds[0]);
  EXPECT_EQ(GlyphColour(1), kHoverColour);
}

TEST_F(HistoryPageButtons, TheBoundBarScrollsThePageToBothEndsByWheelAndDrag) {
  ScriptHarness h;
  ASSERT_NO_FATAL_FAILURE(Play(h));
  CScrollBar& bar = *g_ScrollBars[kBar];
  EXPECT_EQ(bar.range, kRange);
  EXPECT_EQ(bar.value, 0);
  const Tops newest = {{1, 455}, {2, 255}, {3, 55}};
  const Tops oldest = {{3, 465}, {4, 265}, {5, 65}};
  ASSERT_EQ(LineTops(), newest);

  // The wheel forward goes back in time until the oldest line is at the top.
  for (int i = 0; i < 10 && bar.value < kRange; ++i) h.Wheel(120);
  EXPECT_EQ(bar.value, kRange);
  EXPECT_EQ(LineTops(), oldest);
  EXPECT_EQ(ButtonTops(), Below(oldest));
  h.Wheel(120);  // past the end nothing moves
  EXPECT_EQ(LineTops(), oldest);
  for (int i = 0; i < 10 && bar.value > 0; ++i) h.Wheel(-120);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(LineTops(), newest);
  EXPECT_EQ(ButtonTops(), Below(newest));
  EXPECT_EQ(g_InMenuContext, 1) << "the wheel back stopped at the newest line";

  // A press on the thumb holds it; dragging it to the top of the track
  // shows the oldest lines, back to the bottom the newest.
  h.Step();
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(kThumbX + 10, kThumbY + 10), 0xFFE0E0E0u, 3, false));
  h.MoveTo(kThumbX + 10, kThumbY + 10);
  h.Step();
  ASSERT_EQ(bar.focusEntry, kScrollThumbEntry);
  OnLeftButtonDown(MakeLParam(kThumbX + 10, kThumbY + 10));
  ASSERT_EQ(g_MouseCursor->leftState, 2) << "the thumb is held";
  h.MoveTo(kThumbX + 10, kThumbY + 10 - 100);  // half the track
  h.Step();
  EXPECT_EQ(bar.value, kRange / 2);
  EXPECT_EQ(LineTops(), (Tops{{2, 460}, {3, 260}, {4, 60}}));
  h.MoveTo(kThumbX + 10, 0);
  h.Step();
  EXPECT_EQ(bar.value, kRange);
  EXPECT_EQ(LineTops(), oldest);
  EXPECT_EQ(ButtonTops(), Below(oldest));
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(kThumbX + 10, kThumbY - 200 + 10), 0xFFE0E0E0u, 3, false));
  h.MoveTo(kThumbX + 10, 719);
  h.Step();
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(LineTops(), newest);
  OnLeftButtonUp(0, MakeLParam(kThumbX + 10, 719));
  EXPECT_EQ(bar.dragging, 0);
  EXPECT_EQ(g_InMenuContext, 1);
}

// A click on the bar's arrow moves the page as the wheel does.
TEST_F(HistoryPageButtons, TheBarsArrowStepsThePageOneLine) {
  ScriptHarness h;
  ASSERT_NO_FATAL_FAILURE(Play(h));
  CScrollBar& bar = *g_ScrollBars[kBar];
  ASSERT_EQ(LineTops(), (Tops{{1, 455}, {2, 255}, {3, 55}}));
  h.MoveTo(kThumbX + 10, kArrowY + 10);
  h.Step();
  ASSERT_EQ(bar.focusEntry, 0);
  h.Click(kThumbX + 10, kArrowY + 10);
  EXPECT_EQ(bar.value, kLineStep);
  const Tops page1 = {{1, 555}, {2, 355}, {3, 155}, {4, -45}};
  EXPECT_EQ(LineTops(), page1);
  EXPECT_EQ(ButtonTops(), Below(page1));
  h.Step();
  EXPECT_GT(GlyphRed(1), 240) << "the newest line is drawn where it went";
  EXPECT_LT((gltest::ReadPixel(18, 455 + 10 + 16) >> 16) & 0xFF, 16u) << "and not where it was";
  EXPECT_EQ(g_InMenuContext, 1);
}

// A page moved under a still pointer: the click decides the line now under
// it, whichever way the page moved. A wrong line would be jumped back to, and
// the newer history with it deleted.
TEST_F(HistoryPageButtons, AfterAScrollAClickDecidesTheLineNowUnderThePointer) {
  ScriptHarness h;
  ASSERT_NO_FATAL_FAILURE(Play(h));
  ASSERT_EQ(LineTops(), (Tops{{1, 455}, {2, 255}, {3, 55}}));
  const int32_t x = kButtonX + 50, y = 455 + kButtonDy + 10;
  h.MoveTo(x, y);
  h.Step();
  ASSERT_EQ(g_MenuButtons->hover, LineOf(1)->buttonIds[0]);

  // Two line steps by the arrow key: the second line comes under the pointer.
  for (int i = 0; i < 2; ++i) {
    h.Key(VK_UP);
    h.Step();
  }
  ASSERT_EQ(g_ScrollBars[kBar]->value, 2 * kLineStep);
  ASSERT_EQ(LineOf(2)->y, 455.0f);
  EXPECT_EQ(g_MenuButtons->hover, LineOf(2)->buttonIds[0]);
  EXPECT_EQ(GlyphColour(2), kHoverColour);

  // One notch of the wheel back: the page moves a line down, the pointer
  // now lies between two buttons.
  h.Wheel(-120);
  ASSERT_EQ(g_ScrollBars[kBar]->value, kLineStep);
  EXPECT_EQ(g_MenuButtons->hover, -1);
  // And forward again: the second line's button takes the hover back.
  h.Wheel(120);
  EXPECT_EQ(g_MenuButtons->hover, LineOf(2)->buttonIds[0]);

  h.Click(x, y);
  h.Run();
  EXPECT_EQ(g_VarBank1[9], 1) << "the line's label ran";
  EXPECT_EQ(GetSelectedBacklogEntry(), 2);
}

TEST_F(HistoryPageButtons, AfterAThumbDragAClickDecidesTheLineUnderThePointer) {
  ScriptHarness h;
  ASSERT_NO_FATAL_FAILURE(Play(h));
  CScrollBar& bar = *g_ScrollBars[kBar];
  h.MoveTo(kThumbX + 10, kThumbY + 10);
  h.Step();
  ASSERT_EQ(bar.focusEntry, kScrollThumbEntry);
  OnLeftButtonDown(MakeLParam(kThumbX + 10, kThumbY + 10));
  ASSERT_EQ(g_MouseCursor->leftState, 2);
  // A little way up, and over to the buttons: the second line's button
  // comes to lie under the pointer.
  const int32_t x = kButtonX + 50, y = kThumbY + 10 - 14;
  h.MoveTo(x, y);
  h.Step();
  ASSERT_EQ(bar.value, 14 * kRange / 200);
  const BacklogLine* second = LineOf(2);
  ASSERT_NE(second, nullptr);
  const ButtonEntry* e = g_MenuButtons->Entry(second->buttonIds[0]);
  ASSERT_NE(e, nullptr);
  ASSERT_GE(y, e->rect.top);
  ASSERT_LT(y, e->rect.bottom);
  EXPECT_EQ(g_MenuButtons->hover, -1) << "no hover while the thumb is held";
  OnLeftButtonUp(0, MakeLParam(x, y));
  EXPECT_EQ(g_VarBank1[9], 0) << "letting go decides nothing";
  EXPECT_EQ(g_MenuButtons->hover, second->buttonIds[0]);

  h.Click(x, y);
  h.Run();
  EXPECT_EQ(g_VarBank1[9], 1);
  EXPECT_EQ(GetSelectedBacklogEntry(), 2);
}

}  // namespace

namespace {

// A test that put fakes in and cleared them leaves the next one the group's
// own operations: the reset fills them again.
TEST(HistoryButtonHooks, TheResetPutsTheGroupsOperationsBack) {
  g_BacklogButtonHooks = {};
  ScriptHarness h;
  EXPECT_NE(g_BacklogButtonHooks.add, nullptr);
  EXPECT_NE(g_BacklogButtonHooks.remove, nullptr);
  EXPECT_NE(g_BacklogButtonHooks.moveBy, nullptr);
  EXPECT_NE(g_BacklogButtonHooks.setLabel, nullptr);
  EXPECT_NE(g_BacklogButtonHooks.refresh, nullptr);
}

}  // namespace
