// Playing a 1280 x 720, 30 frames a second movie with 48 kHz stereo sound as
// a game shows it: a scenario plays it full screen and the main loop runs
// until the script goes on after it. The process's CPU time while the script
// waits on the movie (every thread: the decoder, the sound, the window
// thread's uploads and draws, the main loop's waiting) as a share of the real
// time, and as a ratio to ffmpeg doing the engine's decoding work on the same
// file in the same run: both streams decoded with two decoder threads, the
// pictures converted to BGRA at their size and the sound to 44.1 kHz 16-bit
// stereo, sent to a null output (its user and system time). A second
// baseline does all the engine must do to show the movie: the same decoding
// and conversions in a bare SDL + GL window that uploads each picture into a
// texture, draws it full screen once and swaps, in real time. Each figure is
// the median of the iterations. ffmpeg makes the movie first. The engine's
// window thread (the main loop's, which converts, uploads and shows the
// pictures) is also reported on its own: the rest is the decoding threads'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/main_window.h"
#include "base/base_paths.h"
#include "core/capacities.h"
#include "gl_reference_movie.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/temp_game_folder.h"
#include "vm/interpreter.h"

namespace {

std::string MoviePath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "kesto_bench_720p.avi").string();
    platform::StartProcess({"ffmpeg",
                            "-nostdin",
                            "-v",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc2=s=1280x720:r=30:d=4",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:sample_rate=48000:duration=4",
                            "-ac",
                            "2",
                            "-c:v",
                            "mpeg4",
                            "-q:v",
                            "4",
                            "-c:a",
                            "mp2",
                            p},
                           true);
    return p;
  }();
  return path;
}

// ffmpeg's user plus system seconds for decoding the file and converting it
// as the engine does, to nothing.
double FfmpegDecodeSeconds(const std::string& movie) {
  const std::string report = movie + ".bench.txt";
  const std::string command = "ffmpeg -nostdin -benchmark -threads 2 -i '" + movie +
                              "' -pix_fmt bgra -ar 44100 -ac 2 -sample_fmt s16 -f null - 2> '" + report + "'";
  if (std::system(command.c_str()) != 0) return 0;
  std::ifstream in(report);
  std::string line;
  double user = 0, system = 0;
  while (std::getline(in, line)) {
    if (std::sscanf(line.c_str(), "bench: utime=%lfs stime=%lfs", &user, &system) == 2) break;
  }
  std::filesystem::remove(report);
  return user + system;
}

// CPU seconds of the calling thread.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_PlayMovie720p(benchmark::State& state) {
  const std::string movie = MoviePath();
  testing_support::TempGameFolder folder;
  folder.WriteFile("movie/bench.avi", FileBytes(movie));
  std::vector<double> shares, ffmpegShares, windowShares, ratios, windowRatios, mainShares;
  for (auto _ : state) {
    double engineCpu = 0, engineReal = 0, mainCpu = 0;
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder.Path().c_str());
    testing_support::ScriptHarness harness;
    platform::UseManualClock(false);  // the movie runs on real time
    testing_support::ScenarioAssembler a;
    const int32_t clip = a.File("bench.avi");
    a.Op(0x05030002, {clip}).End();
    if (!harness.Install(a)) {
      state.SkipWithError("the scenario did not install");
      break;
    }
    platform::WindowHandle window =
        platform::CreateMainWindow("KESTO", 0, 0, kScreenWidth, kScreenHeight, false, &MainWindowProc);
    if (window == 0) {
      state.SkipWithError("no window (no display?)");
      break;
    }
    // The main loop's passes as RunMainLoop makes them; only the passes of
    // the movie's wait are counted, not the engine's start and end.
    std::clock_t cpu0 = 0;
    double main0 = 0;
    auto real0 = std::chrono::steady_clock::now();
    bool inMovie = false;
    int32_t exitCode = 0;
    while (platform::PumpMessages(&exitCode) != 0) {
      if (!platform::IsWindow(window)) continue;
      RunFramePass(window);
      if (!inMovie && g_WaitState == kWaitMovie) {
        inMovie = true;
        cpu0 = std::clock();
        main0 = ThreadCpuSeconds();
        real0 = std::chrono::steady_clock::now();
      } else if (inMovie && g_WaitState != kWaitMovie) {
        inMovie = false;
        engineCpu += static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        mainCpu += ThreadCpuSeconds() - main0;
        engineReal += std::chrono::duration<double>(std::chrono::steady_clock::now() - real0).count();
      }
    }
    platform::ShutdownWindowSystem();
    const double ffmpegCpu = FfmpegDecodeSeconds(movie);
    double windowCpu = 0, windowReal = 0;
    if (!platform::gpu::PlayReferenceMovie(movie, &windowCpu, &windowReal) || windowReal <= 0 || engineReal <= 0) {
      state.SkipWithError("the movie did not play");
      break;
    }
    // Shares of a core: both players ran the clip in real time.
    const double share = engineCpu / engineReal;
    const double windowShare = windowCpu / windowReal;
    shares.push_back(share);
    mainShares.push_back(mainCpu / engineReal);
    ffmpegShares.push_back(ffmpegCpu / engineReal);
    windowShares.push_back(windowShare);
    ratios.push_back(ffmpegCpu > 0 ? engineCpu / ffmpegCpu : 0);
    windowRatios.push_back(windowShare > 0 ? share / windowShare : 0);
  }
  state.counters["cpu_share"] = Median(shares);
  state.counters["main_thread_share"] = Median(mainShares);
  state.counters["ffmpeg_share"] = Median(ffmpegShares);
  state.counters["window_share"] = Median(windowShares);
  state.counters["ratio"] = Median(ratios);
  state.counters["window_ratio"] = Median(windowRatios);
}

BENCHMARK(BM_PlayMovie720p)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
