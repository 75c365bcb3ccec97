// Start-up to the first picture, as whole processes: the engine on a game
// folder (the sample game that the build makes, or $KESTO_BENCH_GAME) up to
// the first frame its main loop presents, against a bare SDL + GL program
// that opens a window and presents one cleared frame. This program plays
// both roles in child processes of its own; each child writes the CPU time
// of its whole process (every thread, loading and relocation included) and
// its peak resident memory when its picture is up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "bench_engine_start.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_reference_window.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

// Peak resident memory of this process in kilobytes.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

int Report(const char* path) {
  const double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  std::FILE* f = std::fopen(path, "w");
  if (!f) return 1;
  std::fprintf(f, "%.6f %ld\n", cpu, PeakResidentKb());
  std::fclose(f);
  // Measured: leave without tearing anything down.
  std::_Exit(0);
}

// The program's own start, up to the first frame the main loop presents.
int EngineToFirstPicture(const char* game, const char* out) {
  platform::WindowHandle window{};
  if (const int failed = benchsupport::StartEngineWindow(game, &window)) return failed;
  const uint64_t presents = platform::gpu::GetFrameStats().presents;
  for (int pass = 0; pass < 10000; ++pass) {
    int32_t code = 0;
    platform::PumpMessages(&code);
    if (!RunFramePass(window)) return 6;
    if (platform::gpu::GetFrameStats().presents > presents) return Report(out);
  }
  return 7;
}

int BareWindow(const char* out) { return platform::gpu::ShowReferenceWindowOnce() ? Report(out) : 8; }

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

void BM_FirstPictureAgainstBareWindow(benchmark::State& state) {
  const std::string self = platform::OwnProgramPath();
  const std::string game = benchsupport::BenchGameFolder();
  const std::string outEngine = "/tmp/kesto_bench_startup_engine.txt", outBare = "/tmp/kesto_bench_startup_bare.txt";
  std::vector<double> engineCpu, bareCpu, ratios;
  long engineRss = 0, bareRss = 0;
  for (auto _ : state) {
    Figures e, b;
    if (!RunChild({self, "--first-picture", game, outEngine}, outEngine, &e) ||
        !RunChild({self, "--bare-window", outBare}, outBare, &b)) {
      state.SkipWithError("a child did not show its picture (is the game folder built?)");
      return;
    }
    engineCpu.push_back(e.cpu);
    bareCpu.push_back(b.cpu);
    ratios.push_back(b.cpu > 0 ? e.cpu / b.cpu : 0);
    engineRss = std::max(engineRss, e.rssKb);
    bareRss = std::max(bareRss, b.rssKb);
  }
  state.counters["cpu_ratio"] = benchsupport::Median(ratios);
  state.counters["engine_cpu_s"] = benchsupport::Median(engineCpu);
  state.counters["bare_cpu_s"] = benchsupport::Median(bareCpu);
  state.counters["engine_peak_rss_mb"] = static_cast<double>(engineRss) / 1024.0;
  state.counters["bare_peak_rss_mb"] = static_cast<double>(bareRss) / 1024.0;
}
BENCHMARK(BM_FirstPictureAgainstBareWindow)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The children's roles come first; anything else runs the benchmark.
int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--first-picture") == 0) return EngineToFirstPicture(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "--bare-window") == 0) return BareWindow(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
