/*
 * Makes a folder with its parents and tests a folder for writing; both go through ResolvePath
 * first, so a parent already there in another letter case is reused.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace platform {

bool MakeFolders(const std::string& path) {
  std::string disk = ResolvePath(path);
  while (disk.size() > 1 && disk.back() == '/') disk.pop_back();
  if (disk.empty()) return false;
  // Each parent in turn; one that already exists is fine.
  for (size_t cut = disk.find('/', 1);; cut = disk.find('/', cut + 1)) {
    std::string part = disk.substr(0, cut);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (cut == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports for a plain file, so the last word is this check.
  return IsFolder(disk);
}

bool IsWritableFolder(const std::string& path) {
  std::string disk = ResolvePath(path);
  return IsFolder(disk) && access(disk.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
