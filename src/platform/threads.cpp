/*
 * Gives threads message queues and auto-reset events. One table, reached through Sync(), holds
 * queues by thread id and events by name; one mutex guards it, and posts, event sets and thread
 * ends notify its one condition. A queue enters the table in StartThread or on a thread's first
 * CurrentThreadId call, and leaves when the thread ends. The mutex is not recursive, so
 * CurrentThreadId and RemoveQueue must be called without holding it.
 */
#include "platform/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct MessageQueue {
  std::deque<ThreadMessage> messages;
  size_t capacity = kDefaultQueueCapacity;
};

struct EventState {
  bool signalled = false;
};

// Every queue and event shares one lock and one condition: waits can then
// watch events and a queue together, and the handful of threads involved
// makes waking them all on a change cheap.
struct SyncState {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<uint32_t, std::shared_ptr<MessageQueue>> queues;
  // Weak, so a name does not keep its event alive; only the handles do.
  std::map<std::string, std::weak_ptr<EventState>> namedEvents;
};

// Never destroyed: threads that outlive main's statics may still touch it.
SyncState& Sync() {
  static SyncState* state = new SyncState;
  return *state;
}

std::atomic<uint32_t> g_NextThreadId{1};

// Id 0 means "no id yet", so it is skipped when the counter wraps: after 0xFFFFFFFF the first
// fetch gives 0 and the second gives 1.
uint32_t NewThreadId() {
  uint32_t id = g_NextThreadId.fetch_add(1);
  if (id == 0) id = g_NextThreadId.fetch_add(1);
  return id;
}

void RemoveQueue(uint32_t id) {
  SyncState& sync = Sync();
  std::lock_guard<std::mutex> guard(sync.mutex);
  sync.queues.erase(id);
  sync.changed.notify_all();
}

// The calling thread's id; its queue is dropped when the thread ends.
struct CurrentThread {
  uint32_t id = 0;
  // Once a StartThread routine has returned, the id is already 0 here; this removal serves threads
  // that registered themselves through CurrentThreadId.
  ~CurrentThread() {
    if (id != 0) RemoveQueue(id);
  }
};

thread_local CurrentThread t_Current;

// Waits on the shared condition until `ready` holds or the time-out passes.
// Returns the final value of `ready`; called with the lock held.
template <typename Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Ready ready) {
  SyncState& sync = Sync();
  // Taken as a number, kInfinite would be a wait of about 49.7 days, so it gets a wait without a
  // deadline.
  if (timeoutMs == kInfinite) {
    sync.changed.wait(lock, ready);
    return true;
  }
  // The deadline is fixed once, so wake-ups meant for other waiters do not stretch the time-out.
  return sync.changed.wait_until(lock, SteadyClock::now() + std::chrono::milliseconds(timeoutMs), ready);
}

std::shared_ptr<MessageQueue> OwnQueueLocked() {
  SyncState& sync = Sync();
  auto it = sync.queues.find(t_Current.id);
  return it == sync.queues.end() ? nullptr : it->second;
}

// Both bounds are inclusive; since 0, 0 accepts everything, message 0 cannot be asked for alone.
bool InRange(uint32_t message, uint32_t first, uint32_t last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

}  // namespace

