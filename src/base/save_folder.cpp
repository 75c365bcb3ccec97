#include "base/save_folder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/game_files.h"
#include "platform/folders.h"

namespace {

constexpr char kSavePrefix[] = "save=";
constexpr size_t kSavePrefixLen = sizeof kSavePrefix - 1;
// Any "Install.ini" longer than this names a folder too long for a path.
constexpr uint32_t kMaxInstallIniSize = 4096;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StepsOutOfFolder(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// The folder text of the game's "Install.ini", loose or in a data folder; empty when none.
std::string ReadInstallIniFolder() {
  std::string path = std::string(g_BaseDir) + "Install.ini";
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  const WholeRead read = ReadBoundedGameFile(path.c_str(), nullptr, kMaxInstallIniSize, &bytes, &size);
  if (read == WholeRead::kOk) return InstallIniSaveFolder(bytes.data(), bytes.size());
  if (read != WholeRead::kMissing) {
    WarnRefusedRead("install settings", "Install.ini", read, size, kMaxInstallIniSize,
                    "saves go to the default folder");
  }
  return {};
}

bool UsableFolder(const std::string& path) {
  return !path.empty() && platform::MakeFolders(path) && platform::IsWritableFolder(path);
}

}  // namespace

int ResolveSaveFolder() {
  std::string folder = ReadInstallIniFolder();
  std::string path = SaveFolderPath(g_BaseDir, folder);
  if (path.empty()) path = SaveFolderPath(g_BaseDir, "");
  // A game folder that is read-only (an installed game) keeps its saves per user.
  if (!UsableFolder(path)) {
    std::string fallback = FallbackSaveFolder(g_BaseDir);
    const bool moved = UsableFolder(fallback);
    const std::string why = moved ? "cannot be created or written: saves go to \"" + PrintablePath(fallback) + "\""
                                  : "cannot be created or written, nor can the per-user folder \"" +
                                        PrintablePath(fallback) + "\": nothing can be saved";
    WarnUnusableData("save folder", path.c_str(), why.c_str());
    if (moved) path = fallback;
  }
  std::memset(g_SaveFolder, 0, sizeof g_SaveFolder);
  if (path.size() < sizeof g_SaveFolder) std::memcpy(g_SaveFolder, path.data(), path.size());
  return 1;
}

std::string InstallIniSaveFolder(const uint8_t* data, size_t n) {
  if (!data || n < kSavePrefixLen || std::memcmp(data, kSavePrefix, kSavePrefixLen) != 0) return {};
  std::string text(reinterpret_cast<const char*>(data) + kSavePrefixLen, n - kSavePrefixLen);
  // Editors end the line; a text with a zero byte ends at it.
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty() || text.size() >= static_cast<size_t>(kMaxPathChars)) return {};
  // "D:\Saves", "\\server\share", "\Saves" and "/saves" name places outside the game folder.
  bool drive = text.size() >= 2 && text[1] == ':';
  if (drive || IsSeparator(text[0]) || StepsOutOfFolder(text)) return {};
  return text;
}

std::string SaveFolderPath(const char* base, const std::string& folder) {
  std::string path = base ? base : "";
  if (folder.empty()) {
    path += "save\\";
  } else {
    path += folder;
    if (!IsSeparator(path.back())) path += '\\';
  }
  if (path.size() >= static_cast<size_t>(kMaxPathChars)) return {};
  return path;
}

std::string FallbackSaveFolder(const char* base) {
  std::string root;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/') {
    root = data_home;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    root = std::string(home) + "/.local/share";
  }
  // The game folder's own name keeps the saves of different games apart.
  std::string game = base ? base : "";
  while (!game.empty() && IsSeparator(game.back())) game.pop_back();
  size_t cut = game.find_last_of("\\/");
  game = cut == std::string::npos ? game : game.substr(cut + 1);
  if (game.empty() || game == "." || game == "..") game = "game";
  std::string path = root + "/kesto/" + game + "/save/";
  if (path.size() >= static_cast<size_t>(kMaxPathChars)) return {};
  return path;
}
