// Button groups over layers of the object table: indices, hover and keys,
// toggles, moves and clipping, the decision the hit regions report, the save
// block and the removal of a level's groups.
#include "ui/button_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/byte_io.h"
#include "core/window_messages.h"
#include "graphics/object_properties.h"
#include "support/layer_fixtures.h"
#include "support/script_harness.h"
#include "ui/hit_regions.h"
#include "ui/ui_hooks.h"
#include "ui/ui_state.h"
#include "vm/interpreter.h"

namespace {

class ButtonGroups : public layertest::ObjectTableTest {
 protected:
  void SetUp() override {
    ObjectTableTest::SetUp();
    ResetUiState();
    RegisterUiHooks();
  }
  void TearDown() override {
    ResetUiState();
    ObjectTableTest::TearDown();
  }
  // A button over a fresh layer with the rectangle (x, y, x + 50, y + 20).
  static int32_t AddAt(CButton& g, int32_t index, int32_t x, int32_t y, int32_t id = 0x100) {
    GraphicObject* layer = Add(10);
    ButtonDesc d;
    d.objectId = static_cast<int32_t>(layer->id);
    d.left = x;
    d.top = y;
    d.right = x + 50;
    d.bottom = y + 20;
    d.id = id;
    return g.AddButton(index, d);
  }
  static bool Deleted(const GraphicObject* o) { return (o->current.flags & kStateDeleted) != 0; }
  static bool Shown(const GraphicObject* o) { return o != nullptr && (o->current.bits & kStateBitGroupShown) != 0; }
};

TEST_F(ButtonGroups, AnIndexAboveTheLastTakesTheLowestFreeOneUntilAllAreUsed) {
  CButton g(1, 0, nullptr);
  EXPECT_EQ(AddAt(g, 0, 0, 0), 0);
  EXPECT_EQ(AddAt(g, 2, 0, 0), 2);
  EXPECT_EQ(AddAt(g, 300, 0, 0), 1);
  EXPECT_EQ(AddAt(g, 255, 0, 0), 3);
  EXPECT_EQ(AddAt(g, -1, 0, 0), -1);
  for (int32_t i = 4; i < kMaxButtons; ++i) ASSERT_EQ(AddAt(g, i, 0, 0), i);
  EXPECT_EQ(AddAt(g, 300, 0, 0), -1);
  // A used index is replaced: its old layer goes.
  GraphicObject* old = g.GetButtonLayer(7);
  EXPECT_EQ(AddAt(g, 7, 0, 0), 7);
  EXPECT_NE(g.GetButtonLayer(7), old);
  EXPECT_TRUE(Deleted(old));
}

TEST_F(ButtonGroups, AButtonWithoutALayerIsRefused) {
  CButton g(1, 0, nullptr);
  ButtonDesc d;
  d.objectId = 999;
  EXPECT_EQ(g.AddButton(0, d), -1);
  EXPECT_EQ(g.Entry(0), nullptr);
}

TEST_F(ButtonGroups, AHiddenOrLockedGroupIgnoresTheHoverTheDecisionAndKeys) {
  CButton g(1, 0, nullptr);
  ASSERT_EQ(AddAt(g, 0, 0, 0), 0);
  g.SetHover(0);
  EXPECT_EQ(g.hover, -1);
  EXPECT_EQ(g.DecideHover(0), -1);
  int32_t pressed = 5;
  EXPECT_EQ(g.OnKey(VK_RIGHT, &pressed), -1);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(g.hover, -1);
  g.Show(0);
  EXPECT_TRUE(Shown(g.GetButtonLayer(0)));
  EXPECT_EQ(g.IsActive(), 1);
  g.Lock();
  EXPECT_EQ(g.IsActive(), 0);
  g.SetHover(0);
  EXPECT_EQ(g.hover, -1);
  g.Show(3);  // unlocks
  EXPECT_EQ(g.IsActive(), 1);
  EXPECT_EQ(g.afterDecideAction, 3);
  g.Hide();
  EXPECT_EQ(g.ActiveFlags(), 0);
  EXPECT_FALSE(Shown(g.GetButtonLayer(0)));
}

TEST_F(ButtonGroups, ArrowsWrapAroundSkippingEmptyAndUnselectableButtons) {
  CButton g(1, 0, nullptr);
  for (int32_t i : {0, 3, 200, 254}) ASSERT_EQ(AddAt(g, i, 0, 0, 0x100 + i), i);
  g.Show(0);  // layers without animations end their appearance at once
  for (int32_t i : {0, 3, 200, 254}) ASSERT_EQ(g.Entry(i)->state, kButtonNormal) << i;
  int32_t pressed = 0;
  EXPECT_EQ(g.OnKey(VK_RETURN, &pressed), -1);  // nothing hovered: nothing decided
  EXPECT_EQ(g.hover, -1);
  EXPECT_EQ(g.OnKey(VK_DOWN, &pressed), -1);  // any other key hovers the first
  EXPECT_EQ(g.hover, 0);
  struct Step {
    uint32_t key;
    int32_t hover;
  };
  const Step steps[] = {{VK_RIGHT, 3},  {VK_DOWN, 200}, {VK_RIGHT, 254}, {VK_RIGHT, 0},
                        {VK_LEFT, 254}, {VK_UP, 200},   {'A', 200}};
  for (const Step& s : steps) {
    EXPECT_EQ(g.OnKey(s.key, &pressed), -1);
    EXPECT_EQ(g.hover, s.hover) << s.key;
  }
  // A button in its check look is skipped until another look is set.
  g.SetButtonState(254, kButtonCheck, 0);
  g.OnKey(VK_RIGHT, &pressed);
  EXPECT_EQ(g.hover, 0);
  EXPECT_EQ(g.OnKey(VK_SPACE, &pressed), 0x100);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(g.decided, 0);
  EXPECT_EQ(g.Entry(0)->state, kButtonPressed);
  // Pressed again: the id, but no new press.
  EXPECT_EQ(g.OnKey(VK_RETURN, &pressed), 0x100);
  EXPECT_EQ(pressed, 0);
}

TEST_F(ButtonGroups, PressingASystemToggleFlipsItAndLeavesTheDecisionAlone) {
  CButton g(1, 0, nullptr);
  ASSERT_EQ(AddAt(g, 0, 0, 0), 0);
  GraphicObject* layer = Add(50);
  ButtonDesc d;
  d.objectId = static_cast<int32_t>(layer->id);
  d.right = d.bottom = 10;
  d.id = static_cast<int32_t>(kAutoButtonId);
  d.toggleValue = 77;
  ASSERT_EQ(g.AddButton(1, d), 1);
  g.Show(0);
  EXPECT_EQ(g.DecideHover(0), 0x100);
  EXPECT_EQ(g.decided, 0);
  EXPECT_EQ(g.DecideHover(1), static_cast<int32_t>(kAutoButtonId));
  EXPECT_EQ(g.Entry(1)->state, kButtonCheck);
  EXPECT_TRUE(g.Entry(1)->flags & kButtonCheckedBit);
  EXPECT_EQ(g.decided, 0);
  EXPECT_EQ(g.DecideHover(-2), static_cast<int32_t>(kAutoButtonId));
  EXPECT_EQ(g.Entry(1)->state, kButtonNormal);  // unchecked, the look ends at once
  EXPECT_FALSE(g.Entry(1)->flags & kButtonCheckedBit);
  EXPECT_EQ(g.GetButtonValue(1), 77);
  EXPECT_EQ(g.FindValueById(static_cast<int32_t>(kAutoButtonId)), 77);
  EXPECT_EQ(g.GetButtonValue(0), 0);  // an ordinary button keeps no toggle value
}

// A look changes only to another state of the table; the button's index
// answers a change that animates, and the looks that end go back to normal
// at once on layers without a track player.
TEST_F(ButtonGroups, LooksChangeByTheStateTableAndPressesAnswerOnce) {
  CButton g(1, 0, nullptr);
  ASSERT_EQ(AddAt(g, 3, 0, 0), 3);
  GraphicObject* layer = Add(50);
  ButtonDesc d;
  d.objectId = static_cast<int32_t>(layer->id);
  d.right = d.bottom = 10;
  d.id = static_cast<int32_t>(kAutoButtonId);
  ASSERT_EQ(g.AddButton(7, d), 7);
  auto state = [&](int32_t i) { return g.Entry(i)->state; };
  EXPECT_EQ(g.SetButtonState(3, 11, 1), -1);
  EXPECT_EQ(g.SetButtonState(3, -1, 1), -1);
  EXPECT_EQ(g.SetButtonState(5, kButtonHover, 1), -1) << "no button";
  EXPECT_EQ(state(3), kButtonIdle);
  EXPECT_EQ(g.SetButtonState(3, kButtonHover, 0), -1) << "without animation";
  EXPECT_EQ(state(3), kButtonHover);
  EXPECT_EQ(g.SetButtonState(3, kButtonHover, 1), -1) << "the same state";
  EXPECT_EQ(g.SetButtonState(3, 3, 1), 3) << "leave";
  EXPECT_EQ(state(3), kButtonNormal);
  EXPECT_EQ(g.SetButtonState(3, 5, 1), 3) << "appear";
  EXPECT_EQ(state(3), kButtonNormal);
  EXPECT_EQ(g.SetButtonState(3, kButtonChecked, 1), 3);
  EXPECT_EQ(state(3), kButtonChecked) << "a look that stays";
  EXPECT_EQ(g.SetButtonState(3, kButtonUncheck, 1), 3);
  EXPECT_EQ(state(3), kButtonNormal);
  EXPECT_EQ(g.SetButtonState(3, kButtonUncheck, 0), -1);
  EXPECT_EQ(state(3), kButtonUncheck) << "without animation the state stays as set";
  EXPECT_EQ(g.SetButtonState(3, kButtonNormal, 0), -1);
  EXPECT_EQ(g.PressButton(3), 3);
  EXPECT_EQ(state(3), kButtonPressed);
  EXPECT_EQ(g.PressButton(3), -1) << "pressed already";
  EXPECT_EQ(g.PressButton(4), -1);
  g.RestoreButtonLook(3);
  EXPECT_EQ(state(3), kButtonPressed) << "only an idle look is restored";
  g.ResetButtonLook(3);
  EXPECT_EQ(state(3), kButtonIdle);
  g.ResetButtonLook(3);
  EXPECT_EQ(state(3), kButtonIdle);
  g.RestoreButtonLook(3);
  EXPECT_EQ(state(3), kButtonNormal);
  // A system toggle: a press flips it and answers nothing; its looks follow
  // the checked bit.
  EXPECT_EQ(g.PressButton(7), -1);
  EXPECT_EQ(state(7), kButtonCheck);
  EXPECT_TRUE(g.Entry(7)->flags & kButtonCheckedBit);
  g.ResetButtonLook(7);
  EXPECT_EQ(state(7), kButtonChecked);
  g.SetButtonState(7, kButtonIdle, 0);
  g.RestoreButtonLook(7);
  EXPECT_EQ(state(7), kButtonChecked);
  g.FlipToggle(7);
  EXPECT_EQ(state(7), kButtonNormal);
  EXPECT_FALSE(g.Entry(7)->flags & kButtonCheckedBit);
  g.SetButtonState(7, kButtonHover, 0);
  g.ResetButtonLook(7);
  EXPECT_EQ(state(7), kButtonIdle);
  g.FlipToggle(3);  // not a toggle
  EXPECT_EQ(state(3), kButtonNormal);
  EXPECT_FALSE(g.Entry(3)->flags & kButtonCheckedBit);
}

TEST_F(ButtonGroups, MovesTakeTheLayerAndTheHitRectangleClippedToTheGroupClip) {
  CButton g(1, 0, nullptr);
  ASSERT_EQ(AddAt(g, 0, 100, 100), 0);
  GraphicObject* free = Add(50);
  ButtonDesc d;
  d.noRect = 1;
  d.objectId = static_cast<int32_t>(free->id);
  ASSERT_EQ(g.AddButton(1, d), 1);
  g.Show(0);
  g.SetClipRect(0, 0, 300, 300);
  g.MoveButtonBy(kMaxButtons, 175, 0);  // every button
  float x = 0, y = 0;
  GetObjectPosition(g.GetButtonLayer(0), &x, &y);
  EXPECT_EQ(x, 175.0f);
  GetObjectPosition(free, &x, &y);
  EXPECT_EQ(x, 0.0f);  // no rectangle: not moved
  EXPECT_EQ(g.region->HitTest(280, 110, 0), 0);
  EXPECT_EQ(g.region->HitTest(310, 110, 0), -1);  // cut by the clip
  g.MoveButtonTo(0, 400, 100);
  EXPECT_EQ(g.region->HitTest(410, 110, 0), -1);  // nothing left inside the clip
  int32_t cx = 0, cy = 0;
  ASSERT_TRUE(g.GetButtonCentre(0, &cx, &cy));
  EXPECT_EQ(cx, 425);
  EXPECT_EQ(cy, 110);
}

// In a group hit through a mask picture the mask's pixels are the buttons'
// areas: a rectangle written for a button paints over them, and neither a
// move nor a removal takes them out.
TEST_F(ButtonGroups, AMaskKeepsItsAreasThroughMovesAndRemovals) {
  CButton g(1, 0, nullptr);
  ASSERT_TRUE(g.region->SetType(kRegionIndexMap, nullptr));
  ASSERT_TRUE(g.region->SetRect({600, 600, 700, 700}, 0));  // the mask's area of index 0
  ASSERT_EQ(AddAt(g, 0, 100, 100), 0);
  g.Show(0);
  EXPECT_EQ(g.region->HitTest(110, 110, 0), 0);
  EXPECT_EQ(g.region->HitTest(650, 650, 0), 0);
  g.MoveButtonBy(0, 0, 200);
  EXPECT_EQ(g.region->HitTest(110, 310, 0), 0);
  EXPECT_EQ(g.region->HitTest(650, 650, 0), 0) << "a move keeps the mask's area";
  g.RemoveButton(0);
  EXPECT_EQ(g.region->HitTest(650, 650, 0), 0) << "so does a removal";
  ASSERT_EQ(AddAt(g, 0, 100, 100), 0);
  EXPECT_EQ(g.region->HitTest(650, 650, 0), 0);
}

TEST_F(ButtonGroups, TheHitRegionsReportTheDecisionOfTheHoveredButton) {
  g_ButtonGroups[4] = new CButton(4, 0, nullptr);
  CButton& g = *g_ButtonGroups[4];
  ASSERT_EQ(AddAt(g, 2, 100, 100, 0x1234), 2);
  g.Show(0);
  EXPECT_FALSE(DispatchMouseMove(110, 110, 0));
  EXPECT_EQ(g.hover, 2);
  EXPECT_EQ(g.Entry(2)->state, kButtonHover);
  FocusDecision info;
  EXPECT_EQ(DecideFocused(&info), kDecideButton);
  EXPECT_EQ(info.group, 4);
  EXPECT_EQ(info.entry, 2);
  EXPECT_EQ(info.result, 0x1234);
  EXPECT_EQ(info.value, 0);
  EXPECT_EQ(g.Entry(2)->state, kButtonPressed);
  // Moving off drops the hover; a click then decides nothing.
  DispatchMouseMove(500, 500, 0);
  EXPECT_EQ(g.hover, -1);
  EXPECT_EQ(DecideFocused(&info), kDecideNone);
  // Another level does not see the group.
  DispatchMouseMove(110, 110, 1);
  EXPECT_EQ(g.hover, -1);
}

TEST_F(ButtonGroups, TheSaveBlockKeepsEveryButtonAndTheGroupState) {
  CButton g(1, 0, nullptr);
  ASSERT_EQ(AddAt(g, 0, 10, 20, 0x51), 0);
  ASSERT_EQ(AddAt(g, 9, 30, 40, 0x52), 9);
  g.Show(2);
  g.Lock();
  ByteWriter out;
  EXPECT_EQ(SaveButtonGroup(&g, nullptr), static_cast<uint32_t>(kButtonGroupSaveBytes));
  ASSERT_EQ(SaveButtonGroup(&g, &out), static_cast<uint32_t>(kButtonGroupSaveBytes));
  const std::vector<uint8_t>& b = out.Bytes();
  ASSERT_EQ(b.size(), static_cast<size_t>(kButtonGroupSaveBytes));
  EXPECT_EQ(LoadU32LE(&b[0]), 10248u);
  EXPECT_EQ(LoadU32LE(&b[4]), 255u);
  const uint8_t* r9 = &b[40 + 9 * 40];
  const uint32_t expected9[10] = {1, 0, g.GetButtonLayer(9)->id, 30, 40, 80, 60, 1, 0x52, 0};
  for (int w = 0; w < 10; ++w) EXPECT_EQ(LoadU32LE(r9 + 4 * w), expected9[w]) << w;
  for (int w = 0; w < 10; ++w) EXPECT_EQ(LoadU32LE(&b[40 + 40 + 4 * w]), 0u) << "an empty index";
  EXPECT_EQ(LoadU32LE(&b[10240]), 3u);
  EXPECT_EQ(LoadU32LE(&b[10244]), 2u);

  // Restored onto the same layers: the buttons, shown and locked again.
  CButton copy(1, 0, nullptr);
  ByteReader in(b.data(), b.size());
  ASSERT_EQ(RestoreButtonGroup(&copy, in), kButtonGroupSaveBytes);
  EXPECT_TRUE(in.AtEnd());
  ASSERT_NE(copy.Entry(9), nullptr);
  EXPECT_EQ(copy.Entry(9)->id, 0x52);
  EXPECT_EQ(copy.GetButtonLayer(9), g.GetButtonLayer(9));
  EXPECT_EQ(copy.Entry(0)->rect.left, 10);
  EXPECT_EQ(copy.Entry(1), nullptr);
  EXPECT_EQ(copy.ActiveFlags(), 3);
  EXPECT_EQ(copy.afterDecideAction, 2);
  char name[kButtonNameChars];
  EXPECT_TRUE(GetSavedButtonGroupName(ByteReader(b.data(), b.size()), name));
  EXPECT_STREQ(name, "");
}

TEST_F(ButtonGroups, ATruncatedOrForeignSaveBlockIsRefusedWholeAndChangesNothing) {
  CButton g(1, 0, nullptr);
  ASSERT_EQ(AddAt(g, 0, 10, 20), 0);
  ByteWriter out;
  SaveButtonGroup(&g, &out);
  std::vector<uint8_t> b = out.Take();
  struct Case {
    const char* what;
    size_t size;
    size_t patchAt;
    uint32_t patch;
  };
  const Case cases[] = {{"one byte short", b.size() - 1, 0, 10248},
                        {"only the header", 40, 0, 10248},
                        {"another size word", b.size(), 0, 10244},
                        {"another record count", b.size(), 4, 254}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(c.size));
    StoreU32LE(&bytes[c.patchAt], c.patch);
    CButton target(2, 0, nullptr);
    ByteReader in(bytes.data(), bytes.size());
    EXPECT_EQ(RestoreButtonGroup(&target, in), 0) << c.what;
    EXPECT_EQ(in.Position(), 0u) << c.what;
    EXPECT_EQ(target.Entry(0), nullptr) << c.what;
  }
  // The mask name of a cut block is not read either, wherever the cut falls.
  for (size_t cut : {size_t{20}, size_t{100}, b.size() - 1}) {
    char name[kButtonNameChars];
    EXPECT_FALSE(GetSavedButtonGroupName(ByteReader(b.data(), cut), name)) << cut;
  }
}