struct ThreadObject {
  std::thread thread;
  uint32_t id = 0;
  // Shared with the running thread, which may outlive this handle.
  struct Shared {
    bool done = false;
    int exitCode = 0;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

struct EventObject {
  std::shared_ptr<EventState> state;
};

ThreadHandle StartThread(ThreadRoutine routine, void* arg, uint32_t* threadId, int queueCapacity) {
  if (routine == nullptr) return nullptr;
  auto handle = std::make_unique<ThreadObject>();
  handle->id = NewThreadId();
  {
    SyncState& sync = Sync();
    std::lock_guard<std::mutex> guard(sync.mutex);
    auto queue = std::make_shared<MessageQueue>();
    queue->capacity = queueCapacity > 0 ? static_cast<size_t>(queueCapacity) : 1;
    sync.queues[handle->id] = std::move(queue);
  }
  // The thread gets copies, not the handle, because CloseThread may delete the handle while the
  // routine still runs.
  uint32_t id = handle->id;
  auto shared = handle->shared;
  try {
    handle->thread = std::thread([routine, arg, id, shared] {
      // Set before the routine runs, so CurrentThreadId inside it finds the queue registered above
      // instead of making a second one.
      t_Current.id = id;
      int code = routine(arg);
      SyncState& sync = Sync();
      std::lock_guard<std::mutex> guard(sync.mutex);
      // The queue goes and done is set under one lock, so whoever sees the thread as done also
      // finds posts to its id failing.
      sync.queues.erase(id);
      t_Current.id = 0;
      shared->exitCode = code;
      shared->done = true;
      sync.changed.notify_all();
    });
  } catch (const std::system_error&) {
    // std::thread throws when the system cannot start a thread; the queue registered in advance
    // must then go, as no thread will drop it.
    RemoveQueue(id);
    return nullptr;
  }
  if (threadId != nullptr) *threadId = id;
  return handle.release();
}

int JoinThread(ThreadHandle thread, uint32_t timeoutMs, int* exitCode) {
  if (thread == nullptr) return 0;
  {
    std::unique_lock<std::mutex> lock(Sync().mutex);
    if (!WaitUntil(lock, timeoutMs, [&] { return thread->shared->done; })) return 0;
    if (exitCode != nullptr) *exitCode = thread->shared->exitCode;
  }
  if (thread->thread.joinable()) thread->thread.join();
  return 1;
}

void CloseThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  // Destroying a std::thread that is still joinable ends the program, so it is joined or detached
  // before the delete. A detached thread still writes its result into the Shared it co-owns.
  if (thread->thread.joinable()) {
    bool done;
    {
      std::lock_guard<std::mutex> guard(Sync().mutex);
      done = thread->shared->done;
    }
    if (done) {
      thread->thread.join();
    } else {
      thread->thread.detach();
    }
  }
  delete thread;
}

uint32_t CurrentThreadId() {
  if (t_Current.id == 0) {
    uint32_t id = NewThreadId();
    SyncState& sync = Sync();
    std::lock_guard<std::mutex> guard(sync.mutex);
    sync.queues[id] = std::make_shared<MessageQueue>();
    t_Current.id = id;
  }
  return t_Current.id;
}

int PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wparam, intptr_t lparam, int attempts,
                      uint32_t delayMs) {
  if (attempts < 1) attempts = 1;
  SyncState& sync = Sync();
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // Sleeps before taking the lock, so the receiver can empty its queue meanwhile. With 3
    // attempts and 10 ms there are at most two sleeps, 20 ms.
    if (attempt > 0 && delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    std::lock_guard<std::mutex> guard(sync.mutex);
    auto it = sync.queues.find(threadId);
    if (it == sync.queues.end() || it->second->messages.size() >= it->second->capacity) continue;
    it->second->messages.push_back(ThreadMessage{message, wparam, lparam});
    sync.changed.notify_all();
    return 1;
  }
  return 0;
}

int GetThreadMessage(ThreadMessage* out, uint32_t timeoutMs) {
  CurrentThreadId();
  std::unique_lock<std::mutex> lock(Sync().mutex);
  std::shared_ptr<MessageQueue> queue = OwnQueueLocked();
  if (queue == nullptr) return 0;
  if (!WaitUntil(lock, timeoutMs, [&] { return !queue->messages.empty(); })) return 0;
  if (out != nullptr) *out = queue->messages.front();
  queue->messages.pop_front();
  return 1;
}

int PeekThreadMessage(ThreadMessage* out, uint32_t first, uint32_t last, bool remove) {
  CurrentThreadId();
  std::lock_guard<std::mutex> guard(Sync().mutex);
  std::shared_ptr<MessageQueue> queue = OwnQueueLocked();
  if (queue == nullptr) return 0;
  for (auto it = queue->messages.begin(); it != queue->messages.end(); ++it) {
    if (!InRange(it->message, first, last)) continue;
    if (out != nullptr) *out = *it;
    if (remove) queue->messages.erase(it);
    return 1;
  }
  return 0;
}

