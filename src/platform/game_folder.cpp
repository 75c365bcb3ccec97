/*
 * Turns a folder name into an absolute path with its links resolved, and changes the process's
 * current folder.
 */
#include "platform/game_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {

bool ResolveGameFolder(const char* folder, std::string* out) {
  const char* name = folder != nullptr && folder[0] != '\0' ? folder : ".";
  char* full = realpath(name, nullptr);
  if (full == nullptr) return false;
  std::string path(full);
  // realpath allocated this buffer itself, so it is freed once copied.
  std::free(full);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *out = path;
  return true;
}

bool ChangeFolder(const char* folder) { return chdir(folder) == 0; }

}  // namespace platform
