// Collects the calls that the engine makes to its stand-ins while the
// recorder lives (it installs itself on construction and removes itself on
// destruction; one at a time).
//
//   StandInRecorder calls;
//   FinishClickWait(2);
//   EXPECT_EQ(calls.Calls("StopVoice"), (CallArgs{{1000, -1}}));
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

struct StandInCall {
  std::string name;
  std::vector<int32_t> args;
};

// The argument lists of the calls to one function, in call order.
using CallArgs = std::vector<std::vector<int32_t>>;

class StandInRecorder {
 public:
  StandInRecorder();
  ~StandInRecorder();
  StandInRecorder(const StandInRecorder&) = delete;
  StandInRecorder& operator=(const StandInRecorder&) = delete;

  // Every call so far, in order.
  std::vector<StandInCall> All() const;
  // The argument lists of the calls to name.
  CallArgs Calls(const std::string& name) const;
  int Count(const std::string& name) const;
  // The names of the calls among names, in call order (to check sequences).
  std::vector<std::string> Sequence(const std::vector<std::string>& names) const;
  void Clear();

 private:
  static void Receive(const char* name, const int32_t* args, int count);
  mutable std::mutex lock_;
  std::vector<StandInCall> calls_;
};

}  // namespace testing_support
