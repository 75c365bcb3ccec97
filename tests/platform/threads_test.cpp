/*
 * Exercises threads with message queues, auto-reset events, joins and the recursive lock, mostly
 * by playing a test thread against a small worker function. Workers are reached by posting to the
 * id that StartThread fills in, and they answer by message, by event or by exit code. Data passed
 * by address lives on the test's stack, so the test joins the worker before leaving. Waits on
 * workers are bounded, so a lost message shows up as a failed check and not as a hang. Lower
 * bounds on elapsed time sit a little under the nominal wait to allow for timer rounding.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/thread_count.h"

namespace {

using platform::ThreadMessage;

// Every test ends with the threads it had: what a test starts, it joins or
// sees end, so that nothing runs on while the process exits.
class Threads : public ::testing::Test {
 protected:
  // Counted before the test body starts anything, so TearDown can wait for the process to come
  // back to this number.
  void SetUp() override { before_ = testing_support::ProcessThreadCount(); }
  void TearDown() override {
    EXPECT_TRUE(testing_support::WaitForThreadCount(before_, 10000)) << "a thread of the test is still running";
  }
  int before_ = 0;
};

uint32_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Echoes every message back to the thread named by its first message, until
// 0x500 arrives.
int EchoThread(void*) {
  ThreadMessage hello;
  // The greeting's wparam holds the id to reply to. It has to be the first message posted, since
  // whatever arrives first is read as the greeting.
  if (!platform::GetThreadMessage(&hello)) return -1;
  auto reply_to = static_cast<uint32_t>(hello.wparam);
  for (;;) {
    ThreadMessage m;
    if (!platform::GetThreadMessage(&m)) return -2;
    if (m.message == 0x500) return 7;
    // The reply's number is one higher, so 0x501 comes back as 0x502. Up to 100 attempts, 10 ms
    // apart, ride out a reader whose queue is full for a while.
    platform::PostThreadMessage(reply_to, m.message + 1, m.wparam, m.lparam, 100, 10);
  }
}

TEST_F(Threads, MessagesArriveInPostingOrderAndThreadEnds) {
  uint32_t id = 0;
  platform::ThreadHandle t = platform::StartThread(&EchoThread, nullptr, &id);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(platform::PostThreadMessage(id, 1, platform::CurrentThreadId(), 0), 1);
  int value = 0;
  for (int i = 0; i < 50; ++i) {
    // The index in wparam lets the reading loop prove the order, and the pointer in lparam proves
    // that a full-width address gets through.
    ASSERT_EQ(platform::PostThreadMessage(id, 0x501, static_cast<uintptr_t>(i), reinterpret_cast<intptr_t>(&value)), 1);
  }
  for (int i = 0; i < 50; ++i) {
    ThreadMessage m;
    ASSERT_EQ(platform::GetThreadMessage(&m, 2000), 1);
    EXPECT_EQ(m.message, 0x502u);
    EXPECT_EQ(m.wparam, static_cast<uintptr_t>(i));
    EXPECT_EQ(reinterpret_cast<int*>(m.lparam), &value);  // an address survives the trip
  }
  ASSERT_EQ(platform::PostThreadMessage(id, 0x500, 0, 0), 1);
  int code = 0;
  EXPECT_EQ(platform::JoinThread(t, 10000, &code), 1);
  // 7 is returned only on the 0x500 path. A failed read would give -1 or -2.
  EXPECT_EQ(code, 7);
  platform::CloseThread(t);
}

TEST_F(Threads, PostToEndedThreadFailsAfterAllAttempts) {
  uint32_t id = 0;
  platform::ThreadHandle t = platform::StartThread([](void*) { return 0; }, nullptr, &id);
  ASSERT_NE(t, nullptr);
  // The join makes sure the thread has ended before its id is posted to.
  ASSERT_EQ(platform::JoinThread(t, 10000), 1);
  platform::CloseThread(t);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::PostThreadMessage(id, 0x503, 0, 0, 5, 10), 0);
  // Five attempts have four gaps of 10 ms, about 40 ms. A return well before that would mean the
  // retries were cut short.
  EXPECT_GE(ElapsedMs(start), 35u);
  EXPECT_EQ(platform::PostThreadMessage(0xFFFFFF, 0x503, 0, 0), 0);
}

// Shared by the test and its worker. The gate is created with the object, but nothing here closes
// it: the test does so after the join.
struct GatedConsumer {
  platform::EventHandle gate = platform::CreateAutoEvent();
  std::atomic<int> received{0};
};

// Reads nothing until the gate opens, then drains three messages.
int GatedThread(void* arg) {
  auto* c = static_cast<GatedConsumer*>(arg);
  platform::WaitAutoEvent(c->gate, platform::kInfinite);
  for (int i = 0; i < 3; ++i) {
    ThreadMessage m;
    // Only messages that really arrive are counted, so one that is lost leaves the total below 3
    // once the read times out.
    if (platform::GetThreadMessage(&m, 3000)) ++c->received;
  }
  return 0;
}

TEST_F(Threads, FullQueueRefusesUntilDrained) {
  GatedConsumer consumer;
  uint32_t id = 0;
  // The last argument limits the queue to two messages. With the worker held at the gate, the
  // first two posts fill it and the third must be refused.
  platform::ThreadHandle t = platform::StartThread(&GatedThread, &consumer, &id, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(platform::PostThreadMessage(id, 0x505, 1, 0), 1);
  EXPECT_EQ(platform::PostThreadMessage(id, 0x505, 2, 0), 1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::PostThreadMessage(id, 0x505, 3, 0, 3, 10), 0);
  // Three attempts have two gaps of 10 ms, about 20 ms.
  EXPECT_GE(ElapsedMs(start), 15u);
  // With retries the post gets through once the consumer starts reading.
  platform::SetAutoEvent(consumer.gate);
  EXPECT_EQ(platform::PostThreadMessage(id, 0x505, 3, 0, 100, 10), 1);
  EXPECT_EQ(platform::JoinThread(t, 10000), 1);
  EXPECT_EQ(consumer.received.load(), 3);
  platform::CloseThread(t);
  platform::CloseAutoEvent(consumer.gate);
}

TEST_F(Threads, GetTimesOutAndPeekFiltersByNumber) {
  ThreadMessage m;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::GetThreadMessage(&m, 30), 0);
  EXPECT_GE(ElapsedMs(start), 25u);
  EXPECT_EQ(platform::PeekThreadMessage(&m), 0);

  uint32_t self = platform::CurrentThreadId();
  ASSERT_EQ(platform::PostThreadMessage(self, 0x506, 1, 0), 1);
  ASSERT_EQ(platform::PostThreadMessage(self, 0x500, 2, 0), 1);
  ASSERT_EQ(platform::PostThreadMessage(self, 0x508, 3, 0), 1);
  // The filter is an inclusive range of message numbers, and false leaves the match in the queue.
  // It finds the second message although 0x506 is ahead of it.
  EXPECT_EQ(platform::PeekThreadMessage(&m, 0x500, 0x500, false), 1);
  EXPECT_EQ(m.wparam, 2u);
  EXPECT_EQ(platform::PeekThreadMessage(&m, 0x500, 0x500, true), 1);
  EXPECT_EQ(platform::PeekThreadMessage(&m, 0x500, 0x500, true), 0);
  // The range takes in 0x508 but not the older 0x506, which stays queued for the plain read below.
  EXPECT_EQ(platform::PeekThreadMessage(&m, 0x507, 0x510, true), 1);
  EXPECT_EQ(m.message, 0x508u);
  ASSERT_EQ(platform::GetThreadMessage(&m, 0), 1);
  EXPECT_EQ(m.message, 0x506u);
  EXPECT_EQ(platform::GetThreadMessage(&m, 0), 0);
}

TEST_F(Threads, AutoEventResetsAfterOneWait) {
  platform::EventHandle e = platform::CreateAutoEvent();
  ASSERT_NE(e, nullptr);
  // A new event starts unset, and a timeout of 0 only polls it.
  EXPECT_EQ(platform::WaitAutoEvent(e, 0), 0);
  platform::SetAutoEvent(e);
  platform::SetAutoEvent(e);  // setting twice still releases one wait
  EXPECT_EQ(platform::WaitAutoEvent(e, 0), 1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::WaitAutoEvent(e, 30), 0);
  EXPECT_GE(ElapsedMs(start), 25u);
  platform::SetAutoEvent(e);
  platform::ResetAutoEvent(e);
  EXPECT_EQ(platform::WaitAutoEvent(e, 0), 0);
  platform::CloseAutoEvent(e);
  // The second argument creates the event already set, so the first wait succeeds at once.
  platform::EventHandle initially = platform::CreateAutoEvent(nullptr, true);
  EXPECT_EQ(platform::WaitAutoEvent(initially, 0), 1);
  platform::CloseAutoEvent(initially);
  EXPECT_EQ(platform::WaitAutoEvent(nullptr, 0), 0);
}

// Opens the reply event by name and sets it, as a serving thread answers.
int ReplyThread(void*) {
  platform::EventHandle reply = platform::OpenAutoEvent("DSEGETInfo");
  // Each failure has its own exit code: 1 for no event under that name, 2 for no message in time.
  if (reply == nullptr) return 1;
  ThreadMessage m;
  if (!platform::GetThreadMessage(&m, 3000)) return 2;
  *reinterpret_cast<int*>(m.lparam) = 1;
  // Set only after the answer has been written, because the waiting thread reads it as soon as its
  // wait returns.
  platform::SetAutoEvent(reply);
  platform::CloseAutoEvent(reply);
  return 0;
}

TEST_F(Threads, NamedEventsMeetByName) {
  EXPECT_EQ(platform::OpenAutoEvent("DSEGETInfo"), nullptr);
  // Created before the thread starts, since the worker opens the event by name right away and
  // gives up if it does not exist.
  platform::EventHandle reply = platform::CreateAutoEvent("DSEGETInfo");
  ASSERT_NE(reply, nullptr);
  uint32_t id = 0;
  platform::ThreadHandle t = platform::StartThread(&ReplyThread, nullptr, &id);
  ASSERT_NE(t, nullptr);
  int answer = 0;
  ASSERT_EQ(platform::PostThreadMessage(id, 0x517, 0, reinterpret_cast<intptr_t>(&answer), 100, 10), 1);
  EXPECT_EQ(platform::WaitAutoEvent(reply, 3000), 1);
  EXPECT_EQ(answer, 1);
  int code = -1;
  EXPECT_EQ(platform::JoinThread(t, 10000, &code), 1);
  EXPECT_EQ(code, 0);
  platform::CloseThread(t);

  // Creating an event under a name in use gives another handle to the same event, so a set through
  // one releases a wait on the other.
  platform::EventHandle same = platform::CreateAutoEvent("DSEGETInfo");
  platform::SetAutoEvent(same);
  EXPECT_EQ(platform::WaitAutoEvent(reply, 0), 1);
  platform::CloseAutoEvent(same);
  platform::CloseAutoEvent(reply);
  EXPECT_EQ(platform::OpenAutoEvent("DSEGETInfo"), nullptr);  // gone with its last handle
}

TEST_F(Threads, CombinedWaitReportsEventOrMessage) {
  platform::EventHandle events[3] = {platform::CreateAutoEvent(), platform::CreateAutoEvent(),
                                     platform::CreateAutoEvent()};
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 3, true, 20), platform::kWaitTimeout);
  platform::SetAutoEvent(events[2]);
  platform::SetAutoEvent(events[1]);
  // The lowest index wins whatever the order of setting: 2 was set first, yet 1 is reported. Only
  // the reported event is reset, so the next wait finds 2.
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 3, true, 0), 1);
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 3, true, 0), 2);
  ASSERT_EQ(platform::PostThreadMessage(platform::CurrentThreadId(), 0x502, 0, 0), 1);
  // A result equal to the number of events, here 3, means that a message is waiting.
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 3, true, 0), 3);
  // With false, the queued message is ignored and only the events count.
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 3, false, 0), platform::kWaitTimeout);
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 3, true, 0), 3);  // still waiting until taken
  ThreadMessage m;
  EXPECT_EQ(platform::GetThreadMessage(&m, 0), 1);
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 3, true, 0), platform::kWaitTimeout);
  // A missing list, or one with a missing event, is waited on as nothing.
  platform::SetAutoEvent(events[0]);
  platform::EventHandle holed[2] = {events[0], nullptr};
  EXPECT_EQ(platform::WaitForEventsOrMessage(nullptr, 1, false, 0), platform::kWaitTimeout);
  EXPECT_EQ(platform::WaitForEventsOrMessage(holed, 2, false, 0), platform::kWaitTimeout);
  EXPECT_EQ(platform::WaitForEventsOrMessage(events, 1, false, 0), 0);  // still set: nothing was taken
  for (auto* e : events) platform::CloseAutoEvent(e);
}

int BlockedThread(void* arg) {
  // The time limit lets the thread end by itself even if a test stops before releasing it. The
  // exit code is 5 either way.
  platform::WaitAutoEvent(static_cast<platform::EventHandle>(arg), 3000);
  return 5;
}

TEST_F(Threads, JoinTimesOutAndGivingUpLeavesThreadRunning) {
  platform::EventHandle release = platform::CreateAutoEvent();
  uint32_t id = 0;
  platform::ThreadHandle t = platform::StartThread(&BlockedThread, release, &id);
  ASSERT_NE(t, nullptr);
  auto start = std::chrono::steady_clock::now();
  // A join that times out leaves the handle usable, so the same thread is joined again after its
  // release.
  EXPECT_EQ(platform::JoinThread(t, 50), 0);
  EXPECT_GE(ElapsedMs(start), 45u);
  platform::SetAutoEvent(release);
  int code = 0;
  EXPECT_EQ(platform::JoinThread(t, 10000, &code), 1);
  EXPECT_EQ(code, 5);
  platform::CloseThread(t);

  // Given up on while still blocked: the handle goes, the thread ends later.
  platform::ThreadHandle stuck = platform::StartThread(&BlockedThread, release, &id);
  ASSERT_NE(stuck, nullptr);
  EXPECT_EQ(platform::JoinThread(stuck, 10), 0);
  // Closing the handle neither stops the thread nor waits for it.
  platform::CloseThread(stuck);
  platform::SetAutoEvent(release);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // The post serves as a probe: it succeeds while the thread's queue exists, and the blocked
  // worker never reads these messages.
  while (platform::PostThreadMessage(id, 0x501, 0, 0) == 1 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(platform::PostThreadMessage(id, 0x501, 0, 0), 0);  // its queue went with it
  // The queue goes just before the thread itself: see it end before returning.
  EXPECT_TRUE(testing_support::WaitForThreadCount(before_, 10000));
  // Closed only now that the thread is gone, because the thread waits on this very event.
  platform::CloseAutoEvent(release);
}

TEST_F(Threads, CriticalSectionIsRecursiveAndExclusive) {
  platform::CriticalSection lock;
  lock.Enter();
  {
    platform::ScopedLock again(lock);  // the owner may enter again
    std::atomic<int> other{-1};
    uint32_t id = 0;
    struct Probe {
      platform::CriticalSection* lock;
      std::atomic<int>* result;
    } probe{&lock, &other};
    // The attempt needs a second thread, since the owner's own TryEnter would succeed.
    platform::ThreadHandle t = platform::StartThread(
        [](void* arg) {
          auto* p = static_cast<Probe*>(arg);
          bool got = p->lock->TryEnter();
          // Should the lock be obtained after all, it is given back so that it does not stay held
          // by an ended thread.
          if (got) p->lock->Leave();
          *p->result = got ? 1 : 0;
          return 0;
        },
        &probe, &id);
    ASSERT_EQ(platform::JoinThread(t, 10000), 1);
    platform::CloseThread(t);
    // 0 means refused. The initial -1 would show that the probe never ran.
    EXPECT_EQ(other.load(), 0);
  }
  // Balances the first Enter. The nested hold was given up when the ScopedLock went out of scope.
  lock.Leave();
  EXPECT_TRUE(lock.TryEnter());
  lock.Leave();
}

}  // namespace
