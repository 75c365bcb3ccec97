#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

std::string TestLockName() { return "kesto-test-lock-" + std::to_string(getpid()); }

TEST(SingleInstance, SecondStartIsRefusedAndAsksTheHolderToRaise) {
  const std::string name = TestLockName();
  ASSERT_EQ(platform::AcquireInstanceLock(name.c_str()), platform::kInstanceLockHeld);
  EXPECT_TRUE(platform::HoldsInstanceLock());
  EXPECT_EQ(platform::TakeRaiseRequests(), 0);

  EXPECT_EQ(platform::AcquireInstanceLock(name.c_str()), platform::kInstanceRaisedOther);
  int raised = 0;
  // Bounded by time, not by tries: a loaded machine may be slow to deliver.
  for (int waited = 0; waited < 5000 && raised == 0; waited += 2) {
    raised = platform::TakeRaiseRequests();
    if (raised == 0) usleep(2000);
  }
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(platform::TakeRaiseRequests(), 0);  // each request is taken once

  platform::ReleaseInstanceLock();
  EXPECT_FALSE(platform::HoldsInstanceLock());
  // The name is free again at once: nothing stale is left behind.
  EXPECT_EQ(platform::AcquireInstanceLock(name.c_str()), platform::kInstanceLockHeld);
  platform::ReleaseInstanceLock();
}

TEST(SingleInstance, LockNamesAreIndependent) {
  const std::string a = TestLockName() + "-a";
  const std::string b = TestLockName() + "-b";
  ASSERT_EQ(platform::AcquireInstanceLock(a.c_str()), platform::kInstanceLockHeld);
  // A second name does not replace the lock held; it is free, so it is not refused.
  EXPECT_EQ(platform::AcquireInstanceLock(b.c_str()), platform::kInstanceLockHeld);
  EXPECT_EQ(platform::AcquireInstanceLock(a.c_str()), platform::kInstanceRaisedOther);
  platform::ReleaseInstanceLock();
  EXPECT_EQ(platform::AcquireInstanceLock(""), platform::kInstanceHeldByOther);
}

TEST(SingleInstance, LockIsNotInheritedByStartedPrograms) {
  const std::string name = TestLockName() + "-exec";
  ASSERT_EQ(platform::AcquireInstanceLock(name.c_str()), platform::kInstanceLockHeld);
  // A child that keeps the descriptors open would keep the lock alive after we
  // end; count the child's open sockets after exec.
  std::string cmd = "test -z \"$(ls -l /proc/self/fd 2>/dev/null | grep socket)\"";
  EXPECT_EQ(system(cmd.c_str()), 0);
  platform::ReleaseInstanceLock();
}

}  // namespace
