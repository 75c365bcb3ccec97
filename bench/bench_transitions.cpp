// A transition frame at 1280x720: the step alone (the CPU side, before the
// driver runs the queued draws), and the finished frame against the bare
// floor of one textured full-screen quad drawn by the plainest GL program,
// both read back so that each frame is really drawn.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/frame_clock.h"
#include "bench_ratio.h"
#include "bench_window.h"
#include "effects/effects_hooks.h"
#include "effects/transitions.h"
#include "gl_reference_frame.h"
#include "graphics/display_pixels.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_frame_list.h"
#include "platform/window.h"
#include "system_data/settings.h"

namespace {

using benchsupport::ShownWindow;

std::vector<uint32_t> Picture(uint32_t seed) {
  std::vector<uint32_t> px(1280 * 720);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>((i + seed) * 2654435761u >> 8);
  return px;
}

// An old and a new full-screen layer, and the transition started between them.
int32_t StartTransition(uint32_t kind, bool shown) {
  g_SettingsFlags = 0;
  RegisterEffectsHooks();
  if (InitGraphics(shown ? ShownWindow() : 0, "bench", 1) != 1) return 0;
  const std::vector<uint32_t> a = Picture(1), b = Picture(7);
  if (!CreatePixelObject(a.data(), 1280, 720, 1, 0)) return 0;
  RedrawScreen(0);
  DeleteAllObjects();
  if (!CreatePixelObject(b.data(), 1280, 720, 1, 0)) return 0;
  // A start time of 0 means "not started".
  ResetFrameClock();
  AdvanceFrameClock();
  return BeginTransition(kind, 1000000, 0, 0);
}

// The engine's own work for one frame: with the device in its lost state
// every draw stops at the device's door, so what is timed is the step's
// geometry, state words and bookkeeping, without the driver.
void BM_TransitionStepEngineCpu(benchmark::State& state) {
  const uint32_t kind = static_cast<uint32_t>(state.range(0));
  const int32_t start = StartTransition(kind, false);
  if (!start) {
    state.SkipWithError("no GL device or scene");
    return;
  }
  platform::gpu::SimulateDeviceLoss();
  int32_t e = 0;
  for (auto _ : state) {
    e = (e + 4999) % 1000000;
    benchmark::DoNotOptimize(StepTransition(start, start + e));
  }
  for (int i = 0; i < 5 && HandleDeviceLost(0) != 1; ++i) {
  }
  FinishTransition();
  ShutdownGraphics();
}

// The step with the driver drawing it (processor time of this thread).
void BM_TransitionStepCpu(benchmark::State& state) {
  const uint32_t kind = static_cast<uint32_t>(state.range(0));
  const int32_t start = StartTransition(kind, false);
  if (!start) {
    state.SkipWithError("no GL device or scene");
    return;
  }
  int32_t e = 0;
  for (auto _ : state) {
    e = (e + 4999) % 1000000;
    benchmark::DoNotOptimize(StepTransition(start, start + e));
  }
  FinishTransition();
  ShutdownGraphics();
}

void BM_TransitionFrameAgainstFloor(benchmark::State& state) {
  const uint32_t kind = static_cast<uint32_t>(state.range(0));
  const int32_t start = StartTransition(kind, true);
  if (!start) {
    state.SkipWithError("no window, GL device or scene");
    return;
  }
  const std::vector<uint32_t> floorPicture = Picture(3);
  const std::vector<platform::gpu::ReferenceTexture> textures = {{1280, 720, floorPicture.data()}};
  if (!platform::gpu::OpenReferenceFrame(textures, {{0, 0, 1280, 720, 0}})) {
    state.SkipWithError("the bare GL program did not build");
    ShutdownGraphics();
    return;
  }
  std::vector<uint32_t> engine(1280 * 720), reference;
  benchsupport::PairedTimer timer;
  int32_t e = 0;
  for (auto _ : state) {
    timer.Subject([&] {
      e = (e + 4999) % 1000000;
      StepTransition(start, start + e);
      CaptureBackBuffer();
      ReadCapturedPixels(engine.data(), 0, 0, 1280, 720, 1280 * 4);
      benchmark::DoNotOptimize(engine.data());
    });
    timer.Baseline([&] {
      platform::gpu::DrawReferenceFrame(&reference);
      benchmark::DoNotOptimize(reference.data());
    });
  }
  timer.Report(state);
  platform::gpu::CloseReferenceFrame();
  FinishTransition();
  ShutdownGraphics();
}

// Cross-fade, soft wipe, slide with its fade, wave and star wipe.
BENCHMARK(BM_TransitionStepEngineCpu)->Arg(1)->Arg(8)->Arg(26)->Arg(30)->Arg(1001)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionStepCpu)->Arg(1)->Arg(8)->Arg(26)->Arg(30)->Arg(1001)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionFrameAgainstFloor)
    ->Arg(1)
    ->Arg(8)
    ->Arg(26)
    ->Arg(30)
    ->Arg(1001)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
