#include "support/stand_in_recorder.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "core/stand_in_calls.h"
#include "sound/sound_requests.h"

namespace testing_support {

namespace {

StandInRecorder* g_ActiveRecorder = nullptr;

}  // namespace

StandInRecorder::StandInRecorder() {
  if (g_ActiveRecorder != nullptr) {
    std::fprintf(stderr, "a stand-in recorder is already installed\n");
    std::abort();
  }
  // Set before the hooks, so the first call reported already finds its recorder.
  g_ActiveRecorder = this;
  SetStandInCallHook(&StandInRecorder::Receive);
  // The sound requests report themselves the same way.
  g_SoundRequestTap = &StandInRecorder::Receive;
}

StandInRecorder::~StandInRecorder() {
  ResetStandInCallHook();
  g_SoundRequestTap = nullptr;
  g_ActiveRecorder = nullptr;
}

// Stand-ins may be called from the engine's worker threads too.
void StandInRecorder::Receive(const char* name, const int32_t* args, int count) {
  StandInRecorder* self = g_ActiveRecorder;
  if (self == nullptr) return;
  std::lock_guard<std::mutex> hold(self->lock_);
  self->calls_.push_back(StandInCall{name, std::vector<int32_t>(args, args + count)});
}

std::vector<StandInCall> StandInRecorder::All() const {
  std::lock_guard<std::mutex> hold(lock_);
  return calls_;
}

CallArgs StandInRecorder::Calls(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  CallArgs out;
  for (const StandInCall& c : calls_) {
    if (c.name == name) out.push_back(c.args);
  }
  return out;
}

// Takes no lock itself: Calls locks the same mutex, which is not recursive.
int StandInRecorder::Count(const std::string& name) const { return static_cast<int>(Calls(name).size()); }

std::vector<std::string> StandInRecorder::Sequence(const std::vector<std::string>& names) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> out;
  for (const StandInCall& c : calls_) {
    // Repeats stay: calls A, B, A, C with names {A, B} give A, B, A.
    if (std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c.name);
  }
  return out;
}

void StandInRecorder::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
}

}  // namespace testing_support
