// Scroll bars made from pictures of a game folder: the ranges and steps of
// each target, keys and the wheel by orientation, dragging, entries, the
// values sent out and the save block.
#include "ui/scroll_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/byte_io.h"
#include "core/window_messages.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "support/layer_fixtures.h"
#include "system_data/settings.h"
#include "ui/hit_regions.h"
#include "ui/ui_hooks.h"
#include "ui/ui_state.h"
#include "vm/operands.h"

namespace {

// Shared ground for the tests below: small pictures and definitions with round sizes, so that
// thumb places and hit rectangles can be worked out by hand. Tests build their own CScrollBar from
// Desc, move it by value, key, wheel, drag or click, and compare the value, the thumb's place and
// the hit region. The UI state is global, so it is reset both before and after a test.
class ScrollBars : public layertest::LayerSceneTest {
 protected:
  // The base scene comes first, as the pictures, definitions and UI state are set up on top of it.
  void SetUp() override {
    LayerSceneTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the setup would carry on with a scene that was not made.
    if (HasFatalFailure()) return;
    ResetUiState();
    RegisterUiHooks();
    // A 20 x 220 bar at (1000, 100) and a 20 x 20 thumb: 200 pixels of track.
    WriteImage("bar.epa", 20, 220, 0xFF404040u);
    WriteImage("thumb.epa", 20, 20, 0xFFE0E0E0u);
    // The upright bar on its side: 220 less the thumb's 20 again leaves 200 pixels of track, so
    // both shapes share the same sums.
    WriteImage("wide.epa", 220, 20, 0xFF404040u);
    WriteImage("arrow.epa", 20, 20, 0xFF00FF00u);
    // The bar covers x 1000 to 1020 and y 100 to 320, right and bottom excluded.
    WriteDef("bar", "src = bar.epa\r\nxpos = 1000\r\nypos = 100\r\n");
    WriteDef("wide", "src = wide.epa\r\nxpos = 100\r\nypos = 600\r\n");
    // No position is given, since the bar places the thumb itself from its zero end and value.
    WriteDef("thumb", "src = thumb.epa\r\n");
    // Starts ten pixels below the bar's end at 320, so the hit rectangles of the arrow and the
    // track do not touch.
    WriteDef("arrow", "src = arrow.epa\r\nxpos = 1000\r\nypos = 330\r\n");
  }
  void TearDown() override {
    // The reverse order of SetUp: UI state is cleared while the layer scene still exists. The bar
    // that one test leaves in g_ScrollBars is still in the table here.
    ResetUiState();
    LayerSceneTest::TearDown();
  }
  // The meaning of target depends on kind: an object id for the layer kinds, a bank and index
  // packed in one word for a variable. Flags stay at their default, so range and steps follow from
  // the target unless a test sets them.
  static ScrollBarDesc Desc(const char* bar, int32_t orientation, int32_t kind, uint32_t target = 0) {
    ScrollBarDesc d;
    // The size limit keeps the name inside its fixed array and ends it with a zero.
    std::snprintf(d.barPicture, sizeof d.barPicture, "%s", bar);
    std::snprintf(d.thumbPicture, sizeof d.thumbPicture, "thumb");
    d.orientation = orientation;
    d.targetKind = kind;
    d.target = target;
    return d;
  }
  // A music-volume bar with one arrow entry, shown.
  static void ShowBarWithArrow(CScrollBar& bar) {
    // ASSERT leaves only this helper, so callers have to check HasFatalFailure before they use the
    // bar.
    ASSERT_EQ(bar.Create(Desc("bar", 0, kScrollTargetBgmVolume)), 1);
    ScrollBarEntryDesc e;
    std::snprintf(e.picture, sizeof e.picture, "arrow");
    // Action 1 moves one line on, which is 100 for a volume.
    e.action = 1;
    ASSERT_EQ(bar.AddEntry(e), 1);
    bar.Show(1);
  }
};

TEST_F(ScrollBars, EachTargetKindHasItsRangeAndSteps) {
  // 1920 is 640 wider than the 1280 pixel screen, and that excess is the expected scroll range.
  // The width counts here even though the bar is upright.
  GraphicObject* layer = CreateColorObject(0x10000000u, 1920, 720, 0xFF000000u);
  ASSERT_NE(layer, nullptr);
  const uint32_t id = RegisterObject(layer, 0);
  // Ten pixels beyond the screen: the steps stay at their least, 1.
  GraphicObject* narrow = CreateColorObject(0x10000000u, 1290, 720, 0xFF000000u);
  ASSERT_NE(narrow, nullptr);
  const uint32_t narrowId = RegisterObject(narrow, 0);
  struct Case {
    int32_t kind;
    int32_t range, page, line;
    uint32_t layer = 0;  // the wide one when 0
  };
  // For the wide layer 640 gives a page of 640 / 10 = 64 and a line of 640 / 100 = 6. For the
  // narrow one 10 / 100 would be 0, which is raised to 1. Volumes run to 10000 with a page of a
  // fifth and a line of a hundredth. A variable has no range of its own until one is given.
  const Case cases[] = {{kScrollTargetNone, 255, 5, 1},
                        {kScrollTargetLayerScroll, 640, 64, 6},
                        {kScrollTargetLayerScroll, 10, 1, 1, narrowId},
                        {kScrollTargetLayerAlpha, 255, 32, 1},
                        {kScrollTargetBgmVolume, 10000, 2000, 100},
                        {kScrollTargetVoiceVolume, 10000, 2000, 100},
                        {kScrollTargetSystemSeVolume, 10000, 2000, 100},
                        {kScrollTargetVariable, 0, 0, 0}};
  for (const Case& c : cases) {
    CScrollBar bar(1, 0);
    // Kinds that need no layer get the wide layer's id as well; it makes no difference to their
    // expected range.
    ASSERT_EQ(bar.Create(Desc("bar", 0, c.kind, c.layer ? c.layer : id)), 1) << c.kind;
    int32_t line = 0, page = 0;
    // The return value tells whether the desc gave the steps; the derived steps are filled in
    // either way.
    EXPECT_EQ(bar.GetSteps(&line, &page), 0) << "steps were not given";
    EXPECT_EQ(bar.range, c.range) << c.kind;
    EXPECT_EQ(page, c.page) << c.kind;
    EXPECT_EQ(line, c.line) << c.kind;
    // The track is the bar's 220 pixels less the thumb's 20, whatever the target.
    EXPECT_EQ(bar.Desc()->trackLength, 200);
  }
}

TEST_F(ScrollBars, KeysMoveAlongTheBarsOwnAxisOnly) {
  struct Case {
    const char* bar;
    int32_t orientation;
    int32_t start;
    uint32_t key;
    int32_t expected;
  };
  // Line is 100 and page 2000, so 9000 plus a page stops at 10000. Orientations 2 and 3 count from
  // the bottom and from the right: there VK_UP or VK_LEFT raises the value, and VK_HOME goes to
  // 10000. Keys of the other axis leave the value as it was.
  const Case cases[] = {
      {"bar", 0, 9000, VK_NEXT, 10000},  {"bar", 0, 5000, VK_PRIOR, 3000}, {"bar", 0, 5000, VK_DOWN, 5100},
      {"bar", 0, 5000, VK_UP, 4900},     {"bar", 0, 5000, VK_LEFT, 5000},  {"bar", 0, 5000, VK_END, 10000},
      {"wide", 1, 5000, VK_RIGHT, 5100}, {"wide", 1, 5000, VK_LEFT, 4900}, {"wide", 1, 5000, VK_UP, 5000},
      {"wide", 1, 5000, VK_DOWN, 5000},  {"bar", 2, 5000, VK_HOME, 10000}, {"bar", 2, 5000, VK_END, 0},
      {"bar", 2, 5000, VK_UP, 5100},     {"bar", 2, 5000, VK_NEXT, 3000},  {"wide", 3, 5000, VK_LEFT, 5100},
      {"wide", 3, 0, VK_RIGHT, 0},
  };
  for (const Case& c : cases) {
    CScrollBar bar(1, 0);
    ASSERT_EQ(bar.Create(Desc(c.bar, c.orientation, kScrollTargetBgmVolume)), 1);
    bar.SetValue(c.start);
    // The return value is the value after the key, even if nothing moved, and must agree with the
    // stored one.
    EXPECT_EQ(bar.OnKey(c.key), c.expected) << c.orientation << " " << c.key;
    EXPECT_EQ(bar.value, c.expected);
  }
  CScrollBar bar(1, 0);
  ASSERT_EQ(bar.Create(Desc("bar", 0, kScrollTargetBgmVolume)), 1);
  // A key that is no scroll key gives -1, which cannot be mixed up with a bar resting at 0.
  EXPECT_EQ(bar.OnKey('A'), -1);
}

TEST_F(ScrollBars, TheWheelMovesOneLinePerMessage) {
  struct Case {
    int32_t orientation;
    int16_t delta;
    int32_t result;
  };
  // One message moves one line of 100 however far the wheel turned: -480 gives 5100, not 5400.
  // Less than a full notch of 120 gives 0. Orientation 2 turns the direction round.
  const Case cases[] = {{0, -120, 5100}, {0, 120, 4900}, {0, -480, 5100}, {2, -120, 4900},
                        {2, 120, 5100},  {0, 60, 0},     {2, -60, 0}};
  for (const Case& c : cases) {
    CScrollBar bar(1, 0);
    ASSERT_EQ(bar.Create(Desc("bar", c.orientation, kScrollTargetBgmVolume)), 1);
    bar.SetValue(5000);
    // The wheel delta travels in the high word of the message parameter. As 16 bits, -120 is
    // 0xFF88, so the word becomes 0xFF880000; going through unsigned types avoids shifting a
    // negative number.
    const uint32_t word = static_cast<uint32_t>(static_cast<uint16_t>(c.delta)) << 16;
    EXPECT_EQ(bar.OnWheel(word), c.result) << c.orientation << " " << c.delta;
  }
}

TEST_F(ScrollBars, TheThumbFollowsTheValueAndADragStopsAtBothEnds) {
  CScrollBar bar(1, 0);
  ScrollBarDesc d = Desc("bar", 0, kScrollTargetNone);
  ASSERT_EQ(bar.Create(d), 1);
  // The zero end is the thumb's top left corner at value 0, here the same as the bar's own corner.
  EXPECT_EQ(bar.Desc()->zeroX, 1000);
  EXPECT_EQ(bar.Desc()->zeroY, 100);
  bar.SetValue(51);  // 200 * 51 / 255
  EXPECT_EQ(bar.thumbY, 140);
  // The thumb's top is at 140, so the pointer holds it 10 pixels down; the drag keeps that
  // distance.
  bar.BeginDrag(1010, 150);
  bar.DragTo(1010, 250);  // 100 pixels on: offset 140
  // 250 less the grip of 10 is 240, offset 140 on the track, and 140 * 255 / 200 = 178.5 is cut to
  // 178.
  EXPECT_EQ(bar.value, 178);
  // During a drag the thumb stays under the pointer. Placed from the value it would be at 200 *
  // 178 / 255 = 139, one pixel higher.
  EXPECT_EQ(bar.thumbY, 240);
  // The offset is held at the track's 200 pixels, so the thumb's top stops at 300 and its bottom
  // at 320, the bar's end. DragTo returns the thumb's rectangle.
  const Rect end = bar.DragTo(1010, 900);
  EXPECT_EQ(bar.value, 255);
  EXPECT_EQ(bar.thumbY, 300);
  EXPECT_EQ(end.top, 300);
  bar.DragTo(1010, -500);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.thumbY, 100);
  bar.EndDrag();
  EXPECT_EQ(bar.dragging, 0);
  // A press on the track centres the thumb on the pointer.
  Rect thumb;
  ASSERT_TRUE(bar.JumpToPointer(1010, 210, &thumb));
  EXPECT_EQ(bar.value, 127);  // offset 100 of 200
  // After a jump the thumb is placed again from the rounded value: 200 * 127 / 255 gives offset
  // 99, so the top is at 199 and not at the pointer's 200.
  EXPECT_EQ(thumb.top, bar.thumbY);
  float x = 0, y = 0;
  // The layer on screen has to follow the number kept in the bar.
  GetObjectPosition(bar.ThumbLayer(), &x, &y);
  EXPECT_EQ(y, static_cast<float>(bar.thumbY));
}

