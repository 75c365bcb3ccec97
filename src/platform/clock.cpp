/*
 * Supplies the time and sleep used by the platform code, either from the steady clock or from a
 * settable counter that SleepMs moves forward without waiting.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

std::atomic<bool> g_Manual{false};
std::atomic<uint32_t> g_ManualNow{0};
std::atomic<uint32_t> g_ManualSleeps{0};

uint32_t SteadyMs() {
  using namespace std::chrono;
  // Fixed on the first call, so real time counts from about 0 and not from system start.
  static const steady_clock::time_point origin = steady_clock::now();
  auto ms = duration_cast<milliseconds>(steady_clock::now() - origin).count();
  // Wraps every 49.7 days like the system tick count it stands for.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace

uint32_t TickMs() { return g_Manual.load() ? g_ManualNow.load() : SteadyMs(); }

void SleepMs(uint32_t ms) {
  if (g_Manual.load()) {
    g_ManualNow.fetch_add(ms);
    g_ManualSleeps.fetch_add(1);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseManualClock(bool enabled, uint32_t startMs) {
  // The time and count are stored before the flag, so a thread that sees manual mode switched on
  // also sees its start time.
  g_ManualNow.store(startMs);
  g_ManualSleeps.store(0);
  g_Manual.store(enabled);
}

void SetManualTime(uint32_t ms) { g_ManualNow.store(ms); }
void AdvanceManualTime(uint32_t ms) { g_ManualNow.fetch_add(ms); }
bool IsManualClock() { return g_Manual.load(); }
uint32_t ManualSleepCount() { return g_ManualSleeps.load(); }

}  // namespace platform
