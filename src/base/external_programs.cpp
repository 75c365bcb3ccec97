/*
 * Builds argument vectors for platform::StartProcess and resolved folder paths for
 * platform::OpenFolder. The exit hand-off has two halves joined by g_LaunchOnExit: SetLaunchOnExit
 * records a file and flag, and RunLaunchOnExit later turns them into a start of the starter
 * program through RunProgram. File and subfolder names from callers must pass
 * platform::IsContainedName before they are joined to a folder.
 */
#include "base/external_programs.h"

#include <cstring>

#include "base/base_paths.h"
#include "platform/files.h"
#include "platform/process.h"

LaunchRequest g_LaunchOnExit;

void ClearLaunchOnExit() {
  std::memset(g_LaunchOnExit.fileName, 0, sizeof g_LaunchOnExit.fileName);
  g_LaunchOnExit.enabled = 0;
  g_LaunchOnExit.flag = 0;
}

void SetLaunchOnExit(const char* file, int flag) {
  ClearLaunchOnExit();
  if (!file) return;
  g_LaunchOnExit.enabled = 1;
  // Copies at most 259 bytes; the clear above left the last byte zero, so a longer name is cut but
  // still terminated.
  std::strncpy(g_LaunchOnExit.fileName, file, sizeof g_LaunchOnExit.fileName - 1);
  g_LaunchOnExit.flag = flag;
}

int RunLaunchOnExit() {
  if (!g_LaunchOnExit.enabled) return 0;
  std::string self = platform::OwnProgramPath();
  std::string file = g_LaunchOnExit.fileName;
  // The file name comes from the script: it must stay inside the game folder.
  if (self.empty() || !platform::IsContainedName(file)) return 0;
  std::string base = g_BaseDir;
  std::string starter;
  for (const char* name : {"starter", "starter.exe"}) {
    std::string path = platform::ResolvePath(base + name);
    if (platform::IsExecutableFile(path)) {
      starter = path;
      break;
    }
  }
  if (starter.empty()) return 0;
  // The wait argument is 0, so the ending game does not stay alive for the starter.
  return RunProgram(starter.c_str(), {self, platform::ResolvePath(base + file), g_LaunchOnExit.flag ? "1" : "0"}, 0);
}

int RunProgram(const char* program, const std::vector<std::string>& args, int wait) {
  if (!program || !*program) return 0;
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  // The program's own path goes first, as argv[0]; the caller's arguments follow from argv[1].
  argv.emplace_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  return platform::StartProcess(argv, wait != 0);
}

int OpenFolderInExplorer(const char* sub, const char* base) {
  std::string folder = base ? base : g_BaseDir;
  if (sub && *sub) {
    if (!platform::IsContainedName(sub)) return 0;
    folder += sub;
  }
  return platform::OpenFolder(platform::ResolvePath(folder));
}

int OpenVolumeMixer() {
  std::string mixer = platform::FindProgramOnPath({"pavucontrol", "pwvucontrol"});
  if (mixer.empty()) return 0;
  return RunProgram(mixer.c_str(), {}, 0);
}
