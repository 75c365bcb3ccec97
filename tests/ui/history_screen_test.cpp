// The history screen without a device: settings, entry heights, the page's
// lines as the scroll position moves, and the per-entry buttons through a
// recording group.
#include "ui/history_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/history_fixture.h"
#include "support/script_harness.h"
#include "text/message_history.h"
#include "text/text_windows.h"

using testing_support::AddHistoryEntry;
using testing_support::HistoryLine;
using testing_support::ScriptHarness;

namespace {

// Drives the history code through its globals and checks numbers instead of pixels. Each test
// starts with a ScriptHarness, which puts the shared layout, settings and hooks back to their
// defaults, and then adds entries with given heights. OpenBacklogScreen turns the entries into
// g_BacklogLines and returns their total height plus 130; UpdateBacklogScreen moves that page, and
// LineTops reads it back. For buttons, the group's hooks are replaced with ones that write to
// g_Recorded, so they must be in place before the page opens.
TEST(HistoryLayout, ResetGivesTheDefaultsAndKeepsTheLaterWords) {
  ScriptHarness h;
  EXPECT_EQ(g_BacklogLayout[kLayoutWidth], 1260);
  EXPECT_EQ(g_BacklogLayout[kLayoutTextHoverColour], 0x80FFFF);
  EXPECT_EQ(g_BacklogLayout[kLayoutMarginBottom], 10);
  EXPECT_EQ(g_BacklogLayout[kLayoutFixedHeight], 0);
  EXPECT_EQ(g_BacklogScrollBarIndex, -1);
  // Change one word that the reset restores and two that it must leave alone. The ruby size set
  // here is cleared by the same reset.
  g_BacklogLayout[kLayoutWidth] = 7;
  g_BacklogLayout[kLayoutFixedHeight] = 99;
  g_BacklogLayout[kLayoutClip + 3] = 5;
  g_BacklogRubyStyle[1] = 12;
  ResetBacklogLayout();
  EXPECT_EQ(g_BacklogLayout[kLayoutWidth], 1260);
  EXPECT_EQ(g_BacklogLayout[kLayoutFixedHeight], 99);
  EXPECT_EQ(g_BacklogLayout[kLayoutClip + 3], 5);
  EXPECT_EQ(g_BacklogRubyStyle[1], 0);
}

TEST(HistoryLayout, RubyStyleComesOnlyFromAWindowWithRuby) {
  ScriptHarness h;
  CTextWindow plain;
  // Neither a window with ruby off nor a null window may write the style, so its size is still 0
  // afterwards.
  SetBacklogRubyStyle(&plain);
  SetBacklogRubyStyle(nullptr);
  EXPECT_EQ(g_BacklogRubyStyle[1], 0);
  CTextWindow ruby;
  ruby.rubyOn = 1;
  ruby.rubySize = 12;
  ruby.fontType = 3;
  ruby.rubyOffset = 14;
  SetBacklogRubyStyle(&ruby);
  EXPECT_EQ(g_BacklogRubyStyle[1], 12);
  EXPECT_EQ(g_BacklogRubyStyle[2], 3);
  EXPECT_EQ(g_BacklogRubyStyle[3], 14);
}

TEST(HistoryButtons, TwoDefinitionsAtMost) {
  ScriptHarness h;
  EXPECT_EQ(AddBacklogButton(0, 0, 0, 0, 1, "voice", "voice_off", 100), 1);
  EXPECT_EQ(AddBacklogButton(0, 0, 0, 0, 2, "jump", nullptr, 200), 1);
  // With both places taken the call returns 0 and the second definition stays as it was. Clearing
  // frees both, so the next one goes to index 0.
  EXPECT_EQ(AddBacklogButton(0, 0, 0, 0, 2, "third", nullptr, 300), 0);
  EXPECT_STREQ(g_BacklogButtonDefs[1].image, "jump");
  EXPECT_EQ(g_BacklogButtonDefs[1].data, 200);
  ClearBacklogButtons();
  EXPECT_EQ(AddBacklogButton(0, 0, 0, 0, 2, "third", nullptr, 300), 1);
  EXPECT_STREQ(g_BacklogButtonDefs[0].image, "third");
}

// A window of text cells as a message left them (no glyphs are needed).
CTextWindow CellWindow(const std::string& cells, int32_t cols) {
  CTextWindow w;
  w.cols = cols;
  // The extra row keeps the cursor inside the window when the text fills its rows exactly: 16
  // cells at 8 columns give 3 rows, and cell 16 exists.
  w.rows = static_cast<int32_t>(cells.size()) / cols + 1;
  w.cells = w.cols * w.rows;
  // The buffer has two bytes for each cell, but the characters go one byte each into its first
  // half; an underscore stands for a blank cell and is stored as 0.
  w.text.assign(static_cast<size_t>(w.cells) * 2, 0);
  for (size_t i = 0; i < cells.size(); ++i) w.text[i] = cells[i] == '_' ? 0 : static_cast<uint8_t>(cells[i]);
  w.cursor = static_cast<int32_t>(cells.size());
  return w;
}

TEST(HistoryMeasure, HeightsFollowTheLayout) {
  struct Case {
    const char* what;
    const char* name;  // null: no name window
    std::string text;
    int32_t cols;
    int32_t nameFlags, textFlags, width;
    int32_t height;
  };
  // Margins 10 + 10, text size 32, text line pitch 36, name line pitch 32:
  // one row is 52 pixels. The wrap limit is width - 32 - 20.
  const Case cases[] = {
      {"one row", nullptr, "Hello", 64, 0, 0, 1260, 52},
      {"a name on its row pushes the text down", "Aki", "Hello", 64, 0xFFFF, 0, 1260, 84},
      {"a name before the text on the same row", "Aki", "Hello", 64, 0, 0, 1260, 52},
      {"wrapped at the width", nullptr, std::string(20, 'x'), 64, 0, 0, 16 * 10 + 52, 52 + 36},
      {"blank cells are skipped", nullptr, "ab________________________cd", 64, 0, 0, 16 * 10 + 52, 52},
      {"kept columns break where the window's rows did", nullptr, "abcd____efgh", 8, 0, 0x100000, 1260, 52 + 36},
      {"a centred name in a field of 0 takes nothing", "Aki", "Hello", 64, 0x1000000, 0, 1260, 0},
  };
  // At width 16 * 10 + 52 = 212 the wrap limit is 212 - 52 = 160 pixels, ten characters of 16.
  // Twenty characters so take two rows, 52 + 36 = 88, while the four left after skipping blanks
  // take 64 pixels and stay on one. With kept columns, the 8-column window has "efgh" on its
  // second row, which also gives 88.
  for (const Case& c : cases) {
    ScriptHarness h;
    g_BacklogLayout[kLayoutNameFlags] = c.nameFlags;
    g_BacklogLayout[kLayoutTextFlags] = c.textFlags;
    g_BacklogLayout[kLayoutWidth] = c.width;
    CTextWindow text = CellWindow(c.text, c.cols);
    CTextWindow name = CellWindow(c.name ? c.name : "", 16);
    EXPECT_EQ(MeasureBacklogEntry(c.name ? &name : nullptr, &text, c.cols), c.height) << c.what;
  }
}

TEST(HistoryMeasure, FixedHeightModeGivesEveryEntryTheSameHeight) {
  ScriptHarness h;
  ASSERT_NE(g_BacklogHooks.measureEntry, nullptr);
  CTextWindow text = CellWindow(std::string(200, 'x'), 64);
  g_BacklogLayout[kLayoutFixedHeight] = 120;
  g_BacklogScreenSettings[kSettingsMode] = kFixedHeightMode;
  // The text must measure more than 120 on its own for the two modes to differ: at most 75
  // characters fit in 1208 pixels, so 200 need at least three rows, 52 + 2 * 36 = 124.
  EXPECT_EQ(g_BacklogHooks.measureEntry(nullptr, &text, 64), 120);
  g_BacklogScreenSettings[kSettingsMode] = 0;
  EXPECT_GT(g_BacklogHooks.measureEntry(nullptr, &text, 64), 120);
}

// The top of each line in use by the sequence number of its entry (1 the newest).
std::vector<std::pair<int32_t, int32_t>> LineTops() {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const BacklogLine& l : g_BacklogLines) {
    if (l.inUse) out.push_back({l.sequence, static_cast<int32_t>(l.y)});
  }
  // Sorting by sequence makes the result independent of which slot of g_BacklogLines holds an
  // entry.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(HistoryScreen, OpensOnlyWithACompleteEntry) {
  ScriptHarness h;
  EXPECT_EQ(OpenBacklogScreen(nullptr, 1), 0);
  BacklogEntry* filled = AddHistoryEntry("still shown", 50);
  filled->state = kBacklogFilled;
  EXPECT_EQ(OpenBacklogScreen(nullptr, 1), 0);
  // The new entry's previous is the one still marked as filled. Once it is complete too, both
  // heights count.
  AddHistoryEntry("done", 70)->previous->state = kBacklogComplete;
  EXPECT_EQ(OpenBacklogScreen(nullptr, 1), 70 + 50 + 130);
  CloseBacklogScreen();
  EXPECT_TRUE(LineTops().empty());
}

