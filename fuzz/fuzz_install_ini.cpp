// "Install.ini" from arbitrary bytes: the save folder text it gives must be a
// relative path inside the game folder that fits a path field, and the save
// folder built from it must stay below the game folder. The same bytes also
// name a game folder for the per-user fallback.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/save_folder.h"

namespace {

constexpr char kGameFolder[] = "/games/kesto/";
constexpr char kDataHome[] = "/data-home";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDotDotStep(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end - start == 2 && path[start] == '.' && path[start + 1] == '.') return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool env = setenv("XDG_DATA_HOME", kDataHome, 1) == 0;
  if (!env) __builtin_trap();

  const std::string folder = InstallIniSaveFolder(data, size);
  if (!folder.empty()) {
    if (folder.size() >= static_cast<size_t>(kMaxPathChars) || folder.find('\0') != std::string::npos) __builtin_trap();
    const char last = folder.back();
    if (last == '\r' || last == '\n' || last == ' ') __builtin_trap();
    if (IsSeparator(folder[0]) || (folder.size() >= 2 && folder[1] == ':') || HasDotDotStep(folder)) __builtin_trap();
    // The text is the bytes after "save=", as they are.
    if (size < 5 + folder.size() || std::memcmp(data + 5, folder.data(), folder.size()) != 0) __builtin_trap();
  }
  const std::string path = SaveFolderPath(kGameFolder, folder);
  if (!path.empty()) {
    if (path.size() >= static_cast<size_t>(kMaxPathChars) || path.rfind(kGameFolder, 0) != 0 ||
        !IsSeparator(path.back()) || HasDotDotStep(path)) {
      __builtin_trap();
    }
  } else if (folder.empty()) {
    __builtin_trap();  // the default folder always fits
  }

  std::string base(reinterpret_cast<const char*>(data), size);
  base = base.substr(0, base.find('\0'));
  const std::string fallback = FallbackSaveFolder(base.c_str());
  if (!fallback.empty()) {
    const std::string head = std::string(kDataHome) + "/kesto/";
    const std::string tail = "/save/";
    if (fallback.size() >= static_cast<size_t>(kMaxPathChars) || fallback.rfind(head, 0) != 0 ||
        fallback.size() < head.size() + tail.size() + 1 ||
        fallback.compare(fallback.size() - tail.size(), tail.size(), tail) != 0) {
      __builtin_trap();
    }
    // One folder named after the game, never a step up or across.
    const std::string game = fallback.substr(head.size(), fallback.size() - head.size() - tail.size());
    if (game.find_first_of("\\/") != std::string::npos || game == "." || game == "..") __builtin_trap();
  }
  return 0;
}
