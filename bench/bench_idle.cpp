// An idle game's CPU, as whole processes: the engine on a game folder (the
// sample game that the build makes, or $KESTO_BENCH_GAME) started from its
// title screen as a player starts it (the pointer on New game and a click,
// through the main window's input path), then left on its first scene with
// its music playing and its first line shown, and again left waiting on a
// later message (Enter pressed through three more lines); against a bare
// SDL + GL window that shows one frame and then takes its events every
// 17 ms step, measured in the same run. Each child runs its main loop as the
// program does and writes its process CPU time (every thread: the window,
// the sound thread, the rasteriser) over the measured seconds; the figure is
// the share of one core, and each ratio the median of the iterations' own
// (the bare window runs between the two engine children of an iteration).
// Beside them, the wakes a second of all its threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "bench_engine_start.h"
#include "bench_wakes.h"
#include "core/window_messages.h"
#include "gl_reference_window.h"
#include "platform/process.h"
#include "platform/window.h"
#include "vm/interpreter.h"

namespace {

constexpr double kWarmUpSeconds = 2.0;
constexpr double kMeasuredSeconds = 8.0;
constexpr int kLinesSkipped = 3;
constexpr int kSettleLimitSeconds = 60;
// The title's New game button, 300 x 50 from (490, 330): its middle.
constexpr int32_t kNewGameX = 640, kNewGameY = 355;
constexpr double kSettleSeconds = 1.0;

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

using Clock = std::chrono::steady_clock;

int WriteShare(const char* path, double cpu, double wall, uint64_t wakes) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return 1;
  std::fprintf(f, "%.6f %.3f\n", wall > 0 ? cpu / wall : 0, wall > 0 ? static_cast<double>(wakes) / wall : 0);
  std::fclose(f);
  std::_Exit(0);  // measured: leave without tearing anything down
}

// The main loop's passes for `seconds`; false when the game ended.
bool RunPasses(platform::WindowHandle window, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    int32_t code = 0;
    if (platform::PumpMessages(&code) == 0) return false;
    if (!platform::IsWindow(window) || !RunFramePass(window)) return false;
  }
  return true;
}

// Passes until the game waits for a click on a shown line (a line still
// being revealed shows itself whole first); false when it did not.
bool SettleOnLine(platform::WindowHandle window) {
  const auto limit = Clock::now() + std::chrono::seconds(kSettleLimitSeconds);
  while (g_WaitState != kWaitClick && Clock::now() < limit) {
    if (!RunPasses(window, 0.1)) return false;
  }
  return g_WaitState == kWaitClick && RunPasses(window, kSettleSeconds) && g_WaitState == kWaitClick;
}

// New game on the title: the pointer comes onto the button, then a click,
// as the window hands them on from a player.
bool StartNewGame(platform::WindowHandle window) {
  const auto limit = Clock::now() + std::chrono::seconds(kSettleLimitSeconds);
  while (g_WaitState != kWaitButtonGroup && Clock::now() < limit) {
    if (!RunPasses(window, 0.1)) return false;
  }
  if (g_WaitState != kWaitButtonGroup) return false;
  const LPARAM at = MakeLParam(kNewGameX, kNewGameY);
  platform::WarpPointer(window, kNewGameX, kNewGameY);
  platform::PostWindowMessage(window, WM_MOUSEMOVE, 0, at);
  if (!RunPasses(window, 0.2)) return false;
  platform::PostWindowMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  platform::PostWindowMessage(window, WM_LBUTTONUP, 0, at);
  while (g_WaitState == kWaitButtonGroup && Clock::now() < limit) {
    if (!RunPasses(window, 0.1)) return false;
  }
  return g_WaitState != kWaitButtonGroup;
}

