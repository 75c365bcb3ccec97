/*
 * Drives a CMouseCursor one frame per Update call, with the platform's manual pointer in place of
 * a real one. Moves and button releases restart the idle count, and Update then hides or shows the
 * pointer, moves a glide one step and brings up the wait stretch. The tests therefore count Update
 * calls to find the exact frame of a change. Presses also go through the hit regions, which is how
 * a scroll thumb starts a drag.
 */
#include "ui/mouse_cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/platform_state.h"
#include "platform/window.h"
#include "ui/hit_regions.h"
#include "ui/scroll_bar.h"
#include "ui/ui_hooks.h"
#include "ui/ui_state.h"

namespace {

class MouseCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUiState();
    RegisterUiHooks();
    platform::UseManualPointer(true);
  }
  void TearDown() override {
    ResetUiState();
    platform::ResetPlatformState();
  }
  // Frames until the pointer is hidden (stops after limit frames).
  static int FramesUntilHidden(CMouseCursor& c, int limit) {
    // Update runs before the check, so the result counts the calls up to and including the one
    // that left the pointer hidden.
    for (int i = 1; i <= limit; ++i) {
      c.Update();
      if (!c.systemCursorShown) return i;
    }
    return -1;
  }
  CMouseCursor cursor_;
};

TEST_F(MouseCursor, ThePointerHidesAfterItsIdleFramesAndShowsOnAMove) {
  struct Case {
    // A limit of 0 turns hiding off; a limit of 3 hides on the third frame.
    int32_t limit;
    int hiddenAt;  // -1: never within 100 frames
  } const cases[] = {{0, -1}, {1, 1}, {3, 3}, {60, 60}};
  for (const Case& c : cases) {
    CMouseCursor cursor;
    cursor.SetIdleFrames(c.limit);
    EXPECT_EQ(FramesUntilHidden(cursor, 100), c.hiddenAt) << c.limit;
    if (c.hiddenAt < 0) continue;
    cursor.OnMove(5, 5);
    EXPECT_FALSE(cursor.idleHidden) << c.limit;
    // The next frame shows it (unless that frame alone reaches the limit).
    EXPECT_EQ(FramesUntilHidden(cursor, 100), c.hiddenAt) << "counting again from 0, " << c.limit;
    if (c.limit > 1) {
      // Another position is needed, since a repeat of (5, 5) would not count as input.
      cursor.OnMove(6, 6);
      cursor.Update();
      EXPECT_TRUE(cursor.systemCursorShown) << c.limit;
    }
  }
}

TEST_F(MouseCursor, ARepeatedPositionIsNoInput) {
  cursor_.SetIdleFrames(2);
  cursor_.OnMove(10, 10);
  cursor_.Update();
  // Had this repeat counted, the idle count would be back at 0 and one more frame would not reach
  // the limit of 2.
  cursor_.OnMove(10, 10);
  cursor_.Update();
  EXPECT_FALSE(cursor_.systemCursorShown);
}

TEST_F(MouseCursor, AHeldButtonStopsBothCountsAndItsReleaseIsInput) {
  cursor_.SetIdleFrames(3);
  cursor_.Update();
  cursor_.Update();
  cursor_.Update();
  ASSERT_FALSE(cursor_.systemCursorShown);
  cursor_.OnLeftDown(0);  // a press without a move keeps it hidden
  for (int i = 0; i < 10; ++i) cursor_.Update();
  EXPECT_FALSE(cursor_.systemCursorShown);
  EXPECT_EQ(cursor_.idleCount, 3);
  EXPECT_TRUE(cursor_.OnLeftUp());
  EXPECT_FALSE(cursor_.OnLeftUp());  // no press in progress any more
  cursor_.Update();
  EXPECT_TRUE(cursor_.systemCursorShown);
  cursor_.OnRightDown();
  for (int i = 0; i < 10; ++i) cursor_.Update();
  EXPECT_TRUE(cursor_.systemCursorShown);
  // The left release set the count to 0, the one Update after it made it 1, and the held right
  // button froze it there.
  EXPECT_EQ(cursor_.idleCount, 1);
  EXPECT_TRUE(cursor_.OnRightUp());
  EXPECT_FALSE(cursor_.OnRightUp());
  // Three frames, not two: the right release restarts the count from 0 rather than going on from
  // 1.
  EXPECT_EQ(FramesUntilHidden(cursor_, 10), 3);
}

TEST_F(MouseCursor, OfferedChoicesKeepThePointerShownUntilTheyGo) {
  cursor_.SetIdleFrames(2);
  cursor_.SetForceVisible(1);
  for (int i = 0; i < 5; ++i) cursor_.Update();
  // The idle count runs out as usual and idleHidden says so; the force flag only overrules it for
  // what is shown. That is why the pointer hides one frame after the flag is cleared, with no new
  // wait.
  EXPECT_TRUE(cursor_.idleHidden);
  EXPECT_TRUE(cursor_.systemCursorShown);
  cursor_.SetForceVisible(0);
  cursor_.Update();
  EXPECT_FALSE(cursor_.systemCursorShown);
  cursor_.SetModalShown(1);  // a modal box shows it again
  cursor_.Update();
  EXPECT_TRUE(cursor_.systemCursorShown);
}

TEST_F(MouseCursor, AGlideEasesAlongTheLineAndEndsOnTheTarget) {
  platform::SetManualPointer(100, 100);
  cursor_.SetGlideSpeed(100);  // 50 steps, the first at 33.33
  // The step count fits 5000 divided by the speed: 5000 / 100 = 50 here, and 5000 / 5000 = 1 at
  // the top speed.
  EXPECT_FLOAT_EQ(cursor_.glideFrames, 50.0f);
  cursor_.GlideTo(600, 400);
  std::vector<int32_t> xs;
  int steps = 0;
  while (cursor_.glideActive && steps < 100) {
    cursor_.Update();
    ++steps;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(platform::GetPointerPosition(0, &x, &y));
    xs.push_back(x);
    // Along the straight line from (100, 100) to (600, 400).
    EXPECT_NEAR(y - 100, (x - 100) * 3 / 5, 1) << "step " << steps;
  }
  EXPECT_EQ(steps, 17);
  EXPECT_EQ(xs.back(), 600);
  // The first step lands about three quarters of the way; each step after moves on, less each time.
  EXPECT_GT(xs.front(), 100 + 500 * 70 / 100);
  // Equal neighbours are allowed because positions are whole pixels and a late step can be smaller
  // than one.
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
  int32_t x = 0, y = 0;
  platform::GetPointerPosition(0, &x, &y);
  EXPECT_EQ(y, 400);
}

TEST_F(MouseCursor, GlideSpeedsAboveTheLimitEndOnTheFirstStepAndZeroNeverMoves) {
  platform::SetManualPointer(10, 20);
  // No speed has been set yet, so the glide does not start.
  cursor_.GlideTo(500, 500);
  EXPECT_FALSE(cursor_.glideActive);
  cursor_.SetGlideSpeed(6000);
  EXPECT_FLOAT_EQ(cursor_.glideValue, 5000.0f);
  cursor_.GlideTo(500, 300);
  cursor_.Update();
  EXPECT_FALSE(cursor_.glideActive);
  int32_t x = 0, y = 0;
  platform::GetPointerPosition(0, &x, &y);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 300);
  cursor_.SetGlideSpeed(0);  // off; the step count stays
  EXPECT_FLOAT_EQ(cursor_.glideFrames, 1.0f);
  cursor_.GlideTo(0, 0);
  EXPECT_FALSE(cursor_.glideActive);
}

TEST_F(MouseCursor, ThePointerShapeTakesTheArrowAndTheEnginesOwn) {
  EXPECT_TRUE(cursor_.SetSystemCursor(1));
  EXPECT_EQ(platform::ManualPointerShape(), 1);
  EXPECT_FALSE(cursor_.SetSystemCursor(7));
  EXPECT_EQ(platform::ManualPointerShape(), 1);
  EXPECT_TRUE(cursor_.SetSystemCursor(0));
  EXPECT_EQ(platform::ManualPointerShape(), 0);
}

