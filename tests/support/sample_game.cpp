/*
 * Finds the folders that tests read from and loads a game folder's three scenario files into
 * memory. The environment can replace the compiled-in game folder, but the build folder follows
 * from the compiled-in path alone.
 */
#include "support/sample_game.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string SampleGameFolder() {
  const char* folder = std::getenv("KESTO_SAMPLE_GAME");
  if (!folder) folder = KESTO_SAMPLE_GAME_DIR;
  // Checked first because weakly_canonical also accepts paths that do not exist.
  if (!std::filesystem::is_directory(folder)) return {};
  return std::filesystem::weakly_canonical(folder).string() + "/";
}

ScenarioFiles SampleGameScenario() { return GameFolderScenario(SampleGameFolder()); }

ScenarioFiles GameFolderScenario(const std::string& folder) {
  ScenarioFiles files;
  files.scenario = ReadAll(folder + "scenario.dat");
  files.filenames = ReadAll(folder + "filename.dat");
  files.textdata = ReadAll(folder + "textdata.bin");
  return files;
}

// A compiled-in "/b/game" gives "/b/".
std::string BuildFolder() { return std::filesystem::path(KESTO_SAMPLE_GAME_DIR).parent_path().string() + "/"; }

// This file's name is relative to the build folder when the compiler was
// given a relative path (as ccache's base folder has it).
std::string SourceTreeFolder() {
  std::filesystem::path file(__FILE__);
  if (file.is_relative()) file = std::filesystem::path(BuildFolder()) / file;
  // The two ".." climb from tests/support to the root of the tree.
  return std::filesystem::weakly_canonical(file.parent_path() / ".." / "..").string() + "/";
}

}  // namespace testing_support
