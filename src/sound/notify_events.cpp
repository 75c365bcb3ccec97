/*
 * Keeps the sound thread's list of notification events and turns those that fire into refills of
 * their owners' buffers. InitNotifyEvents has to run first, since it empties the list and makes
 * the stop event; channels then add entries with CreateNotifyEvent and drop them with
 * CloseNotifyEvents. WaitSoundEvents waits on the whole list at once and uses the index it gets
 * back to find the entry.
 */
#include "sound/notify_events.h"

#include <cstdio>

#include "sound/sound_stream.h"

namespace {

// Only the sound thread touches the registry; InitNotifyEvents puts it back to
// its start state when the thread starts.
struct NotifyRegistry {
  NotifyEntry entries[kMaxNotifyEvents];
  int count = 0;
  platform::EventHandle stopEvent = nullptr;
  uint32_t nameCounter = 1;
  int rampCounter = 0;
  bool upkeepTimed = true;
};

NotifyRegistry g_Notify;

// The remainder keeps the number to four digits: 12345 gives KZSTE2345, which fits the 16 bytes
// with its terminator.
void EventName(uint32_t n, char* out) { std::snprintf(out, 16, "KZSTE%04u", n % 10000); }

}  // namespace

int InitNotifyEvents() {
  g_Notify = NotifyRegistry{};
  char name[16];
  EventName(0, name);
  g_Notify.stopEvent = platform::CreateAutoEvent(name);
  return g_Notify.stopEvent != nullptr ? 1 : 0;
}

platform::EventHandle CreateNotifyEvent(CSoundStream* owner, int32_t kind) {
  if (g_Notify.count >= kMaxNotifyEvents) return nullptr;
  // Names still open after the counter wrapped, and the stop event's, are skipped.
  for (int tries = 0; tries < 10000; ++tries) {
    uint32_t n = g_Notify.nameCounter++;
    if (n % 10000 == 0) continue;
    char name[16];
    EventName(n, name);
    // Opening succeeds only if the name is taken; the handle this test gains must be closed again.
    platform::EventHandle existing = platform::OpenAutoEvent(name);
    if (existing != nullptr) {
      platform::CloseAutoEvent(existing);
      continue;
    }
    platform::EventHandle event = platform::CreateAutoEvent(name);
    if (event == nullptr) continue;
    g_Notify.entries[g_Notify.count++] = NotifyEntry{event, owner, kind};
    return event;
  }
  return nullptr;
}

platform::EventHandle StopNotifyEvent() { return g_Notify.stopEvent; }

void ResetNotifyEvents(CSoundStream* owner) {
  for (int i = 0; i < g_Notify.count; ++i) {
    if (g_Notify.entries[i].owner == owner) platform::ResetAutoEvent(g_Notify.entries[i].event);
  }
}

void CloseNotifyEvents(CSoundStream* owner) {
  int kept = 0;
  for (int i = 0; i < g_Notify.count; ++i) {
    NotifyEntry& e = g_Notify.entries[i];
    if (owner == nullptr || e.owner == owner) {
      platform::CloseAutoEvent(e.event);
    } else {
      // Kept entries move down in order and leave no gap, because WaitSoundEvents takes a wait
      // result as an index.
      g_Notify.entries[kept++] = e;
    }
  }
  for (int i = kept; i < g_Notify.count; ++i) g_Notify.entries[i] = NotifyEntry{};
  g_Notify.count = kept;
  if (owner == nullptr && g_Notify.stopEvent != nullptr) {
    platform::CloseAutoEvent(g_Notify.stopEvent);
    g_Notify.stopEvent = nullptr;
  }
}

int NotifyEventCount() { return g_Notify.count; }

int WaitSoundEvents() {
  platform::EventHandle events[kMaxNotifyEvents + 1];
  for (;;) {
    int n = 0;
    for (int i = 0; i < g_Notify.count; ++i) events[n++] = g_Notify.entries[i].event;
    // The stop event goes last: with 4 entries n is 5, results 0 to 3 are entries, 4 is the stop
    // event and 5 means messages.
    if (g_Notify.stopEvent != nullptr) events[n++] = g_Notify.stopEvent;
    int r = platform::WaitForEventsOrMessage(events, n, true, SoundWaitTimeoutMs());
    if (r == platform::kWaitTimeout) return kWaitIdle;
    if (r == n) return kWaitMessages;
    if (r >= g_Notify.count) continue;  // the stop event has no owner
    NotifyEntry entry = g_Notify.entries[r];
    if (entry.owner == nullptr) continue;
    // A pass notification refills nothing, so no block is staged and its result does not end the
    // wait.
    if (entry.kind == kNotifyPass) {
      entry.owner->WriteBlock(kNotifyPass);
      continue;
    }
    if (!entry.owner->WriteBlock(entry.kind) || !entry.owner->StageBlock()) return kWaitRefillFailed;
  }
}

void CountRamp(bool starting) {
  g_Notify.rampCounter += starting ? 1 : -1;
  if (g_Notify.rampCounter < 0) g_Notify.rampCounter = 0;
}

void SetUpkeepTimed(bool timed) { g_Notify.upkeepTimed = timed; }

uint32_t SoundWaitTimeoutMs() {
  // A running ramp wins over untimed upkeep, or a fade would stand still until the next message.
  if (g_Notify.rampCounter > 0) return kRampWaitMs;
  return g_Notify.upkeepTimed ? kIdleWaitMs : platform::kInfinite;
}
