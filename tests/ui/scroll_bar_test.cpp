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

class ScrollBars : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    ResetUiState();
    RegisterUiHooks();
    // A 20 x 220 bar at (1000, 100) and a 20 x 20 thumb: 200 pixels of track.
    WriteImage("bar.epa", 20, 220, 0xFF404040u);
    WriteImage("thumb.epa", 20, 20, 0xFFE0E0E0u);
    WriteImage("wide.epa", 220, 20, 0xFF404040u);
    WriteImage("arrow.epa", 20, 20, 0xFF00FF00u);
    WriteDef("bar", "src = bar.epa\r\nxpos = 1000\r\nypos = 100\r\n");
    WriteDef("wide", "src = wide.epa\r\nxpos = 100\r\nypos = 600\r\n");
    WriteDef("thumb", "src = thumb.epa\r\n");
    WriteDef("arrow", "src = arrow.epa\r\nxpos = 1000\r\nypos = 330\r\n");
  }
  void TearDown() override {
    ResetUiState();
    LayerSceneTest::TearDown();
  }
  static ScrollBarDesc Desc(const char* bar, int32_t orientation, int32_t kind, uint32_t target = 0) {
    ScrollBarDesc d;
    std::snprintf(d.barPicture, sizeof d.barPicture, "%s", bar);
    std::snprintf(d.thumbPicture, sizeof d.thumbPicture, "thumb");
    d.orientation = orientation;
    d.targetKind = kind;
    d.target = target;
    return d;
  }
  // A music-volume bar with one arrow entry, shown.
  static void ShowBarWithArrow(CScrollBar& bar) {
    ASSERT_EQ(bar.Create(Desc("bar", 0, kScrollTargetBgmVolume)), 1);
    ScrollBarEntryDesc e;
    std::snprintf(e.picture, sizeof e.picture, "arrow");
    e.action = 1;
    ASSERT_EQ(bar.AddEntry(e), 1);
    bar.Show(1);
  }
};

TEST_F(ScrollBars, EachTargetKindHasItsRangeAndSteps) {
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
    ASSERT_EQ(bar.Create(Desc("bar", 0, c.kind, c.layer ? c.layer : id)), 1) << c.kind;
    int32_t line = 0, page = 0;
    EXPECT_EQ(bar.GetSteps(&line, &page), 0) << "steps were not given";
    EXPECT_EQ(bar.range, c.range) << c.kind;
    EXPECT_EQ(page, c.page) << c.kind;
    EXPECT_EQ(line, c.line) << c.kind;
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
    EXPECT_EQ(bar.OnKey(c.key), c.expected) << c.orientation << " " << c.key;
    EXPECT_EQ(bar.value, c.expected);
  }
  CScrollBar bar(1, 0);
  ASSERT_EQ(bar.Create(Desc("bar", 0, kScrollTargetBgmVolume)), 1);
  EXPECT_EQ(bar.OnKey('A'), -1);
}

TEST_F(ScrollBars, TheWheelMovesOneLinePerMessage) {
  struct Case {
    int32_t orientation;
    int16_t delta;
    int32_t result;
  };
  const Case cases[] = {{0, -120, 5100}, {0, 120, 4900}, {0, -480, 5100}, {2, -120, 4900},
                        {2, 120, 5100},  {0, 60, 0},     {2, -60, 0}};
  for (const Case& c : cases) {
    CScrollBar bar(1, 0);
    ASSERT_EQ(bar.Create(Desc("bar", c.orientation, kScrollTargetBgmVolume)), 1);
    bar.SetValue(5000);
    const uint32_t word = static_cast<uint32_t>(static_cast<uint16_t>(c.delta)) << 16;
    EXPECT_EQ(bar.OnWheel(word), c.result) << c.orientation << " " << c.delta;
  }
}

TEST_F(ScrollBars, TheThumbFollowsTheValueAndADragStopsAtBothEnds) {
  CScrollBar bar(1, 0);
  ScrollBarDesc d = Desc("bar", 0, kScrollTargetNone);
  ASSERT_EQ(bar.Create(d), 1);
  EXPECT_EQ(bar.Desc()->zeroX, 1000);
  EXPECT_EQ(bar.Desc()->zeroY, 100);
  bar.SetValue(51);  // 200 * 51 / 255
  EXPECT_EQ(bar.thumbY, 140);
  bar.BeginDrag(1010, 150);
  bar.DragTo(1010, 250);  // 100 pixels on: offset 140
  EXPECT_EQ(bar.value, 178);
  EXPECT_EQ(bar.thumbY, 240);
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
  EXPECT_EQ(thumb.top, bar.thumbY);
  float x = 0, y = 0;
  GetObjectPosition(bar.ThumbLayer(), &x, &y);
  EXPECT_EQ(y, static_cast<float>(bar.thumbY));
}