TEST(HistoryScreen, APageIsBuiltUpwardFromTheBottomAndScrollsToBothEnds) {
  ScriptHarness h;
  for (int i = 0; i < 5; ++i) AddHistoryEntry("line " + std::to_string(i), 200);
  // At position 0 the newest line ends at 655, 65 above the bottom of a 720-pixel page, so the
  // tops go 455, 255, 55. Building stops there because 55 has reached 65; the fourth entry, at
  // -145, gets no line.
  ASSERT_EQ(OpenBacklogScreen(nullptr, 1), 1000 + 130);
  // The newest at the bottom; the page ends with the first line reaching 65.
  using Tops = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(LineTops(), (Tops{{1, 455}, {2, 255}, {3, 55}}));
  const BacklogTextBox* kept = nullptr;
  for (const BacklogLine& l : g_BacklogLines) {
    if (l.inUse && l.sequence == 2) kept = l.box;
  }
  // Moved down by 30, the third line starts at 85 and no longer reaches 65, so the fourth comes in
  // above it at 85 - 200 = -115.
  UpdateBacklogScreen(30, nullptr);
  EXPECT_EQ(LineTops(), (Tops{{1, 485}, {2, 285}, {3, 85}, {4, -115}}));
  for (const BacklogLine& l : g_BacklogLines) {
    if (l.inUse && l.sequence == 2) {
      EXPECT_EQ(l.box, kept) << "a line still shown only moves";
    }
  }
  // The far end (total height + 130 - 720): the oldest line starts at 65.
  UpdateBacklogScreen(1000 + 130 - 720, nullptr);
  // At position 410 the second entry would start at 255 + 410 = 665, below the 655 where the
  // page's lines end, so it has no line.
  EXPECT_EQ(LineTops(), (Tops{{3, 465}, {4, 265}, {5, 65}}));
  // Past it the oldest line stays at the top; a negative position does nothing.
  UpdateBacklogScreen(5000, nullptr);
  EXPECT_EQ(LineTops(), (Tops{{5, 65}}));
  UpdateBacklogScreen(-1, nullptr);
  EXPECT_EQ(LineTops(), (Tops{{5, 65}}));
  CloseBacklogScreen();
}

