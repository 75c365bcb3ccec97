// A program run alone, with how long it took and the most memory it held at
// once: what a tool costs, apart from the test or benchmark that starts it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct MeasuredRun {
  int exitCode = -1;  // -1 when it could not be run or did not exit
  double seconds = 0;
  long peakKb = 0;  // its resident high-water mark
};

// Runs program with args, its stderr (and stdout) in logPath. A child forked
// from this process would count this process's memory as its own, so the
// program is started from a shell in the background and reaped here.
MeasuredRun RunMeasured(const std::string& program, const std::vector<std::string>& args, const std::string& logPath);

}  // namespace testing_support
