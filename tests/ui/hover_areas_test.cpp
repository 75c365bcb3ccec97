/*
 * Drives hover areas with pointer moves and reads back the labels they queue. Setting an area
 * gives it an armed region that waits for the pointer; entering queues its first label and leaving
 * its second. Areas are found by key in a global list, and the tests change, move, delete, save
 * and restore them to see which state and which queued labels survive.
 */
#include "ui/hover_areas.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/byte_io.h"
#include "ui/hit_regions.h"
#include "ui/ui_hooks.h"
#include "ui/ui_state.h"

namespace {

// The areas, their regions and the event queue are global, so the state is reset on both sides of
// a test.
class HoverAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUiState();
    RegisterUiHooks();
  }
  void TearDown() override { ResetUiState(); }

  // The labels one pointer move queues, in order.
  static std::vector<int32_t> MoveTo(int32_t x, int32_t y, int32_t level = 0) {
    DispatchMouseMove(x, y, level);
    std::vector<int32_t> labels;
    int32_t value = 0;
    // Empties the queue, so a call reports the labels of its own move and none from earlier ones.
    while (int32_t code = PopInputEvent(&value)) {
      EXPECT_EQ(code, kInputHoverLabel);
      labels.push_back(value);
    }
    return labels;
  }
  using Labels = std::vector<int32_t>;
};

TEST_F(HoverAreas, EnterAndLeaveRunOncePerCrossing) {
  ASSERT_NE(SetHoverArea(1, 100, 100, 200, 150, 0x40, 0x44, 0), nullptr);
  struct Step {
    int32_t x, y;
    Labels labels;
  } const steps[] = {
      {50, 50, {}},   {100, 100, {0x40}},                      // left and top edges are inside
      {150, 120, {}}, {199, 149, {}},     {200, 120, {0x44}},  // the right edge is outside
      {300, 300, {}}, {150, 149, {0x40}}, {150, 150, {0x44}},
  };
  for (const Step& s : steps) EXPECT_EQ(MoveTo(s.x, s.y), s.labels) << s.x << "," << s.y;
}

TEST_F(HoverAreas, UpdatingOrMovingAnEnteredAreaArmsItAgain) {
  SetHoverArea(1, 0, 0, 100, 100, 0x40, 0x44, 0);
  EXPECT_EQ(MoveTo(50, 50), Labels{0x40});
  // The key exists, so the area is updated in place. It forgets that the pointer was inside: the
  // old leave label 0x44 never comes, and the next move enters again.
  SetHoverArea(1, 0, 0, 120, 120, 0x48, 0x4C, 0);  // new labels, armed
  EXPECT_EQ(MoveTo(51, 51), Labels{0x48});         // no leave for the first entry
  // The offset is added to all four edges: 0 to 120 becomes 10 to 130. That is why (5, 5) is
  // outside afterwards.
  MoveHoverArea(1, 10, 10);
  EXPECT_EQ(FindHoverArea(1)->rect.left, 10);
  EXPECT_EQ(FindHoverArea(1)->rect.bottom, 130);
  EXPECT_EQ(MoveTo(52, 52), Labels{0x48});
  EXPECT_EQ(MoveTo(5, 5), Labels{0x4C});
}

TEST_F(HoverAreas, AnAreaAnswersOnlyTheLevelItWasMadeAt) {
  SetHoverArea(7, 0, 0, 100, 100, 0x40, 0x44, 0);
  SetHoverArea(7, 0, 0, 100, 100, 0x50, 0x54, 2);  // the key exists: its level stays 0
  EXPECT_EQ(FindHoverArea(7)->level, 0);
  EXPECT_EQ(MoveTo(50, 50, 1), Labels{});
  EXPECT_EQ(MoveTo(60, 60, 0), Labels{0x50});
}

TEST_F(HoverAreas, RemovedRegionsRunNoLeaveAndRearmingRestoresTheArea) {
  SetHoverArea(3, 0, 0, 100, 100, 0x40, 0x44, 0);
  EXPECT_EQ(MoveTo(50, 50), Labels{0x40});
  // Only the regions go; the area stays in the list with its labels, so Rearm can bring it back
  // without setting it again.
  FindHoverArea(3)->RemoveRegions();  // its message window hidden
  EXPECT_EQ(MoveTo(500, 500), Labels{});
  EXPECT_EQ(MoveTo(50, 50), Labels{});
  FindHoverArea(3)->Rearm();
  EXPECT_EQ(MoveTo(51, 51), Labels{0x40});
}

