// Folders the engine creates itself (the save folder), named like every other
// engine path ("\" or "/" between parts, case-insensitive lookup).
#pragma once

#include <string>

namespace platform {

// Creates the folder and any missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// True for an existing folder in which this process may create files.
bool IsWritableFolder(const std::string& path);

}  // namespace platform