// The engine as the program starts it, on the title; New game, then the
// first scene waits on its line; with `onMessage`, Enter goes on through
// three more lines and the next one waits for its click.
int IdleEngine(const char* game, bool onMessage, const char* out) {
  platform::WindowHandle window{};
  if (const int failed = benchsupport::StartEngineWindow(game, &window)) return failed;
  if (!StartNewGame(window)) return 9;
  // A loaded machine may still be revealing the line: the figure is of a
  // game that waits, so wait for its click first.
  if (!SettleOnLine(window)) return 7;
  if (onMessage) {
    for (int line = 0; line < kLinesSkipped; ++line) {
      platform::PostWindowMessage(window, WM_KEYDOWN, VK_RETURN, 0);
      const auto limit = Clock::now() + std::chrono::seconds(kSettleLimitSeconds);
      while (g_WaitState == kWaitClick && Clock::now() < limit) {
        if (!RunPasses(window, 0.05)) return 6;
      }
      if (!SettleOnLine(window)) return 7;
    }
    if (!RunPasses(window, kWarmUpSeconds) || g_WaitState != kWaitClick) return 7;
  } else if (!RunPasses(window, kWarmUpSeconds) || g_WaitState != kWaitClick) {
    return 7;
  }
  // Wakes are counted outside the measured CPU time.
  const uint64_t wakes0 = benchsupport::ProcessWakes();
  const double cpu0 = CpuSeconds();
  const auto wall0 = Clock::now();
  if (!RunPasses(window, kMeasuredSeconds)) return 6;
  const double cpu = CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  return WriteShare(out, cpu, wall, benchsupport::ProcessWakes() - wakes0);
}

// The bare window: its start is left out, as the engine's is.
int IdleBareWindow(const char* out) {
  double cpu = 0, wall = 0;
  uint64_t wakes = 0;
  if (!platform::gpu::IdleReferenceWindow(kWarmUpSeconds, kMeasuredSeconds, &cpu, &wall, &wakes)) return 8;
  return WriteShare(out, cpu, wall, wakes);
}

struct ChildFigures {
  double share = 0, wakesPerSecond = 0;
};

bool RunChild(const std::vector<std::string>& argv, const std::string& out, ChildFigures* figures) {
  std::remove(out.c_str());
  int code = -1;
  if (!platform::StartProcess(argv, true, &code) || code != 0) return false;
  std::ifstream in(out);
  return static_cast<bool>(in >> figures->share >> figures->wakesPerSecond);
}

void BM_IdleAgainstBareWindow(benchmark::State& state) {
  const std::string self = platform::OwnProgramPath();
  const std::string game = benchsupport::BenchGameFolder();
  const std::string out = "/tmp/kesto_bench_idle.txt";
  std::vector<double> scene, message, bare, sceneWakes, messageWakes, bareWakes, sceneRatios, messageRatios;
  for (auto _ : state) {
    // The bare window between the two: each ratio is of runs a few seconds
    // apart, so a machine that slows over the run slows both sides alike.
    ChildFigures s, m, b;
    if (!RunChild({self, "--idle-scene", game, out}, out, &s) || !RunChild({self, "--idle-bare", out}, out, &b) ||
        !RunChild({self, "--idle-message", game, out}, out, &m)) {
      state.SkipWithError("a child did not idle (is the game folder built?)");
      return;
    }
    scene.push_back(s.share);
    message.push_back(m.share);
    bare.push_back(b.share);
    sceneWakes.push_back(s.wakesPerSecond);
    messageWakes.push_back(m.wakesPerSecond);
    bareWakes.push_back(b.wakesPerSecond);
    sceneRatios.push_back(b.share > 0 ? s.share / b.share : 0);
    messageRatios.push_back(b.share > 0 ? m.share / b.share : 0);
  }
  state.counters["scene_core_pct"] = 100 * benchsupport::Median(scene);
  state.counters["message_core_pct"] = 100 * benchsupport::Median(message);
  state.counters["bare_core_pct"] = 100 * benchsupport::Median(bare);
  // Each the median of one iteration's engine share over its bare window's.
  state.counters["scene_ratio"] = benchsupport::Median(sceneRatios);
  state.counters["message_ratio"] = benchsupport::Median(messageRatios);
  // Every thread's wakes a second: an idle process's CPU goes mostly to them.
  state.counters["scene_wakes_s"] = benchsupport::Median(sceneWakes);
  state.counters["message_wakes_s"] = benchsupport::Median(messageWakes);
  state.counters["bare_wakes_s"] = benchsupport::Median(bareWakes);
}
BENCHMARK(BM_IdleAgainstBareWindow)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

// The children's roles come first; anything else runs the benchmark.
int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--idle-scene") == 0) return IdleEngine(argv[2], false, argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "--idle-message") == 0) return IdleEngine(argv[2], true, argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "--idle-bare") == 0) return IdleBareWindow(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
