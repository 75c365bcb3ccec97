// The engine's frame clock: logical time that moves exactly 17 ms per drawn
// frame, the deadline of the next frame on the real clock, and the play-time
// counters that each frame adds to.
#pragma once

#include <atomic>
#include <cstdint>

struct FrameClock {
  uint8_t paused = 0;
  uint32_t pauseStart = 0;
  // Always a multiple of 17 since the last reset. Other threads read it
  // through GetFrameTime only.
  alignas(std::atomic_ref<uint32_t>::required_alignment) uint32_t logicalTime = 0;
  uint32_t skippedFrames = 0;
  uint32_t base = 0;  // real tick that corresponds to logical time 0
};

extern FrameClock g_FrameClock;

// Play time: milliseconds within the current hour and whole hours. The total
// belongs to the installation (system data), the save pair travels in saves.
extern uint32_t g_TotalPlayMs;
extern uint32_t g_TotalPlayHours;
extern uint32_t g_SavePlayMs;
extern uint32_t g_SavePlayHours;

constexpr uint32_t kFrameLengthMs = 17;
constexpr uint32_t kHourMs = 3600000;

void ResetFrameClock();
// All four play-time counters back to 0 (the system data then loads the total).
void ResetPlayTime();
// The installation's total and the pair a save brings, as hours and the
// milliseconds within the hour.
void SetTotalPlayTime(uint32_t hours, uint32_t ms);
void SetSavePlayTime(uint32_t hours, uint32_t ms);
uint32_t GetFrameTime();
uint32_t GetRealElapsedTime();
// Drops every frame whose deadline is less than 3 ms away and returns the
// deadline of the next one, in units of GetRealElapsedTime.
uint32_t NextFrameDeadline();
uint32_t GetSkippedFrameCount();
void AdvanceFrameClock();
void PauseFrameClock(int pause);
// Catches the logical time up with the real time after work longer than a frame.
void ResyncFrameClock();