TEST_F(ScrollBars, AVariableBarSendsItsWholeValueAndAnEmptyRangeKeepsTheThumbAtZero) {
  CScrollBar bar(1, 0);
  // The bank sits in the top four bits and the variable's index, 7, below it.
  ScrollBarDesc d = Desc("bar", 0, kScrollTargetVariable, (kSourceBank1 << 28) | 7u);
  ASSERT_EQ(bar.Create(d), 1);
  EXPECT_EQ(bar.range, 0);
  // With a range of 0 every value is brought to 0, and the thumb must be placed without dividing
  // by the range.
  bar.SetValue(40);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.thumbY, 100);
  bar.BeginDrag(1010, 110);
  bar.DragTo(1010, 200);
  EXPECT_EQ(bar.value, 0);
  // SetRange returns the span, 50 - (-50) = 100.
  EXPECT_EQ(bar.SetRange(-50, 50), 100);
  // SetValue takes the number as the variable sees it, while bar.value counts from the minimum:
  // -30 is kept as 20, and ApplyValue adds -50 again.
  bar.SetValue(-30);
  // A different number beforehand, so that -30 can only come from ApplyValue.
  g_VarBank1[7] = 1;
  bar.ApplyValue();
  EXPECT_EQ(g_VarBank1[7], -30);
  // Past the maximum: the kept value stops at the span of 100, which is sent out as 100 - 50 = 50.
  bar.SetValue(1000);
  EXPECT_EQ(bar.value, 100);
  bar.ApplyValue();
  EXPECT_EQ(g_VarBank1[7], 50);
}