TEST(HistoryScreen, AShortHistoryStartsAtTheTopOfThePage) {
  ScriptHarness h;
  AddHistoryEntry("older", 60);
  AddHistoryEntry("newer", 40);
  ASSERT_EQ(OpenBacklogScreen(nullptr, 1), 100 + 130);
  using Tops = std::vector<std::pair<int32_t, int32_t>>;
  // Built from the bottom, the lines would start at 615 and 555. The oldest is above neither end
  // of a full page, so both move up by 490 until it starts at 65.
  EXPECT_EQ(LineTops(), (Tops{{1, 125}, {2, 65}}));
  CloseBacklogScreen();
}

// A group that records what the screen asks of it.
struct RecordedButton {
  BacklogButtonDesc desc;
  // A copy of the name, since the description holds only a pointer; a null picture is kept as an
  // empty string.
  std::string picture;
  bool labelled = false;
  bool removed = false;
};
// The index here is the button's number for the screen. Removed buttons are only marked, never
// erased, or the later numbers would shift.
std::vector<RecordedButton> g_Recorded;

void InstallRecordingGroup() {
  g_Recorded.clear();
  g_BacklogButtonHooks.add = [](CButton*, const BacklogButtonDesc& d) {
    RecordedButton b{d, d.picture ? d.picture : "", false, false};
    g_Recorded.push_back(b);
    return static_cast<int32_t>(g_Recorded.size()) - 1;
  };
  g_BacklogButtonHooks.remove = [](CButton*, int32_t i) { g_Recorded[static_cast<size_t>(i)].removed = true; };
  g_BacklogButtonHooks.moveBy = [](CButton*, int32_t i, int32_t dx, int32_t dy) {
    BacklogButtonDesc& d = g_Recorded[static_cast<size_t>(i)].desc;
    // Follow each move, so that the recorded rectangle is where the button ends up and not where
    // it was added.
    d.left += dx, d.right += dx, d.top += dy, d.bottom += dy;
  };
  g_BacklogButtonHooks.setLabel = [](CButton*, int32_t i, BacklogTextBox*, uint32_t, uint32_t, uint32_t, uint32_t) {
    g_Recorded[static_cast<size_t>(i)].labelled = true;
  };
  g_BacklogButtonHooks.refresh = nullptr;
}

