// Start-up to the first picture, as whole processes: the engine on a game
// folder (the sample game that the build makes, or $KESTO_BENCH_GAME) up to
// the first frame its main loop presents once the game shows its first
// screen and waits there (the sample's title with its buttons), against a bare SDL + GL program
// that opens a window and presents one cleared frame. The bare program is
// its own small executable (bare_window, next to this one), so it loads only
// SDL and GL; the same window shown by this program, which links the whole
// engine, is reported beside it, and so is the bare program showing one
// full-screen picture through one program of its own (the least a program
// does to show what the engine's first screen shows). Each child writes the
// CPU time of its whole process (every thread, loading and relocation
// included) and its peak resident memory when its picture is up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "bench_child_report.h"
#include "bench_engine_start.h"
#include "gl_reference_window.h"
#include "platform/gl_frame_list.h"
#include "platform/process.h"
#include "platform/window.h"
#include "vm/interpreter.h"

namespace {

// The program's own start, up to the first frame the main loop presents
// after the script has stopped to wait for the player (a halt, a click, a
// choice or a button group): the first screen whole, not a frame drawn while
// its script was still setting it up. A present skipped because the window
// already shows that picture counts too.
bool WaitsForPlayer() {
  return g_WaitState == kWaitHalt || g_WaitState == kWaitClick || g_WaitState == kWaitChoice ||
         g_WaitState == kWaitButtonGroup;
}

int EngineToFirstPicture(const char* game, const char* out) {
  platform::WindowHandle window{};
  if (const int failed = benchsupport::StartEngineWindow(game, &window)) return failed;
  uint64_t presents = 0;
  bool waiting = false;
  for (int pass = 0; pass < 10000; ++pass) {
    int32_t code = 0;
    if (platform::PumpMessages(&code) == 0 || !RunFramePass(window)) return 6;
    const platform::gpu::FrameStats stats = platform::gpu::GetFrameStats();
    const uint64_t now = stats.presents + stats.presentsSkipped;
    if (waiting && now > presents) return benchsupport::ReportChildFigures(out);
    if (!waiting && WaitsForPlayer()) {
      waiting = true;
      presents = now;
    }
  }
  return 7;
}

int BareWindowInThisProgram(const char* out) {
  return platform::gpu::ShowReferenceWindowOnce() ? benchsupport::ReportChildFigures(out) : 8;
}

struct Figures {
  double cpu = 0;
  long rssKb = 0;
};

bool RunChild(const std::vector<std::string>& argv, const std::string& out, Figures* f) {
  std::remove(out.c_str());
  int code = -1;
  if (!platform::StartProcess(argv, true, &code) || code != 0) return false;
  std::ifstream in(out);
  return static_cast<bool>(in >> f->cpu >> f->rssKb);
}

// The CPU seconds of every run of one child, and its highest peak memory.
struct ChildRuns {
  std::vector<double> cpu;
  long rssKb = 0;
  void Add(const Figures& f) {
    cpu.push_back(f.cpu);
    rssKb = std::max(rssKb, f.rssKb);
  }
};

void BM_FirstPictureAgainstBareWindow(benchmark::State& state) {
  const std::string self = platform::OwnProgramPath();
  // The children and their figures sit in this program's folder, so that
  // runs from other build folders do not share the files.
  const std::string folder = self.substr(0, self.rfind('/') + 1);
  const std::string bare = folder + "bare_window";
  const std::string game = benchsupport::BenchGameFolder();
  const std::string outEngine = folder + "startup_engine.txt", outBare = folder + "startup_bare.txt";
  ChildRuns engine, bareProgram, bareInHere, barePicture;
  std::vector<double> ratios, ratiosInHere, ratiosPicture;
  for (auto _ : state) {
    Figures e, b, h, p;
    if (!RunChild({self, "--first-picture", game, outEngine}, outEngine, &e) ||
        !RunChild({bare, outBare}, outBare, &b) || !RunChild({self, "--bare-window", outBare}, outBare, &h) ||
        !RunChild({bare, outBare, "--picture"}, outBare, &p)) {
      state.SkipWithError("a child did not show its picture (is the game folder built?)");
      return;
    }
    engine.Add(e);
    bareProgram.Add(b);
    bareInHere.Add(h);
    barePicture.Add(p);
    ratios.push_back(b.cpu > 0 ? e.cpu / b.cpu : 0);
    ratiosInHere.push_back(h.cpu > 0 ? e.cpu / h.cpu : 0);
    ratiosPicture.push_back(p.cpu > 0 ? e.cpu / p.cpu : 0);
  }
  state.counters["cpu_ratio"] = benchsupport::Median(ratios);
  state.counters["engine_cpu_s"] = benchsupport::Median(engine.cpu);
  state.counters["bare_cpu_s"] = benchsupport::Median(bareProgram.cpu);
  state.counters["engine_peak_rss_mb"] = static_cast<double>(engine.rssKb) / 1024.0;
  state.counters["bare_peak_rss_mb"] = static_cast<double>(bareProgram.rssKb) / 1024.0;
  // The old baseline: the bare window shown by this program, engine linked in.
  state.counters["cpu_ratio_in_bench"] = benchsupport::Median(ratiosInHere);
  state.counters["bare_in_bench_cpu_s"] = benchsupport::Median(bareInHere.cpu);
  state.counters["bare_in_bench_peak_rss_mb"] = static_cast<double>(bareInHere.rssKb) / 1024.0;
  // The bare program showing one picture.
  state.counters["cpu_ratio_picture"] = benchsupport::Median(ratiosPicture);
  state.counters["bare_picture_cpu_s"] = benchsupport::Median(barePicture.cpu);
  state.counters["bare_picture_peak_rss_mb"] = static_cast<double>(barePicture.rssKb) / 1024.0;
}
BENCHMARK(BM_FirstPictureAgainstBareWindow)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The children's roles come first; anything else runs the benchmark.
int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--first-picture") == 0) return EngineToFirstPicture(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "--bare-window") == 0) return BareWindowInThisProgram(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