TEST_F(ScrollBars, VolumeAlphaAndLayerScrollBarsSendTheirValues) {
  GraphicObject* layer = CreateColorObject(0x10000000u, 100, 100, 0xFF000000u);
  const uint32_t id = RegisterObject(layer, 0);
  CScrollBar alpha(1, 0);
  ASSERT_EQ(alpha.Create(Desc("bar", 0, kScrollTargetLayerAlpha, id)), 1);
  alpha.SetValue(80);
  alpha.ApplyValue();
  EXPECT_EQ(GetObjectAlpha(layer), 80);
  CScrollBar music(2, 0);
  ASSERT_EQ(music.Create(Desc("bar", 0, kScrollTargetBgmVolume)), 1);
  music.SetValue(6400);
  music.ApplyValue();
  EXPECT_EQ(g_BgmVolume, 6400);
  // A scrolling bar brings its wide layer to 0 on the bar's axis, keeps the
  // other coordinate, and scrolls the layer back by its value.
  struct Case {
    const char* bar;
    int32_t orientation;
    // The layer starts at (30, 40). An upright bar sets y to 0 and leaves x at 30, a lying one the
    // other way round; a value of 100 then puts that axis at -100.
    float madeX, madeY, scrolledX, scrolledY;
  } const cases[] = {{"bar", 0, 30, 0, 30, -100}, {"wide", 1, 0, 40, -100, 40}};
  for (const Case& c : cases) {
    // 1400 is 120 wider than the screen, so the value 100 used below fits the range.
    GraphicObject* wide = CreateColorObject(0x10000000u, 1400, 20, 0xFF000000u);
    const uint32_t wideId = RegisterObject(wide, 0);
    // The place has to be set before Create, because Create itself moves the layer to 0 on the
    // bar's axis.
    SetObjectPosition(wide, 30, 40, 0);
    CScrollBar scroll(3, 0);
    ASSERT_EQ(scroll.Create(Desc(c.bar, c.orientation, kScrollTargetLayerScroll, wideId)), 1);
    float x = 0, y = 0;
    GetObjectPosition(wide, &x, &y);
    EXPECT_EQ(x, c.madeX) << c.orientation;
    EXPECT_EQ(y, c.madeY) << c.orientation;
    scroll.SetValue(100);
    scroll.ApplyValue();
    GetObjectPosition(wide, &x, &y);
    EXPECT_EQ(x, c.scrolledX) << c.orientation;
    EXPECT_EQ(y, c.scrolledY) << c.orientation;
  }
}

