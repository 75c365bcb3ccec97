// Playing a 1280 x 720, 30 frames a second movie in real time: the decoding
// thread plus the window thread's uploads, as a share of the real time, and
// as a ratio to ffmpeg's own decode of the same file to a null output (its
// user and system time), both measured in the same run. ffmpeg makes the
// movie first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "graphics/display_layer.h"
#include "movie/movie_texture.h"
#include "platform/process.h"

namespace {

std::string MoviePath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "kesto_bench_720p.avi").string();
    platform::StartProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=s=1280x720:r=30:d=4", "-c:v", "mpeg4", "-q:v", "4", p},
                           true);
    return p;
  }();
  return path;
}

// ffmpeg's user plus system seconds for decoding the file to nothing.
double FfmpegDecodeSeconds(const std::string& movie) {
  const std::string report = movie + ".bench.txt";
  const std::string command = "ffmpeg -nostdin -benchmark -i '" + movie + "' -f null - 2> '" + report + "'";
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

void BM_PlayMovie720p(benchmark::State& state) {
  if (InitDirect3D(0) != 0) {
    state.SkipWithError("no GL device");
    return;
  }
  const std::string movie = MoviePath();
  double engineCpu = 0, engineReal = 0, ffmpegCpu = 0;
  int frames = 0;
  for (auto _ : state) {
    void* clip = MovieTexture_Create(movie.c_str(), 1);
    if (!clip) {
      state.SkipWithError("the movie did not open (is ffmpeg installed?)");
      break;
    }
    MOVIECREATEINFO info{};
    MovieTexture_GetInfo(clip, &info);
    const std::clock_t cpu0 = std::clock();
    const auto real0 = std::chrono::steady_clock::now();
    MovieTexture_Play(clip);
    DisplayTexture* last = nullptr;
    while (MovieTexture_GetPosition(clip) < info.endTime) {
      if (DisplayTexture* t = MovieTexture_ReferenceTexture(clip)) last = t;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      ++frames;
    }
    benchmark::DoNotOptimize(last);
    engineCpu += static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    engineReal += std::chrono::duration<double>(std::chrono::steady_clock::now() - real0).count();
    MovieTexture_Destroy(clip);
    ffmpegCpu += FfmpegDecodeSeconds(movie);
  }
  ShutdownDirect3D();
  state.counters["cpu_share"] = engineReal > 0 ? engineCpu / engineReal : 0;
  state.counters["ffmpeg_share"] = engineReal > 0 ? ffmpegCpu / engineReal : 0;
  state.counters["ratio"] = ffmpegCpu > 0 ? engineCpu / ffmpegCpu : 0;
  state.counters["polls"] = frames;
}

BENCHMARK(BM_PlayMovie720p)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
