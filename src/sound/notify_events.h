// The sound thread's buffer notifications: events named "KZSTE" and four
// digits, each owned by one channel and telling which block to refill, the
// shared stop event, and the wait time-out that shortens while ramps run
// and goes away while no pass has anything to do by time.
#pragma once

#include <cstdint>

#include "platform/threads.h"

class CSoundStream;

inline constexpr int kMaxNotifyEvents = 256;
inline constexpr uint32_t kIdleWaitMs = 300;
inline constexpr uint32_t kRampWaitMs = 100;
// Kind of the notification that counts one pass round the buffer.
inline constexpr int32_t kNotifyPass = 3;

struct NotifyEntry {
  platform::EventHandle event = nullptr;
  CSoundStream* owner = nullptr;
  int32_t kind = 0;
};

// Clears the registry and creates the stop event ("KZSTE0000"); 1 on success.
int InitNotifyEvents();
platform::EventHandle CreateNotifyEvent(CSoundStream* owner, int32_t kind);
platform::EventHandle StopNotifyEvent();
void ResetNotifyEvents(CSoundStream* owner);
// Closes the owner's events, or with null every event and the stop event.
void CloseNotifyEvents(CSoundStream* owner);
int NotifyEventCount();

// Result of WaitSoundEvents.
enum SoundWaitResult : int { kWaitIdle = 0, kWaitMessages = 1, kWaitRefillFailed = 2 };
// Waits for notifications and messages; refills blocks as notifications come.
int WaitSoundEvents();

// Channels and slots that start or end a ramp count here.
void CountRamp(bool starting);
// Set after each pass: whether a later pass has timed work (see
// SoundUpkeep); without it the thread waits for a message or a notification.
void SetUpkeepTimed(bool timed);
uint32_t SoundWaitTimeoutMs();
