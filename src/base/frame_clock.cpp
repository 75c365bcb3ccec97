#include "base/frame_clock.h"

#include <atomic>

#include "platform/clock.h"

FrameClock g_FrameClock;

uint32_t g_TotalPlayMs;
uint32_t g_TotalPlayHours;
uint32_t g_SavePlayMs;
uint32_t g_SavePlayHours;

namespace {

// The sound thread reads the logical time while the window thread moves it.
std::atomic_ref<uint32_t> LogicalTime() { return std::atomic_ref<uint32_t>(g_FrameClock.logicalTime); }

void AddLogicalTime(uint32_t ms) { LogicalTime().fetch_add(ms, std::memory_order_relaxed); }

// The carry fires only above a full hour, so a counter may sit at exactly
// 3,600,000 until its next step; saved play times depend on that.
void AddPlayTime(uint32_t* ms, uint32_t* hours, uint32_t add) {
  *ms += add;
  if (*ms > kHourMs) {
    *hours += 1;
    *ms -= kHourMs;
  }
}

int32_t MsAhead() {
  FrameClock& c = g_FrameClock;
  return static_cast<int32_t>(c.base + c.logicalTime + kFrameLengthMs - platform::TickMs());
}

}  // namespace

void ResetFrameClock() {
  FrameClock& c = g_FrameClock;
  c.paused = 0;
  c.pauseStart = 0;
  // A running sound thread may be reading it.
  LogicalTime().store(0, std::memory_order_relaxed);
  c.skippedFrames = 0;
  c.base = platform::TickMs();
}

void ResetPlayTime() {
  g_TotalPlayMs = g_TotalPlayHours = 0;
  g_SavePlayMs = g_SavePlayHours = 0;
}

void SetTotalPlayTime(uint32_t hours, uint32_t ms) {
  g_TotalPlayHours = hours;
  g_TotalPlayMs = ms;
}

void SetSavePlayTime(uint32_t hours, uint32_t ms) {
  g_SavePlayHours = hours;
  g_SavePlayMs = ms;
}

uint32_t GetFrameTime() { return LogicalTime().load(std::memory_order_relaxed); }

uint32_t GetRealElapsedTime() { return platform::TickMs() - g_FrameClock.base; }

uint32_t NextFrameDeadline() {
  FrameClock& c = g_FrameClock;
  c.skippedFrames = 0;
  while (MsAhead() < 3) {
    c.skippedFrames += 1;
    AddLogicalTime(kFrameLengthMs);
  }
  return c.logicalTime + kFrameLengthMs;
}

uint32_t GetSkippedFrameCount() { return g_FrameClock.skippedFrames; }

void AdvanceFrameClock() {
  AddLogicalTime(kFrameLengthMs);
  AddPlayTime(&g_TotalPlayMs, &g_TotalPlayHours, kFrameLengthMs);
  AddPlayTime(&g_SavePlayMs, &g_SavePlayHours, kFrameLengthMs);
}

void PauseFrameClock(int pause) {
  FrameClock& c = g_FrameClock;
  if (pause) {
    if (!c.paused) {
      c.pauseStart = platform::TickMs();
      c.paused = 1;
    }
  } else if (c.paused) {
    c.base += platform::TickMs() - c.pauseStart;
    c.paused = 0;
  }
}

void ResyncFrameClock() {
  FrameClock& c = g_FrameClock;
  uint32_t now = platform::TickMs();
  int32_t gap = static_cast<int32_t>(now - c.logicalTime - c.base);
  // Right after a step the logical time can be ahead of the real time; adding
  // that negative gap to an unsigned counter would wrap it into thousands of
  // hours, so only real catch-up time is counted.
  if (gap > 0) AddPlayTime(&g_TotalPlayMs, &g_TotalPlayHours, static_cast<uint32_t>(gap));
  LogicalTime().store(now - c.base, std::memory_order_relaxed);
}
