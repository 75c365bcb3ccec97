// Loading the three scenario files from the game folder or its archive.
#include "vm/scenario_loader.h"

#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/game_files.h"
#include "core/byte_io.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "vm/scenario.h"

namespace {

constexpr char kScenarioArchive[] = "archive.chs";

bool ReadScenarioFile(const char* name, std::vector<uint8_t>* out) {
  const std::string path = std::string(g_BaseDir) + name;
  return ReadWholeGameFile(path.c_str(), kScenarioArchive, out) != 0;
}

}  // namespace

int LoadScenario() {
  std::vector<uint8_t> scenario, names, text;
  if (!ReadScenarioFile(kScenarioFileName, &scenario) || !ReadScenarioFile("filename.dat", &names) ||
      !ReadScenarioFile("textdata.bin", &text)) {
    return 0;
  }
  ByteReader s(scenario), f(names), t(text);
  SystemDataCounts counts;
  if (!InstallScenarioFiles(s, f, t, &counts)) return 0;
  // The system data falls back to its defaults on its own; its result does
  // not decide the load.
  LoadSystemData(counts);
  return 1;
}
