/*
 * Checks the logical frame time, which moves in steps of 17 ms, against real time taken from a
 * manual clock, so that each number is exact. Late frames are skipped to catch up, a pause hides
 * the time it lasted, and a resync moves the logical time to the real one. The clock and the play
 * time counters are global, so both are reset before each test.
 */
#include "base/frame_clock.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseManualClock(true, 50000);
    ResetFrameClock();
    ResetPlayTime();
  }
  void TearDown() override { platform::UseManualClock(false); }
};

TEST_F(FrameClockTest, DeadlineSkipsLateFrames) {
  struct Case {
    uint32_t lateMs;  // real time past the logical time
    uint32_t skipped;
    uint32_t msAheadAfter;
  };
  const Case cases[] = {
      {0, 0, 17},    // on time: next deadline a whole frame away
      {14, 0, 3},    // exactly 3 ms left is still drawn
      {15, 1, 19},   // 2 ms left: dropped
      {100, 6, 19},  // the sixth would have had only 2 ms
      {102, 6, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lateMs);
    // The manual clock keeps running from case to case; the reset makes its present time the new
    // zero, so lateMs counts from there.
    ResetFrameClock();
    platform::AdvanceManualTime(c.lateMs);
    uint32_t deadline = NextFrameDeadline();
    EXPECT_EQ(GetSkippedFrameCount(), c.skipped);
    EXPECT_EQ(GetFrameTime(), 17 * c.skipped);
    // The time left is 17 * (skipped + 1) - lateMs. At 15 ms late the first deadline leaves 2 ms
    // and is dropped, and the next leaves 34 - 15 = 19.
    EXPECT_EQ(deadline - GetRealElapsedTime(), c.msAheadAfter);
  }
}

// The carry needs more than 3600000 ms: 3599983 + 17 is exactly one hour and stays as it is, while
// 3599990 + 17 = 3600007 becomes one hour and 7 ms.
TEST_F(FrameClockTest, AdvanceCarriesHoursOnlyAboveOneHour) {
  struct Case {
    uint32_t startMs;
    uint32_t ms;
    uint32_t hours;
  };
  const Case cases[] = {
      {3599990, 7, 1},
      {3599983, 3600000, 0},
      {3600000, 17, 1},
      {0, 17, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startMs);
    g_TotalPlayMs = g_SavePlayMs = c.startMs;
    g_TotalPlayHours = g_SavePlayHours = 4;
    uint32_t before = GetFrameTime();
    AdvanceFrameClock();
    EXPECT_EQ(GetFrameTime(), before + 17);
    EXPECT_EQ(g_TotalPlayMs, c.ms);
    EXPECT_EQ(g_TotalPlayHours, 4 + c.hours);
    EXPECT_EQ(g_SavePlayMs, c.ms);
    EXPECT_EQ(g_SavePlayHours, 4 + c.hours);
  }
}

TEST_F(FrameClockTest, PauseHidesThePausedSpan) {
  AdvanceFrameClock();
  PauseFrameClock(1);
  platform::AdvanceManualTime(5000);
  PauseFrameClock(1);  // a second pause keeps the first start
  platform::AdvanceManualTime(5000);
  PauseFrameClock(0);
  PauseFrameClock(0);  // resume without a pause does nothing
  EXPECT_EQ(GetFrameTime(), 17u);
  // Both 5000 ms spans are hidden. Had the second pause replaced the first start, 5000 ms would
  // show here.
  EXPECT_EQ(GetRealElapsedTime(), 0u);
  NextFrameDeadline();
  EXPECT_EQ(GetSkippedFrameCount(), 0u);
}

TEST_F(FrameClockTest, ResyncCountsTheGapInTotalPlayTimeOnly) {
  platform::AdvanceManualTime(2000);
  ResyncFrameClock();
  EXPECT_EQ(GetFrameTime(), 2000u);
  EXPECT_EQ(g_TotalPlayMs, 2000u);
  EXPECT_EQ(g_SavePlayMs, 0u);

  // 3599000 + 1500 = 3600500, which carries into one hour and 500 ms.
  g_TotalPlayMs = 3599000;
  platform::AdvanceManualTime(1500);
  ResyncFrameClock();
  EXPECT_EQ(g_TotalPlayHours, 1u);
  EXPECT_EQ(g_TotalPlayMs, 500u);
}

TEST_F(FrameClockTest, ResyncWithTheClockAheadLeavesCountersIntact) {
  AdvanceFrameClock();  // logical 17 ms, real 0 ms
  g_TotalPlayMs = 5;
  g_TotalPlayHours = 2;
  // Real time is 17 ms behind here. As an unsigned difference, 0 - 17 would wrap to 4294967279 and
  // add weeks to the play time, so the gap must not be counted, though the logical time still
  // moves back to 0.
  ResyncFrameClock();
  EXPECT_EQ(g_TotalPlayMs, 5u);
  EXPECT_EQ(g_TotalPlayHours, 2u);
  EXPECT_EQ(GetFrameTime(), 0u);
}

}  // namespace
