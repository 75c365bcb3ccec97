// What a measured child process of the start-up benchmark writes when its
// picture is up: the CPU time of its whole process (every thread, loading and
// relocation included) and its peak resident memory, then it leaves at once.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace benchsupport {

// Peak resident memory of this process in kilobytes.
inline long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Writes "cpu_seconds peak_kb" to `path` and ends the process without
// tearing anything down; 1 when the file cannot be written.
inline int ReportChildFigures(const char* path) {
  const double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  std::FILE* f = std::fopen(path, "w");
  if (!f) return 1;
  std::fprintf(f, "%.6f %ld\n", cpu, PeakResidentKb());
  std::fclose(f);
  std::_Exit(0);
}

}  // namespace benchsupport
