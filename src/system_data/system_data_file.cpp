// Loading and writing "syssave.chs" and reading "pconfig.dat".
#include "system_data/system_data_file.h"

#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/game_files.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"

namespace {

// Far more than the bitmaps of the largest scenario need; a larger file is
// damaged and is not read.
constexpr uint32_t kMaxSystemDataFileSize = 256u << 20;

std::string SystemDataPath() { return std::string(g_SaveFolder) + kSystemDataFileName; }

// Reads and adopts one file; *refusal gets why a file that is there but is
// no file to read was refused (empty for a damaged one).
bool AdoptFile(const std::string& path, bool* present, std::string* refusal) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  const platform::FileRead read = platform::ReadWholeFile(path, kMaxSystemDataFileSize, &bytes, &size);
  if (read == platform::FileRead::kMissing) return false;
  *present = true;
  if (read == platform::FileRead::kOk) return AdoptStoredSystemData(bytes.data(), bytes.size());
  if (refusal->empty() && read != platform::FileRead::kShort) {
    *refusal = platform::FileReadReason(read, size, kMaxSystemDataFileSize);
  }
  return false;
}

// The main file, else its ".BAK": a main file that is missing, or present but
// damaged, gives way to the copy kept by the last replacing write.
bool LoadStoredFile(const std::string& path) {
  bool present = false;
  std::string refusal;
  if (AdoptFile(path, &present, &refusal) || AdoptFile(platform::BackupName(path), &present, &refusal)) return true;
  // A first run has neither file; otherwise the player's settings are gone.
  if (present) {
    const std::string why = (refusal.empty() ? "is damaged" : refusal) +
                            " and has no usable .BAK copy: every setting and read mark starts from its default";
    WarnUnusableData("system data", path.c_str(), why.c_str());
  }
  return false;
}

// The option word is the file's first 4 bytes; a shorter file gives 0.
void LoadPConfig() {
  const std::string path = std::string(g_SaveFolder) + kPConfigFileName;
  platform::FileHandle file = platform::kNoFile;
  const platform::FileRead opened = platform::OpenFileChecked(path, &file);
  if (opened == platform::FileRead::kNotAFile) {
    WarnUnusableData("player options", path.c_str(), "is not a regular file: the options start from their defaults");
  }
  uint8_t word[4];
  uint32_t got = 0;
  bool ok = file != platform::kNoFile && platform::ReadFile(file, word, sizeof(word), &got) && got == sizeof(word);
  if (file != platform::kNoFile) platform::CloseFile(file);
  SetPConfigFlagsFromFile(ok ? word : nullptr, ok ? sizeof(word) : 0);
}

}  // namespace

int LoadSystemData(const SystemDataCounts& counts) {
  const int fromFile = AllocateSystemData(counts) && LoadStoredFile(SystemDataPath()) ? 1 : 0;
  // Without a block the defaults still apply, so that volumes and text speed
  // are never left at 0.
  if (!fromFile) {
    const platform::WindowRect desktop = platform::GetDesktopRect(0);
    ApplySystemDataDefaults(desktop.right, desktop.bottom);
  }
  LoadPConfig();
  return fromFile;
}

int WriteSystemData() {
  std::vector<uint8_t> stream;
  if (!BuildSystemDataStream(&stream)) return 0;
  // The folder may have gone since start; the replace needs it.
  if (g_SaveFolder[0]) platform::MakeFolders(g_SaveFolder);
  const std::string path = SystemDataPath();
  if (WriteFileSafely(path.c_str(), stream.data(), static_cast<uint32_t>(stream.size()))) return 1;
  const std::string why = "could not be written (" + platform::LastReplaceError() +
                          "): the settings and read marks since the last write are lost when the game ends";
  WarnUnusableData("system data", path.c_str(), why.c_str());
  return 0;
}