// Scroll bars that record the drag the cursor starts.
int g_Drags = 0;
int g_DragEnds = 0;

TEST_F(MouseCursor, APressOnAScrollThumbHoldsTheDragAndOneOnTheTrackDoesNot) {
  HitRegionOwnerOps ops;
  ops.hasHover = [](uintptr_t) { return 0; };
  ops.setHover = [](uintptr_t, int32_t) {};
  ops.beginDrag = [](uintptr_t, int32_t, int32_t) { ++g_Drags; };
  ops.endDrag = [](uintptr_t) { ++g_DragEnds; };
  SetHitRegionOwnerOps(kOwnerScrollBar, ops);
  CScrollBar bar;
  HitRegion* r = CreateHitRegion(19, 0);
  r->SetOwner(kOwnerScrollBar, OwnerOf(&bar));
  ASSERT_TRUE(r->SetType(kRegionRectList, nullptr));
  ASSERT_TRUE(r->SetRect({0, 0, 20, 200}, kScrollTrackEntry));
  ASSERT_TRUE(r->SetRect({0, 50, 20, 70}, kScrollThumbEntry));
  g_Drags = g_DragEnds = 0;
  for (int32_t focus : {kScrollTrackEntry, kScrollThumbEntry}) {
    // The stubbed setHover stores nothing, so the focused entry is set by hand to match the
    // pointer: y 10 lies in the track alone, y 60 in both rectangles.
    bar.focusEntry = focus;
    cursor_.OnMove(10, focus == kScrollThumbEntry ? 60 : 10);
    cursor_.OnLeftDown(0);
    EXPECT_EQ(cursor_.leftState, focus == kScrollThumbEntry ? 2 : 1);
    EXPECT_EQ(g_RegionCaptureActive, focus == kScrollThumbEntry ? 1 : 0);
    // A second drag start here would make g_Drags 2 at the end.
    cursor_.OnLeftDown(0);  // already pressed: nothing
    EXPECT_TRUE(cursor_.OnLeftUp());
    EXPECT_EQ(g_RegionCaptureActive, 0);
  }
  EXPECT_EQ(g_Drags, 1);
  EXPECT_EQ(g_DragEnds, 1);
  cursor_.OnMove(10, 60);
  // focusEntry still names the thumb from the loop's last pass and the pointer is on it, so the
  // level alone makes this a plain press.
  cursor_.OnLeftDown(3);  // the region answers level 0 only
  EXPECT_EQ(cursor_.leftState, 1);
  cursor_.OnLeftUp();
}

TEST_F(MouseCursor, WithoutAPictureTheWaitIconIsAbsentButItsStretchCounts) {
  struct Case {
    int32_t delay;
    int shownAt;  // -1: never within 100 frames
  } const cases[] = {{0, -1}, {1, 1}, {2, 2}};
  for (const Case& c : cases) {
    CMouseCursor cursor;
    cursor.SetWaitIcon("no_such_picture", c.delay, 0);
    int shownAt = -1;
    for (int i = 1; i <= 100 && shownAt < 0; ++i) {
      cursor.Update();
      // waitShown follows the frame count even when no picture loads, so the timing can be checked
      // while waitIcon stays null.
      if (cursor.waitShown) shownAt = i;
    }
    EXPECT_EQ(shownAt, c.shownAt) << c.delay;
    EXPECT_EQ(cursor.waitIcon, nullptr);
    // Input clears the flag at once, without waiting for an Update.
    cursor.OnMove(1, 1);
    EXPECT_FALSE(cursor.waitShown);
    // After the player's input the stretch counts again from its start.
    int shownAgainAt = -1;
    for (int i = 1; i <= 100 && shownAgainAt < 0; ++i) {
      cursor.Update();
      if (cursor.waitShown) shownAgainAt = i;
    }
    EXPECT_EQ(shownAgainAt, c.shownAt) << c.delay;
    cursor.Release();
    EXPECT_EQ(cursor.waitIconName, nullptr);
  }
}

}  // namespace
