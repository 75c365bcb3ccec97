// Shared objects loaded from one folder by bare file name. Names come from
// game data ("GAME.ini"), so anything that could point elsewhere is refused.
#pragma once

#include <string>

namespace platform {

struct DynLibObject;
using DynLibHandle = DynLibObject*;

// Opens `fileName` inside `folder`. The name must be a bare file name: no
// "/" or "\", no "..", not empty. A name ending in ".dll" (any case) is looked
// up as the same name ending in ".so". Returns null on any failure.
DynLibHandle OpenDynLib(const std::string& folder, const std::string& fileName);
// Address of an exported symbol, or null.
void* FindDynLibSymbol(DynLibHandle lib, const char* symbol);
void CloseDynLib(DynLibHandle lib);

// The file name that OpenDynLib looks for, or "" when the name is refused.
std::string DynLibFileName(const std::string& fileName);

}  // namespace platform
