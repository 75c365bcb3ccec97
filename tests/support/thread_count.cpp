#include "support/thread_count.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace testing_support {

int ProcessThreadCount() {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer starts its own thread at the first thread a program
  // makes: make that happen before the first count.
  static const bool started = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)started;
#endif
  std::error_code ec;
  int n = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

bool WaitForThreadCount(int count, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (ProcessThreadCount() <= count) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace testing_support