TEST_F(ScrollBars, EntriesStepTheValueAndAnswerThroughTheHitRegions) {
  // The mouse calls below take no bar, so this one goes into the shared table under its own
  // number, which FocusDecision reports as the group.
  g_ScrollBars[3] = new CScrollBar(3, 0);
  CScrollBar& bar = *g_ScrollBars[3];
  ASSERT_EQ(bar.Create(Desc("bar", 0, kScrollTargetBgmVolume)), 1);
  ScrollBarEntryDesc down;
  std::snprintf(down.picture, sizeof down.picture, "arrow");
  down.action = 3;  // a page on
  ASSERT_EQ(bar.AddEntry(down), 1);
  ScrollBarEntryDesc special;
  std::snprintf(special.picture, sizeof special.picture, "arrow");
  // With this flag the entry stands at the given x and y with the given hit rectangle. Without it,
  // as for the first entry, both come from the arrow's definition.
  special.flags = kScrollEntryPlaced;
  special.x = 1100;
  special.y = 330;
  special.rect = Rect{1100, 330, 1120, 350};
  special.action = kScrollSpecialAction;
  ASSERT_EQ(bar.AddEntry(special), 1);
  EXPECT_EQ(bar.EntryAt(0)->hit.top, 330);
  bar.Show(1);
  EXPECT_EQ(bar.shown, 1);
  // Inside the first arrow, which covers x 1000 to 1020 and y 330 to 350. The move alone gives it
  // the focus and state 2.
  DispatchMouseMove(1010, 340, 0);
  EXPECT_EQ(bar.focusEntry, 0);
  EXPECT_EQ(bar.EntryAt(0)->state, 2);
  FocusDecision info;
  // Deciding also runs the entry's action: a page of 2000 on from 0.
  EXPECT_EQ(DecideFocused(&info), kDecideScrollEntry);
  EXPECT_EQ(info.group, 3);
  EXPECT_EQ(info.entry, 0);
  EXPECT_EQ(info.result, 0);
  EXPECT_EQ(bar.value, 2000);
  DispatchMouseMove(1110, 340, 0);
  EXPECT_EQ(bar.EntryAt(0)->state, 1);  // left: its look ends at once without animation
  EXPECT_EQ(DecideFocused(&info), kDecideScrollEntry);
  // A special action is handed back as the result for the caller to act on, and the value stays
  // where it was.
  EXPECT_EQ(info.result, kScrollSpecialAction);
  EXPECT_EQ(bar.value, 2000);
  // Hiding drops the focus and takes the region out of the search, so the place of the arrow finds
  // nothing.
  bar.Hide();
  EXPECT_EQ(bar.focusEntry, -1);
  EXPECT_EQ(FindRegionAt(1010, 340, 0), nullptr);
}

// The bar's own layers take ids of their own: the script's background,
// layer 1, stays on screen and answers to its id.
TEST_F(ScrollBars, EntriesLeaveTheScriptsLayersAlone) {
  // The background's id is 1 on purpose, the same number as the bar's, to show that the two do not
  // meet.
  GraphicObject* background = CreateNamedObjectPtr("wide", kPositionFromDefinition, 1, 0);
  ASSERT_NE(background, nullptr);
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  EXPECT_EQ(FindObjectById(1), background);
  // Being found by id is not enough; the layer must not be marked for deletion either.
  EXPECT_EQ(background->current.flags & kStateDeleted, 0u);
  bar.Hide();
  EXPECT_EQ(FindObjectById(1), background);
}

TEST_F(ScrollBars, TheSaveBlockHoldsTheDescAndEveryEntry) {
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  // Without a writer the call only counts. The 196 bytes are the entry count (4), the desc (188)
  // and the shown word (4); an entry adds 92, its index (4) and its own desc (88).
  EXPECT_EQ(SaveScrollBar(&bar, nullptr), 196u + 92u);
  ByteWriter out;
  ASSERT_EQ(SaveScrollBar(&bar, &out), 196u + 92u);
  const std::vector<uint8_t>& b = out.Bytes();
  ASSERT_EQ(b.size(), 288u);
  EXPECT_EQ(LoadU32LE(&b[0]), 1u);             // entries
  EXPECT_EQ(LoadU32LE(&b[4 + 4 * 35]), 4u);    // target kind
  EXPECT_EQ(LoadU32LE(&b[4 + 4 * 37]), 0u);    // no layer pointers
  EXPECT_EQ(LoadU32LE(&b[4 + 4 * 30]), 200u);  // track length
  // The bar's picture name starts at byte 12, after the count and two words of the desc. The
  // string is read up to its first zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[12])), "bar");
  EXPECT_EQ(LoadU32LE(&b[192]), 0u);      // entry index
  EXPECT_EQ(LoadU32LE(&b[196 + 4]), 1u);  // its action
  EXPECT_EQ(LoadU32LE(&b[284]), 1u);      // shown
  SavedScrollBar saved;
  ByteReader in(b.data(), b.size());
  ASSERT_TRUE(ReadSavedScrollBar(in, &saved));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(saved.entryCount, 1);
  EXPECT_EQ(saved.desc.zeroY, 100);
  EXPECT_EQ(saved.entries[0].hit.top, 330);
  EXPECT_EQ(saved.shown, 1);
  // Cut to nothing, inside the entry count, inside the desc, and one byte short of the shown word.
  // A failed read must leave the reader at the start.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{100}, b.size() - 1}) {
    ByteReader shortBlock(b.data(), cut);
    EXPECT_FALSE(ReadSavedScrollBar(shortBlock, &saved)) << cut;
    EXPECT_EQ(shortBlock.Position(), 0u);
  }
  std::vector<uint8_t> many(b);
  StoreU32LE(many.data(), 300);  // more entries than a bar holds
  ByteReader tooMany(many.data(), many.size());
  EXPECT_FALSE(ReadSavedScrollBar(tooMany, &saved));
}

TEST_F(ScrollBars, ABarAtAHigherLevelKeepsItsThumbAboveTheBar) {
  CScrollBar bar(1, 0);
  ASSERT_EQ(bar.Create(Desc("bar", 0, kScrollTargetNone)), 1);
  // A level shifts both layers together, and the thumb stays two priorities above the bar.
  bar.SetLevel(2);
  EXPECT_EQ(bar.BarLayer()->priority, 109);
  EXPECT_EQ(bar.ThumbLayer()->priority, 111);
  EXPECT_EQ(bar.region->level, 2);
  // Levels below 0 are raised to 0.
  bar.SetLevel(-4);
  EXPECT_EQ(bar.level, 0);
}

