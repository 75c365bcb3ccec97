// Loading the three scenario files from the game folder or its archive.
#include "vm/scenario_loader.h"

#include <new>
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

// A file over the scenario's limit is refused before it is read.
bool ReadScenarioFile(const char* name, std::vector<uint8_t>* out) {
  const std::string path = std::string(g_BaseDir) + name;
  return ReadWholeGameFile(path.c_str(), kScenarioArchive, out, kMaxScenarioFileSize) != 0;
}

// The tables are made as large as the files ask; memory that is not there
// fails the load like a damaged file.
bool Install(const std::vector<uint8_t>& scenario, const std::vector<uint8_t>& names, const std::vector<uint8_t>& text,
             SystemDataCounts* counts) {
  try {
    ByteReader s(scenario), f(names), t(text);
    return InstallScenarioFiles(s, f, t, counts);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

int LoadScenario() {
  std::vector<uint8_t> scenario, names, text;
  if (!ReadScenarioFile(kScenarioFileName, &scenario) || !ReadScenarioFile("filename.dat", &names) ||
      !ReadScenarioFile("textdata.bin", &text)) {
    return 0;
  }
  SystemDataCounts counts;
  if (!Install(scenario, names, text, &counts)) return 0;
  // The system data falls back to its defaults on its own; its result does
  // not decide the load.
  LoadSystemData(counts);
  return 1;
}
