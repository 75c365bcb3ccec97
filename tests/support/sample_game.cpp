#include "support/sample_game.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string SampleGameFolder() {
  const char* folder = std::getenv("KESTO_SAMPLE_GAME");
  if (!folder) folder = KESTO_SAMPLE_GAME_DIR;
  if (!std::filesystem::is_directory(folder)) return {};
  return std::filesystem::weakly_canonical(folder).string() + "/";
}

ScenarioFiles SampleGameScenario() {
  const std::string folder = SampleGameFolder();
  ScenarioFiles files;
  files.scenario = ReadAll(folder + "scenario.dat");
  files.filenames = ReadAll(folder + "filename.dat");
  files.textdata = ReadAll(folder + "textdata.bin");
  return files;
}

}  // namespace testing_support
