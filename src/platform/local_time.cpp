/*
 * Splits Unix time into local calendar fields through localtime_r; a fixed time, once set,
 * replaces the clock in GetLocalTime but leaves ToLocalTime unaffected.
 */
#include "platform/local_time.h"

#include <time.h>

#include <mutex>

namespace platform {
namespace {

std::mutex g_Lock;
bool g_Fixed = false;
LocalTime g_FixedTime;

}  // namespace

LocalTime GetLocalTime() {
  {
    // Flag and value are read under one lock, so a half-written fixed time is never returned.
    std::lock_guard<std::mutex> hold(g_Lock);
    if (g_Fixed) return g_FixedTime;
  }
  LocalTime out;
  time_t now = time(nullptr);
  struct tm parts {};
  if (localtime_r(&now, &parts) == nullptr) return out;
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  out.year = parts.tm_year + 1900;
  out.month = parts.tm_mon + 1;
  out.day = parts.tm_mday;
  out.hour = parts.tm_hour;
  out.minute = parts.tm_min;
  out.second = parts.tm_sec;
  return out;
}

bool ToLocalTime(int64_t seconds, LocalTime* out) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts {};
  if (!out || localtime_r(&t, &parts) == nullptr) return false;
  out->year = parts.tm_year + 1900;
  out->month = parts.tm_mon + 1;
  out->day = parts.tm_mday;
  out->hour = parts.tm_hour;
  out->minute = parts.tm_min;
  out->second = parts.tm_sec;
  return true;
}

void UseFixedLocalTime(const LocalTime* fixed) {
  std::lock_guard<std::mutex> hold(g_Lock);
  // Null brings the real clock back.
  g_Fixed = fixed != nullptr;
  if (fixed != nullptr) g_FixedTime = *fixed;
}

}  // namespace platform
