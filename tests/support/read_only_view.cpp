/*
 * Forks a child, gives it a mount namespace in which the folder is read-only, runs the check there
 * and turns the exit code into a gtest result. What check changes in memory is lost with the
 * child, so it reports through its return value or through files.
 */
#include "support/read_only_view.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace testing_support {

namespace {

constexpr int kCheckFailed = 1;
constexpr int kNoView = 2;

bool WriteWhole(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A user without privileges gets them in a user namespace of its own first.
bool EnterOwnMountNamespace() {
  if (geteuid() == 0) return unshare(CLONE_NEWNS) == 0;
  // The ids are read before unshare, since in a new user namespace they show as the overflow id
  // until mapped. Uid 1000 gives the map line "1000 1000 1". setgroups must be denied before
  // gid_map, or the kernel refuses that write from an unprivileged process.
  const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
  return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteWhole("/proc/self/setgroups", "deny") &&
         WriteWhole("/proc/self/uid_map", uid + " " + uid + " 1") &&
         WriteWhole("/proc/self/gid_map", gid + " " + gid + " 1");
}

[[noreturn]] void RunChild(const std::string& folder, const std::function<bool()>& check) {
  const char* p = folder.c_str();
  // Private propagation comes first and keeps the later mounts out of the parent's namespace. The
  // bind makes the folder a mount point, which the remount can then turn read-only.
  if (!EnterOwnMountNamespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(p, p, nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      mount(nullptr, p, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    std::fprintf(stderr, "read-only view of %s: %s\n", p, std::strerror(errno));
    _exit(kNoView);
  }
  // _exit skips the exit handlers and stdio buffers inherited from the test program.
  _exit(check() ? 0 : kCheckFailed);
}

}  // namespace

::testing::AssertionResult InReadOnlyView(const std::string& folder, const std::function<bool()>& check) {
  // Output still buffered would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
  if (child == 0) RunChild(folder, check);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return ::testing::AssertionFailure() << "waitpid: " << std::strerror(errno);
  }
  if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "the child ended with status " << status;
  if (WEXITSTATUS(status) == kNoView) return ::testing::AssertionFailure() << "no read-only view of " << folder;
  if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "the check failed in the read-only view";
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