TEST_F(ScrollBars, AVariableBarSendsItsWholeValueAndAnEmptyRangeKeepsTheThumbAtZero) {
  CScrollBar bar(1, 0);
  ScrollBarDesc d = Desc("bar", 0, kScrollTargetVariable, (kSourceBank1 << 28) | 7u);
  ASSERT_EQ(bar.Create(d), 1);
  EXPECT_EQ(bar.range, 0);
  bar.SetValue(40);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.thumbY, 100);
  bar.BeginDrag(1010, 110);
  bar.DragTo(1010, 200);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.SetRange(-50, 50), 100);
  bar.SetValue(-30);
  g_VarBank1[7] = 1;
  bar.ApplyValue();
  EXPECT_EQ(g_VarBank1[7], -30);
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
    float madeX, madeY, scrolledX, scrolledY;
  } const cases[] = {{"bar", 0, 30, 0, 30, -100}, {"wide", 1, 0, 40, -100, 40}};
  for (const Case& c : cases) {
    GraphicObject* wide = CreateColorObject(0x10000000u, 1400, 20, 0xFF000000u);
    const uint32_t wideId = RegisterObject(wide, 0);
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
  g_ScrollBars[3] = new CScrollBar(3, 0);
  CScrollBar& bar = *g_ScrollBars[3];
  ASSERT_EQ(bar.Create(Desc("bar", 0, kScrollTargetBgmVolume)), 1);
  ScrollBarEntryDesc down;
  std::snprintf(down.picture, sizeof down.picture, "arrow");
  down.action = 3;  // a page on
  ASSERT_EQ(bar.AddEntry(down), 1);
  ScrollBarEntryDesc special;
  std::snprintf(special.picture, sizeof special.picture, "arrow");
  special.flags = kScrollEntryPlaced;
  special.x = 1100;
  special.y = 330;
  special.rect = Rect{1100, 330, 1120, 350};
  special.action = kScrollSpecialAction;
  ASSERT_EQ(bar.AddEntry(special), 1);
  EXPECT_EQ(bar.EntryAt(0)->hit.top, 330);
  bar.Show(1);
  EXPECT_EQ(bar.shown, 1);
  DispatchMouseMove(1010, 340, 0);
  EXPECT_EQ(bar.focusEntry, 0);
  EXPECT_EQ(bar.EntryAt(0)->state, 2);
  FocusDecision info;
  EXPECT_EQ(DecideFocused(&info), kDecideScrollEntry);
  EXPECT_EQ(info.group, 3);
  EXPECT_EQ(info.entry, 0);
  EXPECT_EQ(info.result, 0);
  EXPECT_EQ(bar.value, 2000);
  DispatchMouseMove(1110, 340, 0);
  EXPECT_EQ(bar.EntryAt(0)->state, 1);  // left: its look ends at once without animation
  EXPECT_EQ(DecideFocused(&info), kDecideScrollEntry);
  EXPECT_EQ(info.result, kScrollSpecialAction);
  EXPECT_EQ(bar.value, 2000);
  bar.Hide();
  EXPECT_EQ(bar.focusEntry, -1);
  EXPECT_EQ(FindRegionAt(1010, 340, 0), nullptr);
}

// The bar's own layers take ids of their own: the script's background,
// layer 1, stays on screen and answers to its id.
TEST_F(ScrollBars, EntriesLeaveTheScriptsLayersAlone) {
  GraphicObject* background = CreateNamedObjectPtr("wide", kPositionFromDefinition, 1, 0);
  ASSERT_NE(background, nullptr);
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  EXPECT_EQ(FindObjectById(1), background);
  EXPECT_EQ(background->current.flags & kStateDeleted, 0u);
  bar.Hide();
  EXPECT_EQ(FindObjectById(1), background);
}

TEST_F(ScrollBars, TheSaveBlockHoldsTheDescAndEveryEntry) {
  CScrollBar bar(1, 0);
  ShowBarWithArrow(bar);
  if (HasFatalFailure()) return;
  EXPECT_EQ(SaveScrollBar(&bar, nullptr), 196u + 92u);
  ByteWriter out;
  ASSERT_EQ(SaveScrollBar(&bar, &out), 196u + 92u);
  const std::vector<uint8_t>& b = out.Bytes();
  ASSERT_EQ(b.size(), 288u);
  EXPECT_EQ(LoadU32LE(&b[0]), 1u);             // entries
  EXPECT_EQ(LoadU32LE(&b[4 + 4 * 35]), 4u);    // target kind
  EXPECT_EQ(LoadU32LE(&b[4 + 4 * 37]), 0u);    // no layer pointers
  EXPECT_EQ(LoadU32LE(&b[4 + 4 * 30]), 200u);  // track length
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
  bar.SetLevel(2);
  EXPECT_EQ(bar.BarLayer()->priority, 109);
  EXPECT_EQ(bar.ThumbLayer()->priority, 111);
  EXPECT_EQ(bar.region->level, 2);
  bar.SetLevel(-4);
  EXPECT_EQ(bar.level, 0);
}

}  // namespace