// Each orientation from its zero end: where the thumb sits for a value, a
// drag along the bar, a press on the track, and the hit rectangles that
// follow the thumb.
TEST_F(ScrollBars, EveryOrientationPlacesDragsAndJumpsTheThumb) {
  struct Case {
    const char* bar;
    int32_t orientation;
    int32_t zeroX, zeroY, dx, dy;  // the zero end and the way towards the far end
  };
  // The zero end is the thumb's top left corner at value 0. From the bottom that is 320 - 20 =
  // 300, and from the right likewise 300.
  const Case cases[] = {{"bar", 0, 1000, 100, 0, 1},
                        {"wide", 1, 100, 600, 1, 0},
                        {"bar", 2, 1000, 300, 0, -1},
                        {"wide", 3, 300, 600, -1, 0}};
  for (const Case& c : cases) {
    CScrollBar bar(1, 0);
    ASSERT_EQ(bar.Create(Desc(c.bar, c.orientation, kScrollTargetNone)), 1) << c.orientation;
    bar.Show(1);
    auto at = [&](int32_t offset, int32_t* x, int32_t* y) {
      *x = c.zeroX + c.dx * offset;
      *y = c.zeroY + c.dy * offset;
    };
    // Checks all the places that hold the thumb's position against one offset: thumbX and thumbY,
    // the screen rectangle, the layer and the hit region. If one of them is not updated, the thumb
    // is drawn in one place and pressed in another.
    auto expectThumb = [&](int32_t offset, int32_t value, const char* what) {
      int32_t x = 0, y = 0;
      at(offset, &x, &y);
      EXPECT_EQ(bar.value, value) << c.orientation << " " << what;
      EXPECT_EQ(bar.thumbX, x) << c.orientation << " " << what;
      EXPECT_EQ(bar.thumbY, y) << c.orientation << " " << what;
      const Rect& s = bar.Desc()->thumbScreen;
      EXPECT_EQ((std::vector<int32_t>{s.left, s.top, s.right, s.bottom}), (std::vector<int32_t>{x, y, x + 20, y + 20}))
          << c.orientation << " " << what;
      float lx = 0, ly = 0;
      GetObjectPosition(bar.ThumbLayer(), &lx, &ly);
      EXPECT_EQ(lx, static_cast<float>(x)) << c.orientation << " " << what;
      EXPECT_EQ(ly, static_cast<float>(y)) << c.orientation << " " << what;
      // The thumb's corners answer as the thumb, the track just outside it.
      EXPECT_EQ(bar.region->HitTest(x, y, 0), kScrollThumbEntry) << c.orientation << " " << what;
      EXPECT_EQ(bar.region->HitTest(x + 19, y + 19, 0), kScrollThumbEntry) << c.orientation << " " << what;
      // At offset 200 the thumb touches the far end, so no track is left beyond it.
      if (offset < 200) {
        // From the thumb's centre, 11 pixels towards the far end pass its half width of 10 and
        // land on the track.
        EXPECT_EQ(bar.region->HitTest(x + 10 + 11 * c.dx, y + 10 + 11 * c.dy, 0), kScrollTrackEntry)
            << c.orientation << " " << what;
      }
    };
    const Rect& t = bar.Desc()->trackScreen;
    EXPECT_EQ(bar.Desc()->trackLength, 200) << c.orientation;
    // Right and bottom are excluded, so the last pixel inside answers and the next one does not.
    // In orientations 2 and 3 the thumb itself covers this corner, hence only a check against -1.
    EXPECT_NE(bar.region->HitTest(t.right - 1, t.bottom - 1, 0), -1) << c.orientation;
    EXPECT_EQ(bar.region->HitTest(t.right, t.bottom - 1, 0), -1) << c.orientation;
    EXPECT_EQ(bar.region->HitTest(t.right - 1, t.bottom, 0), -1) << c.orientation;
    expectThumb(0, 0, "made");
    bar.SetValue(51);  // 200 * 51 / 255
    expectThumb(40, 51, "set");
    int32_t x = 0, y = 0;
    at(40, &x, &y);
    bar.BeginDrag(x + 10, y + 10);
    // 100 pixels along the bar's own direction take the thumb from offset 40 to 140.
    bar.DragTo(x + 10 + 100 * c.dx, y + 10 + 100 * c.dy);
    expectThumb(140, 178, "dragged");
    bar.DragTo(x + 10 + 1000 * c.dx, y + 10 + 1000 * c.dy);
    expectThumb(200, 255, "dragged past the far end");
    bar.DragTo(x + 10 - 1000 * c.dx, y + 10 - 1000 * c.dy);
    expectThumb(0, 0, "dragged past the zero end");
    bar.EndDrag();
    // A press centres the thumb on the pointer: offset 100, then the value's place.
    at(100, &x, &y);
    Rect thumb;
    ASSERT_TRUE(bar.JumpToPointer(x + 10, y + 10, &thumb)) << c.orientation;
    // Offset 100 gives value 127, and the thumb goes to that value's place, 99. A drag would have
    // left it at 100.
    expectThumb(99, 127, "jumped");
    EXPECT_EQ(thumb.left, bar.Desc()->thumbScreen.left) << c.orientation;
    EXPECT_EQ(thumb.top, bar.Desc()->thumbScreen.top) << c.orientation;
  }
}