// The harness is a member and so is built before SetUp runs; its reset fills the hooks with the
// real operations, and SetUp then replaces them. TearDown clears the recording hooks while the
// harness still exists, and the next harness fills them again.
class HistoryEntryButtons : public ::testing::Test {
 protected:
  void SetUp() override { InstallRecordingGroup(); }
  void TearDown() override { g_BacklogButtonHooks = {}; }
  ScriptHarness h_;
  // Any non-null group: the recording hooks never look at it.
  CButton* group_ = reinterpret_cast<CButton*>(&g_Recorded);
};

TEST_F(HistoryEntryButtons, EachLineOffersWhatItsEntryCanDo) {
  ASSERT_EQ(AddBacklogButton(20, 4, 0, 0, kBacklogVoiceAbility, "voice", "voice_off", 1000), 1);
  ASSERT_EQ(AddBacklogButton(1200, 4, 40, 30, kBacklogJumpAbility, "jump", "jump_off", 2000), 1);
  HistoryLine both;
  both.text = "with voice and image";
  both.height = 80;
  both.voices = {"v_001"};
  both.saveImage = {1, 2, 3, 4};
  AddHistoryEntry(both);
  AddHistoryEntry("neither", 60);
  ASSERT_GT(OpenBacklogScreen(group_, 1), 0);
  // Two lines with two definitions each: an entry without the ability still gets a button, with
  // the other picture, id 0 and noRect set.
  ASSERT_EQ(g_Recorded.size(), 4u);
  // Page tops after the snap: the older entry (2) at 65, the newer (1) at 145.
  struct Expect {
    std::string picture;
    int32_t noRect, id, left, top, right, bottom;
    bool labelled;
  };
  // A definition of size 0 by 0 covers the whole line: the voice button of the older entry runs
  // from 20 to 1280 and from 65 + 4 = 69 to 69 + 80 = 149. The jump button has its own size, 40 by
  // 30.
  const int32_t width = 1260;  // the line: the box and both margins
  const Expect expected[] = {
      {"voice", 0, kBacklogEntryButtonId, 20, 69, 20 + width, 69 + 80, true},
      {"jump", 0, kBacklogEntryButtonId, 1200, 69, 1240, 99, false},
      {"voice_off", 1, 0, 20, 149, 20 + width, 149 + 60, true},
      {"jump_off", 1, 0, 1200, 149, 1240, 179, false},
  };
  // Lines are built newest first, but the oldest sits on top: sort by top.
  std::vector<RecordedButton> got = g_Recorded;
  // Both buttons of a line have the same top, so the sort must be stable to keep them in the order
  // of their definitions.
  std::stable_sort(got.begin(), got.end(),
                   [](const RecordedButton& a, const RecordedButton& b) { return a.desc.top < b.desc.top; });
  for (size_t i = 0; i < 4; ++i) {
    const Expect& e = expected[i];
    const BacklogButtonDesc& d = got[i].desc;
    EXPECT_EQ(got[i].picture, e.picture) << i;
    EXPECT_EQ(d.noRect, e.noRect) << i;
    EXPECT_EQ(d.id, e.id) << i;
    EXPECT_EQ(d.left, e.left) << i;
    EXPECT_EQ(d.top, e.top) << i;
    EXPECT_EQ(d.right, e.right) << i;
    EXPECT_EQ(d.bottom, e.bottom) << i;
    EXPECT_EQ(got[i].labelled, e.labelled) << i;
  }
  // Pressing the jump button of the older entry selects it and its data.
  int32_t jumpIndex = -1;
  for (size_t i = 0; i < g_Recorded.size(); ++i) {
    // Only the older entry has a saved image, so the exact name "jump" finds its button and not
    // the newer entry's "jump_off".
    if (g_Recorded[i].picture == "jump") jumpIndex = static_cast<int32_t>(i);
  }
  ASSERT_GE(jumpIndex, 0);
  EXPECT_EQ(GetSelectedBacklogEntry(), -1);
  // A number that belongs to no button on the page is refused with 0.
  EXPECT_EQ(SelectBacklogButton(99), 0);
  EXPECT_EQ(SelectBacklogButton(jumpIndex), 1);
  EXPECT_EQ(GetSelectedBacklogEntry(), 2);
  EXPECT_EQ(GetSelectedBacklogData(), 2000);
  const std::vector<uint8_t>* image = GetSelectedBacklogSaveImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(*image, (std::vector<uint8_t>{1, 2, 3, 4}));
  CloseBacklogScreen();
  EXPECT_EQ(GetSelectedBacklogEntry(), 2) << "the selection outlives the screen";
}

TEST_F(HistoryEntryButtons, LinesThatScrollAwayGiveBackTheirButtons) {
  ASSERT_EQ(AddBacklogButton(0, 0, 10, 10, kBacklogJumpAbility, "jump", "", 1), 1);
  for (int i = 0; i < 4; ++i) AddHistoryEntry("line", 300);
  ASSERT_GT(OpenBacklogScreen(group_, 1), 0);
  const size_t before = g_Recorded.size();
  ASSERT_EQ(before, 2u);  // tops 355 and 55
  // At position 610 the first two lines would start at 965 and 665, so both go and their buttons
  // are removed. The third and fourth entries come in at 365 and 65 as buttons 2 and 3, newest
  // first, which is why button 3 has top 65.
  UpdateBacklogScreen(1200 + 130 - 720, group_);
  ASSERT_EQ(g_Recorded.size(), 4u);
  EXPECT_TRUE(g_Recorded[0].removed);
  EXPECT_TRUE(g_Recorded[1].removed);
  EXPECT_FALSE(g_Recorded[2].removed);
  EXPECT_EQ(g_Recorded[3].desc.top, 65);
  CloseBacklogScreen();
}

}  // namespace
