// Starting other programs: always from an argument vector, never through a
// shell, so no argument is ever split or interpreted.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (a name without "/" is looked up on PATH) with argv as its
// arguments. With wait set, waits for it to end and stores its exit code
// (-1 when it did not exit normally). 1 when the program started, else 0.
// Programs not waited for are reaped on later calls.
int StartProcess(const std::vector<std::string>& argv, bool wait, int* exitCode = nullptr);

// Shows a folder in the desktop's file manager (xdg-open); 1 when started.
int OpenFolder(const std::string& folder);

// Full path of the first of the names found as an executable file on PATH;
// empty when none is.
std::string FindProgramOnPath(const std::vector<std::string>& names);

bool IsExecutableFile(const std::string& path);

// Path of the running program; empty when it cannot be read.
std::string OwnProgramPath();

}  // namespace platform