// Every entry action from the middle, on a bar from the top and one from
// the bottom, where the start and the far end swap.
TEST_F(ScrollBars, EveryEntryActionMovesTheValueItsWay) {
  struct Case {
    int32_t orientation;
    int32_t action;
    int32_t start, result, value;
  };
  // Actions 1 and 2 are a line on and back, 3 and 4 a page on and back, 5 and 6 the two ends. Only
  // the ends swap on a bar from the bottom; a line on still raises the value. Steps stop at the
  // limits: 9950 + 100 gives 10000 and 1000 - 2000 gives 0. Action 0 changes nothing.
  const Case cases[] = {{0, 1, 5000, 0, 5100},
                        {0, 2, 5000, 0, 4900},
                        {0, 3, 5000, 0, 7000},
                        {0, 4, 5000, 0, 3000},
                        {0, 5, 5000, 0, 0},
                        {0, 6, 5000, 0, 10000},
                        {2, 5, 5000, 0, 10000},
                        {2, 6, 5000, 0, 0},
                        {2, 1, 5000, 0, 5100},
                        {0, 1, 9950, 0, 10000},
                        {0, 4, 1000, 0, 0},
                        {0, 0, 5000, 0, 5000},
                        {0, kScrollSpecialAction, 5000, kScrollSpecialAction, 5000}};
  for (const Case& c : cases) {
    CScrollBar bar(1, 0);
    ASSERT_EQ(bar.Create(Desc("bar", c.orientation, kScrollTargetBgmVolume)), 1);
    ScrollBarEntryDesc e;
    std::snprintf(e.picture, sizeof e.picture, "arrow");
    e.action = c.action;
    ASSERT_EQ(bar.AddEntry(e), 1);
    bar.Show(1);
    bar.SetValue(c.start);
    // The click below passes -2, which means the entry that has the focus, so one must have it
    // first.
    bar.SetFocusEntry(0);
    EXPECT_EQ(bar.ClickFocusEntry(-2), c.result) << c.orientation << " " << c.action;
    EXPECT_EQ(bar.value, c.value) << c.orientation << " " << c.action;
    // 200 pixels for 10000 is one pixel for 50. At 5100 the thumb is at 100 + 102 = 202 from the
    // top, or 300 - 102 = 198 from the bottom.
    EXPECT_EQ(bar.thumbY, c.orientation == 0 ? 100 + c.value / 50 : 300 - c.value / 50)
        << c.orientation << " " << c.action;
  }
}

TEST_F(ScrollBars, AClickEndsADragAndMissesAnEmptySlot) {
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  bar.SetValue(5000);
  EXPECT_EQ(bar.ClickFocusEntry(-2), -1) << "no entry has the focus";
  EXPECT_EQ(bar.ClickFocusEntry(1), -1) << "no entry in slot 1";
  EXPECT_EQ(bar.ClickFocusEntry(kMaxScrollEntries), -1);
  EXPECT_EQ(bar.value, 5000);
  // At 5000 the thumb's top is at 200, so the grip is 10. Moving to 260 puts the top at 250,
  // offset 150, which is 7500.
  bar.BeginDrag(1010, 210);
  bar.DragTo(1010, 260);
  EXPECT_EQ(bar.ClickFocusEntry(0), -1) << "the click only lets go of the thumb";
  EXPECT_EQ(bar.dragging, 0);
  EXPECT_EQ(bar.value, 7500);
  EXPECT_EQ(bar.thumbY, 250);
  // With the drag over, the same click runs the arrow's action and adds one line of 100.
  EXPECT_EQ(bar.ClickFocusEntry(0), 0);
  EXPECT_EQ(bar.value, 7600);
}

// The focus passes between entries; -2 takes the first entry only when
// nothing has the focus.
TEST_F(ScrollBars, TheFocusMovesBetweenEntries) {
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  ScrollBarEntryDesc second;
  std::snprintf(second.picture, sizeof second.picture, "arrow");
  second.flags = kScrollEntryPlaced;
  second.x = 1100;
  second.y = 330;
  second.rect = Rect{1100, 330, 1120, 350};
  second.action = 2;
  ASSERT_EQ(bar.AddEntry(second), 1);
  EXPECT_EQ(bar.HasFocusEntry(), 0);
  // Nothing has the focus yet, so -2 picks entry 0; an entry shows state 2 while focused and falls
  // back to 1 when it loses the focus.
  bar.SetFocusEntry(-2);
  EXPECT_EQ(bar.focusEntry, 0);
  EXPECT_EQ(bar.EntryAt(0)->state, 2);
  EXPECT_EQ(bar.HasFocusEntry(), 1);
  bar.SetFocusEntry(1);
  EXPECT_EQ(bar.focusEntry, 1);
  EXPECT_EQ(bar.EntryAt(0)->state, 1);
  EXPECT_EQ(bar.EntryAt(1)->state, 2);
  bar.SetFocusEntry(-2);  // someone has it already
  EXPECT_EQ(bar.focusEntry, 1);
  bar.SetFocusEntry(7);  // no such entry
  EXPECT_EQ(bar.focusEntry, 1);
  // The thumb can hold the focus as well, and the entry that had it goes back to state 1.
  bar.SetFocusEntry(kScrollThumbEntry);
  EXPECT_EQ(bar.focusEntry, kScrollThumbEntry);
  EXPECT_EQ(bar.EntryAt(1)->state, 1);
  bar.SetFocusEntry(-1);
  EXPECT_EQ(bar.HasFocusEntry(), 0);
  // Out-of-range states and slots are refused; the same state again only
  // counts without animation.
  EXPECT_EQ(bar.SetEntryState(0, 6, 1), -1);
  EXPECT_EQ(bar.SetEntryState(0, -1, 0), -1);
  EXPECT_EQ(bar.SetEntryState(2, 1, 0), -1);
  EXPECT_EQ(bar.SetEntryState(-1, 1, 0), -1);
  // Entry 0 is already in state 1, so asking for it with animation is refused, while the next call
  // without it is accepted.
  EXPECT_EQ(bar.SetEntryState(0, 1, 1), -1);
  EXPECT_EQ(bar.SetEntryState(0, 1, 0), 0);
  EXPECT_EQ(bar.SetEntryState(0, 0, 1), 0);
  EXPECT_EQ(bar.EntryAt(0)->state, 0);
  // State 5 is accepted but does not last here: the entry reads 1 straight afterwards.
  EXPECT_EQ(bar.SetEntryState(0, 5, 1), 0);
  EXPECT_EQ(bar.EntryAt(0)->state, 1);
}

