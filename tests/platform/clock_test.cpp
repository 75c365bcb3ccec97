/*
 * Checks the clock in both modes: manual time moves at once by the length slept or advanced, real
 * time by at least about the wait.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  platform::UseManualClock(true, 0xFFFFFFF0u);
  EXPECT_EQ(platform::TickMs(), 0xFFFFFFF0u);
  platform::SleepMs(0x20);
  EXPECT_EQ(platform::TickMs(), 0x10u);  // wraps like the system tick count
  platform::AdvanceManualTime(5);
  EXPECT_EQ(platform::TickMs(), 0x15u);
  // Back to real time, which the next test needs.
  platform::UseManualClock(false);
  EXPECT_FALSE(platform::IsManualClock());
}

TEST(Clock, RealClockAdvances) {
  uint32_t a = platform::TickMs();
  platform::SleepMs(20);
  uint32_t b = platform::TickMs();
  // The unsigned difference stays right across a wrap; 19 leaves a millisecond for rounding.
  EXPECT_GE(b - a, 19u);
}
