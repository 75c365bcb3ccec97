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

// Reads a whole file from a read handle and closes it.
bool ReadWholeFile(platform::FileHandle file, std::vector<uint8_t>* out) {
  if (file == platform::kNoFile) return false;
  uint32_t size = 0, got = 0;
  bool ok = platform::GetFileSize(file, &size) && size <= kMaxSystemDataFileSize && SizeFileBuffer(out, size);
  if (ok) ok = platform::ReadFile(file, out->data(), size, &got) && got == size;
  platform::CloseFile(file);
  return ok;
}

bool AdoptFile(platform::FileHandle file) {
  std::vector<uint8_t> bytes;
  return ReadWholeFile(file, &bytes) && AdoptStoredSystemData(bytes.data(), bytes.size());
}

// The main file, else its ".BAK": a main file that is missing, or present but
// damaged, gives way to the copy kept by the last replacing write.
bool LoadStoredFile(const std::string& path) {
  if (AdoptFile(OpenFileWithBackup(path.c_str()))) return true;
  if (platform::IsFile(path) && AdoptFile(platform::OpenFileForRead(platform::BackupName(path)))) return true;
  // A first run has neither file; otherwise the player's settings are gone.
  if (platform::IsFile(path) || platform::IsFile(platform::BackupName(path))) {
    WarnUnusableData("system data", path.c_str(),
                     "is damaged and has no usable .BAK copy: every setting and read mark starts from its default");
  }
  return false;
}

// The option word is the file's first 4 bytes; a shorter file gives 0.
void LoadPConfig() {
  platform::FileHandle file = platform::OpenFileForRead(std::string(g_SaveFolder) + kPConfigFileName);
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
