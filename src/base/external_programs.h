// Programs the game starts: the file manager on a folder, the volume mixer,
// and the hand-off program run when the game ends. Every start passes an
// argument vector; nothing goes through a shell or a joined command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kLaunchFileNameSize = 260;

struct LaunchRequest {
  int32_t enabled = 0;
  int32_t flag = 0;
  char fileName[kLaunchFileNameSize] = {};
};

extern LaunchRequest g_LaunchOnExit;

void ClearLaunchOnExit();
// Clears the request; with a file, enables it for that file (a name in the
// game folder) and flag.
void SetLaunchOnExit(const char* file, int flag);
// Starts "starter" (or "starter.exe") of the game folder, when it exists and
// is executable, with this program's path, the requested file's path and "1"
// or "0" for the flag. 1 when it was started.
int RunLaunchOnExit();

// Starts program with the given arguments (after the program itself),
// waiting for it to end when wait is non-zero; 1 when it started.
int RunProgram(const char* program, const std::vector<std::string>& args, int wait);
// Shows base (g_BaseDir when null) followed by sub in the file manager; 1
// when started. A sub that leaves its folder is refused.
int OpenFolderInExplorer(const char* sub, const char* base);
// Starts the first volume mixer found (pavucontrol, then pwvucontrol); 1 when started.
int OpenVolumeMixer();
