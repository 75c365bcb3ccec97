// The folder the game runs from: named on the command line or the current one.
#pragma once

#include <string>

namespace platform {

// Absolute form of `folder` (the current folder when null or empty); false
// when it names no folder.
bool ResolveGameFolder(const char* folder, std::string* out);
// Makes the folder the current one.
bool ChangeFolder(const char* folder);

}  // namespace platform
