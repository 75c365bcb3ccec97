/*
 * Makes launches of outside programs observable: a script standing in for the program leaves a
 * file, and the test polls for that file.
 */
#include "support/program_recorder.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/base_paths.h"
#include "base/external_programs.h"
#include "support/temp_game_folder.h"

namespace testing_support {

void WriteRecorder(const TempGameFolder& folder, const std::string& relative, const std::string& out) {
  // The record is written under a .part name and then moved, so once the file exists it is
  // complete. Arguments a and b give a|b|. The mv has its full path because PATH may hold only the
  // bin folder.
  folder.WriteText(relative, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + ".part\"\n/bin/mv \"" + out + ".part\" \"" +
                                 out + "\"\n");
  chmod(folder.PathOf(relative).c_str(), 0755);
}

std::string WaitForRecord(const TempGameFolder& folder, const std::string& relative) {
  for (int i = 0; i < 500 && !folder.Exists(relative); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<uint8_t> bytes = folder.ReadFile(relative);
  return std::string(bytes.begin(), bytes.end());
}

void UseFolderForPrograms(const TempGameFolder& folder) {
  std::string base = folder.Path() + "/";
  std::memset(g_BaseDir, 0, sizeof g_BaseDir);
  // At most size - 1 bytes go over the zeroed buffer, so the string stays terminated.
  std::memcpy(g_BaseDir, base.data(), base.size() < sizeof g_BaseDir ? base.size() : sizeof g_BaseDir - 1);
  folder.MakeFolder("bin");
  setenv("PATH", folder.PathOf("bin").c_str(), 1);
  ClearLaunchOnExit();
}

}  // namespace testing_support
