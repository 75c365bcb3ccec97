// Collects the requests that the engine posts to the sound thread while the
// recorder lives (it installs itself on construction and removes itself on
// destruction; one at a time).
//
//   SoundRequestRecorder requests;
//   FinishClickWait(2);
//   EXPECT_EQ(requests.Calls("StopVoice"), (CallArgs{{1000, -1}}));
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

struct SoundRequest {
  std::string name;
  std::vector<int32_t> args;
};

// The argument lists of the requests of one name, in request order.
using CallArgs = std::vector<std::vector<int32_t>>;

class SoundRequestRecorder {
 public:
  SoundRequestRecorder();
  ~SoundRequestRecorder();
  SoundRequestRecorder(const SoundRequestRecorder&) = delete;
  SoundRequestRecorder& operator=(const SoundRequestRecorder&) = delete;

  // The argument lists of the requests of name.
  CallArgs Calls(const std::string& name) const;
  int Count(const std::string& name) const;

 private:
  static void Receive(const char* name, const int32_t* args, int count);
  mutable std::mutex lock_;
  std::vector<SoundRequest> requests_;
};

}  // namespace testing_support
