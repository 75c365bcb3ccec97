// Millisecond clock (32-bit, wrapping like the system tick count) and sleep.
// Tests switch to a manual clock that only moves when told to.
#pragma once

#include <cstdint>

namespace platform {

uint32_t TickMs();
void SleepMs(uint32_t ms);

// Manual clock for tests: while enabled, TickMs returns the set time and
// SleepMs advances it instead of sleeping.
void UseManualClock(bool enabled, uint32_t startMs = 0);
void SetManualTime(uint32_t ms);
void AdvanceManualTime(uint32_t ms);
bool IsManualClock();
// Sleeps asked for since the manual clock was switched on.
uint32_t ManualSleepCount();

}  // namespace platform
