// kesto-build on a full-length game: 80,000 lines, 5,000 pictures and 20,000
// voices, made once in a temporary folder. Reports the build's time and the
// most memory it held, beside what the program holds on a game of one line:
// a game's size costs only a few bytes a file beyond its largest file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/image_writers.h"
#include "support/measured_run.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"

namespace {

constexpr int kLines = 80000;
constexpr int kPictures = 5000;
constexpr int kVoices = 20000;

// Each block shows a picture and speaks four voiced lines of its sixteen.
void WriteGame(const testing_support::TempGameFolder& work) {
  std::string scenario =
      "CreateTextWindow 1 100 560 240 30 24 24 30 $0xFFFFFF 1\n"
      "CreateTextWindow 2 100 600 960 84 24 24 30 $0xFFFFFF 1\n"
      "BindMessageSlot 0 1 2\n";
  int id = 1, voice = 0;
  for (int picture = 0; picture < kPictures; ++picture) {
    scenario += "CreateLayer 1 <p" + std::to_string(picture) + "> 3\n";
    for (int line = 1; line < kLines / kPictures; ++line, ++id) {
      const std::string voiced = line <= kVoices / kPictures ? "<v" + std::to_string(voice++) + ">" : "0";
      scenario += "Message " + voiced + " \"Mia\" \"Line " + std::to_string(id) + " of the long game.\" $" +
                  std::to_string(id) + " $0x30000 0\n";
    }
  }
  scenario += "End\n";
  work.WriteText("src/scenario.txt", scenario);
  work.WriteText("src/GAME.ini", "title = \"A long game\"\n");
  const std::vector<uint8_t> picture = testing_support::BuildTga(std::vector<uint32_t>(16 * 9, 0xFF87CEEBu), 16, 9, 24);
  for (int i = 0; i < kPictures; ++i) work.WriteFile("src/graph/p" + std::to_string(i) + ".tga", picture);
  const std::vector<uint8_t> sound = testing_support::WavBytes(22050, 1, std::vector<int16_t>(2205, 1000));
  for (int i = 0; i < kVoices; ++i) work.WriteFile("src/voice/v" + std::to_string(i) + ".wav", sound);
}

void BM_BuildFullLengthGame(benchmark::State& state) {
  testing_support::TempGameFolder work;
  WriteGame(work);
  work.WriteText("one/scenario.txt", "End\n");
  work.WriteText("one/GAME.ini", "title = One\n");
  const testing_support::MeasuredRun floor = testing_support::RunMeasured(
      KESTO_BUILD_PROGRAM, {work.PathOf("one"), work.PathOf("one-out")}, work.PathOf("one.log"));
  testing_support::MeasuredRun run;
  for (auto _ : state) {
    std::filesystem::remove_all(work.PathOf("out"));
    run = testing_support::RunMeasured(KESTO_BUILD_PROGRAM, {work.PathOf("src"), work.PathOf("out")},
                                       work.PathOf("build.log"));
    if (run.exitCode != 0) {
      state.SkipWithError("kesto-build failed on the generated game");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.counters["peak_MB"] = static_cast<double>(run.peakKb) / 1024;
  state.counters["one_line_game_peak_MB"] = static_cast<double>(floor.peakKb) / 1024;
  state.counters["largest_file_MB"] =
      static_cast<double>(std::filesystem::file_size(work.PathOf("src/scenario.txt"))) / (1 << 20);
}
BENCHMARK(BM_BuildFullLengthGame)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace
