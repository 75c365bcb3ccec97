// Threads with message queues, auto-reset events (optionally named, so two
// sides can meet by name), combined waits and recursive locks: the small set
// of threading services the sound thread, the image worker and the movie
// decoder are written against.
#pragma once

#include <cstdint>
#include <mutex>

namespace platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr int kDefaultQueueCapacity = 10000;

// One thread message: a message number and two parameters wide enough to
// carry an address.
struct ThreadMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

struct ThreadObject;
using ThreadHandle = ThreadObject*;
using ThreadRoutine = int (*)(void* arg);

// Starts `routine` (arg) on a new thread whose message queue exists before the
// routine runs, so posts made right after the start are kept. Returns null on
// failure; *threadId receives the id to post to. The queue holds at most
// `queueCapacity` messages and goes away when the routine returns.
ThreadHandle StartThread(ThreadRoutine routine, void* arg, uint32_t* threadId,
                         int queueCapacity = kDefaultQueueCapacity);
// Waits up to timeoutMs for the thread to end: 1 ended (its exit code is
// stored when exitCode is given), 0 still running.
int JoinThread(ThreadHandle thread, uint32_t timeoutMs, int* exitCode = nullptr);
// Releases the handle. A thread that is still running is given up on: it
// keeps running on its own and nothing waits for it any more.
void CloseThread(ThreadHandle thread);

// Id of the calling thread (never 0). Threads not started by StartThread get
// an id and a queue the first time they ask for either.
uint32_t CurrentThreadId();

// Posts a message to a thread's queue, trying up to `attempts` times with
// `delayMs` between the attempts (attempts below 1 count as 1). Fails (0)
// when the thread has no queue (it ended or never existed) or the queue stays
// full; 1 when queued. Posts of one sender arrive in posting order.
int PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wparam, intptr_t lparam, int attempts = 1,
                      uint32_t delayMs = 0);

// Takes the oldest message of the calling thread's queue, waiting up to
// timeoutMs for one: 1 taken, 0 time-out.
int GetThreadMessage(ThreadMessage* out, uint32_t timeoutMs = kInfinite);
// Looks for the oldest message numbered first..last (0, 0: any) without
// waiting; with remove set it is taken out of the queue. 1 found, 0 none.
int PeekThreadMessage(ThreadMessage* out, uint32_t first = 0, uint32_t last = 0, bool remove = true);

struct EventObject;
using EventHandle = EventObject*;

// Creates an auto-reset event, initially not signalled. With a name, a
// second create or open of the same name gets the same event; the event
// lives until the last handle to it is closed. Returns null on failure.
EventHandle CreateAutoEvent(const char* name = nullptr, bool initiallySet = false);
// Opens an existing named event; null when no event has that name.
EventHandle OpenAutoEvent(const char* name);
void CloseAutoEvent(EventHandle event);
void SetAutoEvent(EventHandle event);
void ResetAutoEvent(EventHandle event);
// Waits up to timeoutMs: 1 signalled (the event is reset again by this
// waiter), 0 time-out or no event.
int WaitAutoEvent(EventHandle event, uint32_t timeoutMs);

inline constexpr int kWaitTimeout = -1;
// Waits for any of `count` events or, with wakeOnMessage, for a message in
// the calling thread's queue. Returns the index of the first signalled event
// (which is reset), `count` when a message is waiting, kWaitTimeout on
// time-out or bad arguments.
int WaitForEventsOrMessage(const EventHandle* events, int count, bool wakeOnMessage, uint32_t timeoutMs);

// A lock that the owning thread may enter again (like the critical sections
// the engine's tables were designed around).
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& lock) : lock_(lock) { lock_.Enter(); }
  ~ScopedLock() { lock_.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& lock_;
};

}  // namespace platform