TEST_F(ButtonGroups, ADeletedLayerTakesItsButtonAlong) {
  CButton g(1, 0, nullptr);
  ASSERT_EQ(AddAt(g, 5, 0, 0), 5);
  g.Show(0);
  g.SetHover(5);
  DeleteObject(g.GetButtonLayer(5));
  SaveAllObjectStates();  // the frame end: the deletion reaches the saved state
  CollectDeletedObjects();
  EXPECT_EQ(g.Entry(5), nullptr);
  EXPECT_EQ(g.hover, -1);
  EXPECT_EQ(g.region->HitTest(10, 10, 0), -1);
}

TEST_F(ButtonGroups, LeavingALevelRemovesItsGroupsWithTheirLayersAndRegions) {
  testing_support::ScriptHarness h;
  g_GraphicsReady = 1;
  g_ButtonGroups[2] = new CButton(2, 0, nullptr);
  g_ButtonGroups[3] = new CButton(3, 1, nullptr);
  ASSERT_EQ(AddAt(*g_ButtonGroups[2], 0, 0, 0), 0);
  ASSERT_EQ(AddAt(*g_ButtonGroups[3], 0, 0, 0), 0);
  GraphicObject* kept = g_ButtonGroups[2]->GetButtonLayer(0);
  GraphicObject* gone = g_ButtonGroups[3]->GetButtonLayer(0);
  g_ContextLevel = 1;
  EXPECT_EQ(h.RunOne("ClearLevelObjects"), kWaitEnd);  // clears the level's objects
  EXPECT_NE(g_ButtonGroups[2], nullptr);
  EXPECT_EQ(g_ButtonGroups[3], nullptr);
  EXPECT_TRUE(Deleted(gone));
  EXPECT_FALSE(Deleted(kept));
  int regions = 0;
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) regions += r->kind == kOwnerButtonGroup ? 1 : 0;
  EXPECT_EQ(regions, 1);
  g_ContextLevel = 0;
}

}  // namespace