TEST_F(HoverAreas, AnAreaOffTheScreenNeverEnters) {
  SetHoverArea(1, 1300, 0, 1400, 100, 0x40, 0x44, 0);
  // Clipping to the screen leaves nothing of either rectangle, so there is no pixel that could
  // enter, not even at the corner or the last column.
  SetHoverArea(2, -200, -200, -100, -100, 0x48, 0x4C, 0);
  EXPECT_EQ(MoveTo(1279, 50), Labels{});
  EXPECT_EQ(MoveTo(0, 0), Labels{});
}

TEST_F(HoverAreas, DeletingAKeyTakesItsRegionsAndQueuedLabels) {
  SetHoverArea(1, 0, 0, 100, 100, 0x40, 0x44, 0);
  SetHoverArea(2, 0, 0, 100, 100, 0x48, 0x4C, 0);
  DeleteHoverArea(5);  // no such key
  // Both areas are entered in one move, so a label of each is waiting when the first is deleted.
  DispatchMouseMove(10, 10, 0);
  DeleteHoverArea(1);
  EXPECT_EQ(FindHoverArea(1), nullptr);
  int32_t value = 0;
  EXPECT_EQ(PopInputEvent(&value), kInputHoverLabel);
  EXPECT_EQ(value, 0x48);
  EXPECT_EQ(PopInputEvent(&value), 0);
  // Deleting its neighbour did not arm the second area again: it still counts as entered and
  // reports its leave.
  EXPECT_EQ(MoveTo(500, 500), Labels{0x4C});
  EXPECT_EQ(g_HoverAreas->key, 2);
  EXPECT_EQ(g_HoverAreas->next, nullptr);
}

TEST_F(HoverAreas, SaveBlockHoldsEachAreaInListOrder) {
  // Without a writer the function just returns the size. An empty list still takes four bytes for
  // its count.
  EXPECT_EQ(SaveHoverAreas(nullptr), 4u);
  ByteWriter empty;
  EXPECT_EQ(SaveHoverAreas(&empty), 4u);
  EXPECT_EQ(empty.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));

  SetHoverArea(9, 1, 2, 3, 4, 0x40, 0x44, 1);
  SetHoverArea(-2, -10, 20, 30, 40, 0x100, 0, 0);
  const size_t size = SaveHoverAreas(nullptr);
  ASSERT_EQ(size, 4u + 2 * 32);
  ByteWriter writer;
  ASSERT_EQ(SaveHoverAreas(&writer), size);
  const std::vector<uint8_t> block = writer.Take();
  // Puts a little-endian word together. The top byte is widened to unsigned before the shift, so a
  // negative value such as -10 does not shift into the sign bit of an int.
  auto word = [&](size_t at) {
    return static_cast<int32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 |
                                static_cast<uint32_t>(block[at + 3]) << 24);
  };
  // After the count come eight words for each area: the four edges, the enter and leave labels,
  // the key and the level.
  const std::vector<int32_t> expected = {2, 1, 2, 3, 4, 0x40, 0x44, 9, 1, -10, 20, 30, 40, 0x100, 0, -2, 0};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(word(4 * i), expected[i]) << "word " << i;

  // Restored areas come back armed, in order.
  DeleteAllHoverAreas();
  // Present before the restore to show that restoring replaces the list and does not add to it.
  SetHoverArea(50, 0, 0, 10, 10, 0, 0, 0);
  ASSERT_EQ(RestoreHoverAreas(block.data(), block.size()), size);
  EXPECT_EQ(FindHoverArea(50), nullptr);
  ASSERT_NE(FindHoverArea(9), nullptr);
  EXPECT_EQ(FindHoverArea(9)->level, 1);
  EXPECT_EQ(g_HoverAreas->key, 9);
  EXPECT_EQ(MoveTo(25, 25), Labels{0x100});
}

TEST_F(HoverAreas, ARestoreThatDoesNotFitChangesNothing) {
  SetHoverArea(1, 0, 0, 10, 10, 0x40, 0x44, 0);
  // The count claims two areas, which would need 4 + 2 * 32 = 68 bytes, but the block has 36. The
  // size is checked before the present list is touched, so area 1 survives.
  const uint8_t claimsTwo[4 + 32] = {2};
  EXPECT_EQ(RestoreHoverAreas(claimsTwo, sizeof claimsTwo), 0u);
  EXPECT_EQ(RestoreHoverAreas(claimsTwo, 3), 0u);
  EXPECT_EQ(RestoreHoverAreas(nullptr, 0), 0u);
  EXPECT_NE(FindHoverArea(1), nullptr);
  // A count of zero is a valid block: its four bytes are consumed and the list ends up empty,
  // unlike the refused blocks above.
  const uint8_t none[4] = {0};
  EXPECT_EQ(RestoreHoverAreas(none, sizeof none), 4u);
  EXPECT_EQ(g_HoverAreas, nullptr);
}

}  // namespace