EventHandle CreateAutoEvent(const char* name, bool initiallySet) {
  SyncState& sync = Sync();
  std::lock_guard<std::mutex> guard(sync.mutex);
  std::shared_ptr<EventState> state;
  if (name != nullptr && name[0] != '\0') {
    // A new name gets an empty slot here; lock() gives null for it and for one whose event is
    // gone. Only then does initiallySet count: an existing event keeps its state.
    std::weak_ptr<EventState>& slot = sync.namedEvents[name];
    state = slot.lock();
    if (state == nullptr) {
      state = std::make_shared<EventState>();
      state->signalled = initiallySet;
      slot = state;
    }
  } else {
    state = std::make_shared<EventState>();
    state->signalled = initiallySet;
  }
  return new EventObject{std::move(state)};
}

EventHandle OpenAutoEvent(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  SyncState& sync = Sync();
  std::lock_guard<std::mutex> guard(sync.mutex);
  auto it = sync.namedEvents.find(name);
  if (it == sync.namedEvents.end()) return nullptr;
  std::shared_ptr<EventState> state = it->second.lock();
  if (state == nullptr) {
    sync.namedEvents.erase(it);
    return nullptr;
  }
  return new EventObject{std::move(state)};
}

void CloseAutoEvent(EventHandle event) {
  if (event == nullptr) return;
  SyncState& sync = Sync();
  std::lock_guard<std::mutex> guard(sync.mutex);
  // Must come before the sweep: while this reference lives, the event's own name would not count
  // as expired.
  event->state.reset();
  delete event;
  // Forget names whose last handle is gone, so a later create starts afresh.
  for (auto it = sync.namedEvents.begin(); it != sync.namedEvents.end();) {
    it = it->second.expired() ? sync.namedEvents.erase(it) : std::next(it);
  }
}

void SetAutoEvent(EventHandle event) {
  if (event == nullptr) return;
  SyncState& sync = Sync();
  std::lock_guard<std::mutex> guard(sync.mutex);
  // A flag, not a count: two sets before any wait release one waiter.
  event->state->signalled = true;
  sync.changed.notify_all();
}

void ResetAutoEvent(EventHandle event) {
  if (event == nullptr) return;
  std::lock_guard<std::mutex> guard(Sync().mutex);
  event->state->signalled = false;
}

int WaitAutoEvent(EventHandle event, uint32_t timeoutMs) {
  return WaitForEventsOrMessage(&event, 1, false, timeoutMs) == 0 ? 1 : 0;
}

int WaitForEventsOrMessage(const EventHandle* events, int count, bool wakeOnMessage, uint32_t timeoutMs) {
  if (count < 0 || (count > 0 && events == nullptr)) return kWaitTimeout;
  for (int i = 0; i < count; ++i) {
    if (events[i] == nullptr) return kWaitTimeout;
  }
  if (wakeOnMessage) CurrentThreadId();
  std::unique_lock<std::mutex> lock(Sync().mutex);
  std::shared_ptr<MessageQueue> queue = wakeOnMessage ? OwnQueueLocked() : nullptr;
  int result = kWaitTimeout;
  // The predicate takes what it finds: it clears the event itself, under the lock, so one set
  // releases one waiter. Events go before messages and low indices first. With two events both
  // set, the result is 0 and event 1 stays set; with neither set and a message queued it is 2, and
  // the message stays in the queue.
  WaitUntil(lock, timeoutMs, [&] {
    for (int i = 0; i < count; ++i) {
      if (events[i]->state->signalled) {
        events[i]->state->signalled = false;
        result = i;
        return true;
      }
    }
    if (queue != nullptr && !queue->messages.empty()) {
      result = count;
      return true;
    }
    return false;
  });
  return result;
}

}  // namespace platform
