/*
 * Records posted sound requests through the engine's global tap. The tap passes no object, so the
 * static Receive finds the live recorder through g_ActiveRecorder.
 */
#include "support/sound_request_recorder.h"

#include <cstdio>
#include <cstdlib>

#include "sound/sound_requests.h"

namespace testing_support {

namespace {

SoundRequestRecorder* g_ActiveRecorder = nullptr;

}  // namespace

SoundRequestRecorder::SoundRequestRecorder() {
  // A second recorder would take over the tap, and its destructor would then leave the first
  // without one.
  if (g_ActiveRecorder != nullptr) {
    std::fprintf(stderr, "a sound request recorder is already installed\n");
    std::abort();
  }
  // Set before the tap, so a request arriving at once finds its recorder.
  g_ActiveRecorder = this;
  g_SoundRequestTap = &SoundRequestRecorder::Receive;
}

SoundRequestRecorder::~SoundRequestRecorder() {
  g_SoundRequestTap = nullptr;
  g_ActiveRecorder = nullptr;
}

// Requests may be posted from the engine's worker threads too.
void SoundRequestRecorder::Receive(const char* name, const int32_t* args, int count) {
  SoundRequestRecorder* self = g_ActiveRecorder;
  if (self == nullptr) return;
  std::lock_guard<std::mutex> hold(self->lock_);
  self->requests_.push_back(SoundRequest{name, std::vector<int32_t>(args, args + count)});
}

CallArgs SoundRequestRecorder::Calls(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  CallArgs out;
  for (const SoundRequest& r : requests_) {
    if (r.name == name) out.push_back(r.args);
  }
  return out;
}

// Takes no lock itself: Calls locks the mutex, which is not recursive.
int SoundRequestRecorder::Count(const std::string& name) const { return static_cast<int>(Calls(name).size()); }

}  // namespace testing_support
