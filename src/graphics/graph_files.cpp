// Whole-file reads for the decoders and the graphic pool, through the
// game-file layer (loose files first, then "archive.chs").
#include "graphics/graph_files.h"

#include <string>

#include "base/base_paths.h"
#include "base/game_files.h"
#include "platform/files.h"

namespace {

// A name from game data or a script stays below its folder.
bool ReadBelow(const std::string& folder, const char* name, std::vector<uint8_t>* bytes) {
  if (!name || !platform::IsContainedName(name)) return false;
  std::string path = folder + name;
  return ReadWholeGameFile(path.c_str(), "archive.chs", bytes) == 1 && !bytes->empty();
}

}  // namespace

bool ReadGraphFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadBelow(std::string(g_BaseDir) + "graph\\", name, bytes);
}

bool ReadSaveFolderFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadBelow(g_SaveFolder, name, bytes);
}

bool ReadGameFolderFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadBelow(g_BaseDir, name, bytes);
}
