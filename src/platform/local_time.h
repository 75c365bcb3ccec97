// The local calendar date and time of day. Tests may fix it.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
  int32_t year = 0;
  int32_t month = 0;  // 1-12
  int32_t day = 0;    // of the month
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

LocalTime GetLocalTime();
// A time in seconds since 1970 as the local calendar gives it.
bool ToLocalTime(int64_t seconds, LocalTime* out);
// While a fixed time is set, GetLocalTime returns it; null goes back to the
// system clock.
void UseFixedLocalTime(const LocalTime* fixed);

}  // namespace platform
