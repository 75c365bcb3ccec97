// CPU time of a still scene: one full-screen picture in a shown 1280x720
// window, paced like the main loop (a frame step, then the wait for the
// deadline and the present) for 10 seconds. The ratio is process CPU time
// (every thread, the rasteriser's included) over wall time, that is the
// share of one core the idle game takes; a frame that draws and presents
// every time is measured beside it for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "app/main_loop.h"
#include "base/frame_clock.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "system_data/settings.h"

namespace {

LRESULT QuietProc(platform::WindowHandle, uint32_t, WPARAM, LPARAM) { return 0; }

struct ShownScene {
  platform::WindowHandle window = 0;
  bool ok = false;
  ShownScene() {
    g_SettingsFlags = 0;
    if (!platform::InitWindowSystem()) return;
    window = platform::CreateMainWindow("bench", 0, 0, 1280, 720, false, &QuietProc);
    if (!window) return;
    platform::ShowWindow(window, true);
    platform::gpu::SetMainWindow(window);
    if (InitGraphics(window, "bench", 1) != 1) return;
    std::vector<uint32_t> picture(1280 * 720);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    ok = CreatePixelObject(picture.data(), 1280, 720, 1, 0) != 0;
  }
  ~ShownScene() {
    ShutdownGraphics();
    platform::gpu::SetMainWindow(0);
    if (window) platform::DestroyWindow(window);
  }
};

double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Runs the paced loop for `seconds`; `change` is called before each step.
double CoresUsed(platform::WindowHandle window, double seconds, void (*change)(int frame)) {
  ResetFrameClock();
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuSeconds();
  int32_t exitCode = 0;
  for (int frame = 0;; ++frame) {
    platform::PumpMessages(&exitCode);
    if (change) change(frame);
    RedrawScreen(GetSkippedFrameCount());
    FinishDrawnFrame(window, NextFrameDeadline());
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() >= seconds) break;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return (ProcessCpuSeconds() - cpuStart) / wall;
}

void Nudge(int frame) {
  if (g_ObjectCount > 0) SetObjectPosition(g_ObjectTable[0], static_cast<float>(frame % 2), 0, 0);
}

void BM_StillSceneCpu(benchmark::State& state) {
  ShownScene scene;
  if (!scene.ok) {
    state.SkipWithError("no window or GL device");
    return;
  }
  double still = 0, moving = 0;
  for (auto _ : state) {
    still = CoresUsed(scene.window, 10.0, nullptr);
    moving = CoresUsed(scene.window, 2.0, &Nudge);
  }
  state.counters["ratio"] = still;  // CPU of all threads over wall time: cores
  state.counters["still_cores"] = still;
  state.counters["drawn_every_frame_cores"] = moving;
}
BENCHMARK(BM_StillSceneCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
