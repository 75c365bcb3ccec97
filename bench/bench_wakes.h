// How often a process's threads went to sleep and woke again: the sum of
// every thread's voluntary context switches, read from /proc (0 where there
// is none). An idle program's CPU goes mostly to its wakes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace benchsupport {

inline uint64_t ProcessWakes() {
  uint64_t total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      constexpr const char* kKey = "voluntary_ctxt_switches:";
      if (line.rfind(kKey, 0) == 0) total += std::stoull(line.substr(std::char_traits<char>::length(kKey)));
    }
  }
  return total;
}

}  // namespace benchsupport
