#include "app/main_loop.h"

#include "app/error_messages.h"
#include "app/main_window.h"
#include "base/frame_clock.h"
#include "graphics/display_layer.h"
#include "graphics/frame_renderer.h"
#include "movie/movie_playback.h"
#include "platform/clock.h"
#include "script/input_handlers.h"
#include "script/presentation_state.h"
#include "script/wait_states.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"

namespace {

constexpr uint32_t kNotReadySleepMs = 17;
// The longest a full-screen movie's pass sleeps without a picture due.
constexpr uint32_t kMovieWaitLimitMs = 100;
constexpr int32_t kDeviceNotReset = static_cast<int32_t>(0x88760869u);

}  // namespace

int CheckDeviceReady(platform::WindowHandle /*window*/) {
  if (g_MediaSuspended) return kDeviceSkipFrame;
  if ((g_InactiveOptions & kInactivePause) && !g_WindowActive) return kDeviceSkipFrame;
  int32_t state = CheckDisplayDevice();
  if (state == 0) return kDeviceReady;
  if (state == kDeviceNotReset) return HandleDeviceLost(0) ? kDeviceReady : kDeviceSkipFrame;
  return kDeviceSkipFrame;
}

int WaitUntilTime(uint32_t deadline) {
  int32_t remaining = static_cast<int32_t>(deadline - GetRealElapsedTime());
  if (remaining <= 0) return 0;
  // One sleep to within a millisecond of the deadline; another only when the
  // system woke the thread early.
  while (remaining > 1) {
    platform::SleepMs(static_cast<uint32_t>(remaining - 1));
    remaining = static_cast<int32_t>(deadline - GetRealElapsedTime());
  }
  return 1;
}

int FinishDrawnFrame(platform::WindowHandle window, uint32_t deadline) {
  int presented = WaitUntilTime(deadline);
  if (presented) PresentScreen(window);
  AdvanceFrameClock();
  return presented;
}

int RunFramePass(platform::WindowHandle window) {
  if (CheckDeviceReady(window) != kDeviceReady) {
    platform::SleepMs(kNotReadySleepMs);
    return 1;
  }
  // The screen saver stays away while the game reads itself aloud.
  platform::SetScreenSaverEnabled((g_PlayModeFlags & kPlayModeAuto) == 0);
  PollSkipKey();
  ProcessQueuedMouseMove();
  ProcessQueuedKey();
  int r = ServiceWaitState(GetFrameTime(), GetSkippedFrameCount());
  if (r == 1) {
    FinishDrawnFrame(window, NextFrameDeadline());
  } else if (r == -1) {
    platform::DestroyWindow(window);
  }
  // Nothing may run on an engine that has just been shut down.
  if (!platform::IsWindow(window)) return 0;
  if (RunScript() != 0) {
    // The game ends either way; a script that stopped short says where.
    ReportScriptStop(g_ScriptStop);
    platform::DestroyWindow(window);
    return 0;
  }
  // A halted script waits for input, a full-screen movie for its next
  // picture, and neither draws a frame: the pass sleeps until a message comes
  // or the next 17 ms step of the clock (the movie: its next picture or its
  // end), instead of spinning a core.
  if (r == 0 && g_WaitState == kWaitHalt) {
    platform::WaitForMessages(kFrameLengthMs - GetRealElapsedTime() % kFrameLengthMs);
  } else if (r == 0 && g_WaitState == kWaitMovie) {
    platform::WaitForMessages(FullscreenMovieWaitMs(kMovieWaitLimitMs));
  }
  return 1;
}

int32_t RunMainLoop(platform::WindowHandle window) {
  int32_t exitCode = 0;
  for (;;) {
    if (platform::PumpMessages(&exitCode) == 0) return exitCode;
    if (!platform::IsWindow(window)) continue;
    RunFramePass(window);
  }
}