// Moving a bar carries its layers, the thumb and every hit rectangle.
TEST_F(ScrollBars, MovingABarCarriesEveryPartAndItsHits) {
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  bar.SetValue(5000);
  // Everything moves 500 left and 50 down: the bar to (500, 150), the arrow from 330 to 380, and
  // the thumb, at offset 100 for value 5000, to 250.
  ASSERT_EQ(bar.MoveBy(-500, 50), 1);
  auto position = [](GraphicObject* o) {
    float x = 0, y = 0;
    GetObjectPosition(o, &x, &y);
    return std::vector<float>{x, y};
  };
  EXPECT_EQ(position(bar.BarLayer()), (std::vector<float>{500, 150}));
  EXPECT_EQ(position(bar.ThumbLayer()), (std::vector<float>{500, 250}));
  // An entry keeps a handle to its layer rather than a pointer, so it has to be resolved first.
  EXPECT_EQ(position(ResolveObjectHandle(bar.EntryAt(0)->layer)), (std::vector<float>{500, 380}));
  EXPECT_EQ(bar.Desc()->barX, 500);
  EXPECT_EQ(bar.Desc()->barY, 150);
  EXPECT_EQ(bar.Desc()->zeroX, 500);
  EXPECT_EQ(bar.Desc()->zeroY, 150);
  EXPECT_EQ(bar.EntryAt(0)->x, 500);
  EXPECT_EQ(bar.EntryAt(0)->y, 380);
  EXPECT_EQ(bar.region->HitTest(505, 385, 0), 0);
  // The arrow's old place must no longer answer.
  EXPECT_EQ(bar.region->HitTest(1005, 335, 0), -1);
  EXPECT_EQ(bar.region->HitTest(505, 255, 0), kScrollThumbEntry);
  EXPECT_EQ(bar.region->HitTest(505, 155, 0), kScrollTrackEntry);
  // The moved track covers y 150 to 370, so 369 is its last row.
  EXPECT_EQ(bar.region->HitTest(505, 369, 0), kScrollTrackEntry);
  EXPECT_EQ(bar.region->HitTest(505, 370, 0), -1);
  EXPECT_EQ(bar.value, 5000);
  EXPECT_EQ(bar.thumbY, 250);
}

// A clip rectangle cuts the hit rectangles; a thumb clipped away cannot be
// pressed.
TEST_F(ScrollBars, TheClipRectangleCutsTheHits) {
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  // The clip's bottom is excluded too: row 199 still answers and 200 does not.
  bar.SetClipRect(0, 0, 1280, 200);
  EXPECT_EQ(bar.region->HitTest(1010, 199, 0), kScrollTrackEntry);
  EXPECT_EQ(bar.region->HitTest(1010, 200, 0), -1);
  EXPECT_EQ(bar.region->HitTest(1010, 340, 0), -1) << "the entry is clipped away";
  EXPECT_EQ(bar.region->HitTest(1000, 100, 0), kScrollThumbEntry);
  // Marker numbers, to show that a failed jump leaves the caller's rectangle alone.
  Rect thumb{1, 2, 3, 4};
  EXPECT_FALSE(bar.JumpToPointer(1010, 290, &thumb)) << "the thumb went below the clip";
  EXPECT_EQ(thumb.left, 1);
  // The jump still moved the thumb: 290 - 10 = 280. Only the press on it is refused.
  EXPECT_EQ(bar.thumbY, 280);
  ASSERT_TRUE(bar.JumpToPointer(1010, 150, &thumb));
  EXPECT_EQ((std::vector<int32_t>{thumb.left, thumb.top, thumb.right, thumb.bottom}),
            (std::vector<int32_t>{1000, 140, 1020, 160}));
  // The thumb covers 140 to 160 and now loses its upper half. The arrow answers again, so a new
  // clip works from the full rectangles and not from what the last one left.
  bar.SetClipRect(0, 150, 1280, 720);
  EXPECT_EQ(bar.region->HitTest(1010, 149, 0), -1);
  EXPECT_EQ(bar.region->HitTest(1010, 150, 0), kScrollThumbEntry);
  EXPECT_EQ(bar.region->HitTest(1010, 340, 0), 0);
  ASSERT_TRUE(bar.JumpToPointer(1010, 150, &thumb));
  EXPECT_EQ(thumb.top, 150) << "the pressed thumb's rectangle is clipped too";
  EXPECT_EQ(thumb.bottom, 160);
  // A clip edge on the thumb's edge leaves nothing of it.
  bar.SetClipRect(0, 0, 1000, 720);
  EXPECT_FALSE(bar.JumpToPointer(1010, 150, &thumb));
  bar.SetClipRect(0, 0, 1280, 140);
  EXPECT_FALSE(bar.JumpToPointer(1010, 150, &thumb));
  EXPECT_EQ(thumb.top, 150);
}

