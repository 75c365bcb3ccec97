// Whole-file reads for the decoders and the graphic pool, through the
// game-file layer (loose files first, then "archive.chs").
#include "graphics/graph_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/game_files.h"
#include "core/byte_io.h"
#include "graphics/image_formats.h"
#include "platform/files.h"

namespace {

// A name from game data or a script stays below its folder. With a what, a
// file whose header states a size beyond the decoders' is refused before the
// rest is read, and every refusal but a missing file is said once.
bool ReadBelow(const std::string& folder, const char* name, std::vector<uint8_t>* bytes, const char* what) {
  if (!name || !platform::IsContainedName(name)) return false;
  const std::string path = folder + name;
  GameFile* file = OpenGameFile(path.c_str(), "archive.chs");
  if (!file) return false;
  const uint32_t size = GetGameFileSize(file);
  std::string why;
  uint8_t head[kImageHeadBytes];
  const uint32_t headSize = std::min<uint32_t>(size, sizeof head);
  int64_t width = 0, height = 0;
  if (what && ReadGameFileBytes(file, head, 0, headSize) && StatedImageSize(head, headSize, size, &width, &height) &&
      ImageTooLarge(width, height)) {
    why = "is too large (" + TooLargeImageText(width, height) + ")";
  } else if (size > kMaxPictureFileSize) {
    why = WholeReadReason(WholeRead::kTooLarge, size, kMaxPictureFileSize);
  } else if (!SizeFileBuffer(bytes, size)) {
    why = WholeReadReason(WholeRead::kNoMemory, size, kMaxPictureFileSize);
  } else {
    SeekGameFile(file, 0);
    if (!ReadGameFile(file, bytes->data())) why = WholeReadReason(WholeRead::kShort, size, kMaxPictureFileSize);
  }
  CloseGameFile(file);
  if (why.empty() && !bytes->empty()) return true;
  if (why.empty()) why = "is an empty file";
  bytes->clear();
  if (what) WarnUnusableData(what, name, why.c_str());
  return false;
}

// A thumbnail whose pixels stop short of its header's size.
bool IsCutThumbnail(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "THUM", 4) != 0) return false;
  if (bytes.size() < 16) return true;
  const uint64_t width = LoadU32LE(bytes.data() + 8) & 0xFFFF, height = LoadU32LE(bytes.data() + 12) & 0xFFFF;
  return width * height * 4 > bytes.size() - 16;
}

std::string GraphFolder() { return std::string(g_BaseDir) + "graph\\"; }

// A thumbnail write cut short leaves the previous one as the backup, which is
// read in place of a missing or cut file, as the saves themselves are.
bool ReadSaveFolderPicture(const char* name, std::vector<uint8_t>* bytes, const char* what) {
  if (ReadBelow(g_SaveFolder, name, bytes, what) && !IsCutThumbnail(*bytes)) return true;
  if (!name) return false;
  const std::string backup = platform::BackupName(name);
  return ReadBelow(g_SaveFolder, backup.c_str(), bytes, what) && !IsCutThumbnail(*bytes);
}

}  // namespace

bool ReadGraphFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadBelow(GraphFolder(), name, bytes, nullptr);
}

bool ReadSaveFolderFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadSaveFolderPicture(name, bytes, nullptr);
}

bool ReadGameFolderFile(const char* name, std::vector<uint8_t>* bytes) {
  return ReadBelow(g_BaseDir, name, bytes, nullptr);
}

bool ReadPictureFile(PictureFolder folder, const char* name, const char* what, std::vector<uint8_t>* bytes) {
  switch (folder) {
    case PictureFolder::kGraph: return ReadBelow(GraphFolder(), name, bytes, what);
    case PictureFolder::kSave: return ReadSaveFolderPicture(name, bytes, what);
    case PictureFolder::kGame: return ReadBelow(g_BaseDir, name, bytes, what);
  }
  return false;
}
