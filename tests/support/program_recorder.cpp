#include "support/program_recorder.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/temp_game_folder.h"

namespace testing_support {

void WriteRecorder(const TempGameFolder& folder, const std::string& relative, const std::string& out) {
  folder.WriteText(relative, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + ".part\"\n/bin/mv \"" + out + ".part\" \"" + out +
                                 "\"\n");
  chmod(folder.PathOf(relative).c_str(), 0755);
}

std::string WaitForRecord(const TempGameFolder& folder, const std::string& relative) {
  for (int i = 0; i < 500 && !folder.Exists(relative); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<uint8_t> bytes = folder.ReadFile(relative);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace testing_support