// Every field of the desc and of each entry comes back from the block; the
// layer words are 0; a block may fill the last entry slot and all of them.
TEST_F(ScrollBars, TheSaveBlockReadsBackEveryField) {
  CScrollBar bar(1, 0);
  ScrollBarDesc d = Desc("bar", 2, kScrollTargetVariable, (kSourceBank1 << 28) | 9u);
  // These flags make the desc's own range and steps count instead of those of the target.
  d.flags = kScrollRangeGiven | kScrollStepsGiven | kScrollTakesKeys;
  d.minimum = -20;
  d.maximum = 80;
  d.lineStep = 3;
  d.pageStep = 17;
  ASSERT_EQ(bar.Create(d), 1);
  ScrollBarEntryDesc e;
  std::snprintf(e.picture, sizeof e.picture, "arrow");
  e.action = 4;
  e.flags = kScrollEntryPlaced;
  e.x = 1040;
  e.y = 90;
  // 22 by 21, unlike the 20 by 20 picture, so a rectangle taken from the picture would show up.
  e.rect = Rect{1040, 90, 1062, 111};
  ASSERT_EQ(bar.AddEntry(e), 1);
  // Counted from the minimum of -20, 30 is 50 of 100, so offset 100 of 200. From the zero end at
  // 300 the thumb's top is at 200, as checked in thumbScreen below.
  bar.SetValue(30);
  ByteWriter out;
  ASSERT_EQ(SaveScrollBar(&bar, &out), 196u + 92u);
  std::vector<uint8_t> b = out.Bytes();
  // Words counted from the start of the block: desc words 37 and 38 after the entry count, and the
  // layer word 64 bytes into the entry's desc.
  for (size_t word : {size_t{1 + 37}, size_t{1 + 38}, size_t{(196 + 64) / 4}}) {
    EXPECT_EQ(LoadU32LE(&b[4 * word]), 0u) << "word " << word;
  }
  EXPECT_EQ(LoadU32LE(&b[284]), 0u) << "not shown";
  SavedScrollBar saved;
  ByteReader in(b.data(), b.size());
  ASSERT_TRUE(ReadSavedScrollBar(in, &saved));
  const ScrollBarDesc& a = *bar.Desc();
  const ScrollBarDesc& r = saved.desc;
  auto rect = [](const Rect& x) { return std::vector<int32_t>{x.left, x.top, x.right, x.bottom}; };
  EXPECT_EQ(r.flags, a.flags);
  EXPECT_EQ(r.orientation, 2);
  EXPECT_STREQ(r.barPicture, "bar");
  EXPECT_STREQ(r.thumbPicture, "thumb");
  EXPECT_EQ(rect(r.track), rect(a.track));
  EXPECT_EQ(rect(r.thumbRect), (std::vector<int32_t>{0, 0, 20, 20}));
  EXPECT_EQ((std::vector<int32_t>{r.barX, r.barY, r.zeroX, r.zeroY, r.trackLength, r.lineStep, r.pageStep, r.maximum,
                                  r.minimum, r.targetKind}),
            (std::vector<int32_t>{1000, 100, 1000, 300, 200, 3, 17, 80, -20, kScrollTargetVariable}));
  EXPECT_EQ(r.target, (kSourceBank1 << 28) | 9u);
  EXPECT_EQ(rect(r.trackScreen), (std::vector<int32_t>{1000, 100, 1020, 320}));
  EXPECT_EQ(rect(r.thumbScreen), (std::vector<int32_t>{1000, 200, 1020, 220}));
  ASSERT_EQ(saved.entryCount, 1);
  EXPECT_EQ(saved.indices[0], 0);
  const ScrollBarEntryDesc& s = saved.entries[0];
  EXPECT_EQ(s.flags, kScrollEntryPlaced);
  EXPECT_EQ(s.action, 4);
  EXPECT_STREQ(s.picture, "arrow");
  EXPECT_EQ(rect(s.rect), rect(e.rect));
  EXPECT_EQ(s.x, 1040);
  EXPECT_EQ(s.y, 90);
  EXPECT_EQ(rect(s.hit), rect(e.rect));
  // The bar was never shown, so its entry has not left state 0.
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(saved.shown, 0);
  // The last slot is a slot; one past it is not.
  StoreU32LE(&b[192], kMaxScrollEntries - 1);
  ByteReader last(b.data(), b.size());
  ASSERT_TRUE(ReadSavedScrollBar(last, &saved));
  EXPECT_EQ(saved.indices[0], kMaxScrollEntries - 1);
  StoreU32LE(&b[192], kMaxScrollEntries);
  ByteReader past(b.data(), b.size());
  EXPECT_FALSE(ReadSavedScrollBar(past, &saved));
  // As a signed index this is -1, so a check against the upper limit alone would let it pass.
  StoreU32LE(&b[192], 0xFFFFFFFFu);
  ByteReader negative(b.data(), b.size());
  EXPECT_FALSE(ReadSavedScrollBar(negative, &saved));
  // Every slot full.
  std::vector<uint8_t> full(b.begin(), b.begin() + 192);
  StoreU32LE(full.data(), kMaxScrollEntries);
  for (int32_t i = 0; i < kMaxScrollEntries; ++i) {
    std::vector<uint8_t> entry(b.begin() + 192, b.begin() + 284);
    // The copied record still holds the bad index from the last check, so each copy gets its own
    // slot number.
    StoreU32LE(entry.data(), static_cast<uint32_t>(i));
    full.insert(full.end(), entry.begin(), entry.end());
  }
  // The closing shown word, 1 with its lowest byte first.
  full.insert(full.end(), {1, 0, 0, 0});
  ByteReader all(full.data(), full.size());
  ASSERT_TRUE(ReadSavedScrollBar(all, &saved));
  EXPECT_TRUE(all.AtEnd());
  EXPECT_EQ(saved.entryCount, kMaxScrollEntries);
  EXPECT_EQ(saved.indices[kMaxScrollEntries - 1], kMaxScrollEntries - 1);
  EXPECT_EQ(saved.entries[kMaxScrollEntries - 1].action, 4);
  EXPECT_EQ(saved.shown, 1);
  // No bar counts as a block without entries: 4 + 188 + 4 bytes.
  EXPECT_EQ(SaveScrollBar(nullptr, nullptr), 196u);
}

}  // namespace
