// Whole-file reads for the decoders and the graphic pool, through the
// game-file layer (loose files first, then "archive.chs").
#include "graphics/graph_files.h"

#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/game_files.h"
#include "core/byte_io.h"
#include "platform/files.h"

namespace {

// A name from game data or a script stays below its folder.
bool ReadBelow(const std::string& folder, const char* name, std::vector<uint8_t>* bytes) {
  if (!name || !platform::IsContainedName(name)) return false;
  std::string path = folder + name;
  return ReadWholeGameFile(path.c_str(), "archive.chs", bytes) == 1 && !bytes->empty();
}

// A thumbnail whose pixels stop short of its header's size.
bool IsCutThumbnail(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "THUM", 4) != 0) return false;
  if (bytes.size() < 16) return true;
  const uint64_t width = LoadU32LE(bytes.data() + 8) & 0xFFFF, height = LoadU32LE(bytes.data() + 12) & 0xFFFF;
  return width * height * 4 > bytes.size() - 16;
}

}  // namespace

bool ReadGraphFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadBelow(std::string(g_BaseDir) + "graph\\", name, bytes);
}

// A thumbnail write cut short leaves the previous one as the backup, which is
// read in place of a missing or cut file, as the saves themselves are.
bool ReadSaveFolderFile(const char* name, std::vector<uint8_t>* bytes) {
  if (ReadBelow(g_SaveFolder, name, bytes) && !IsCutThumbnail(*bytes)) return true;
  if (!name) return false;
  const std::string backup = platform::BackupName(name);
  return ReadBelow(g_SaveFolder, backup.c_str(), bytes) && !IsCutThumbnail(*bytes);
}

bool ReadGameFolderFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadBelow(g_BaseDir, name, bytes);
}
