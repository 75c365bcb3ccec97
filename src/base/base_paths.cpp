/*
 * Keeps the two path prefixes in fixed, zero-filled buffers.
 */
#include "base/base_paths.h"

#include <cstring>

char g_BaseDir[kMaxPathChars];
char g_SaveFolder[kMaxPathChars];

void ResetBasePaths() {
  std::memset(g_BaseDir, 0, sizeof g_BaseDir);
  std::memset(g_SaveFolder, 0, sizeof g_SaveFolder);
}

bool SetBaseDir(const char* folder) {
  std::memset(g_BaseDir, 0, sizeof g_BaseDir);
  const size_t n = std::strlen(folder);
  // A length equal to the buffer size is refused too, as the terminator needs a byte.
  if (n >= sizeof g_BaseDir) return false;
  std::memcpy(g_BaseDir, folder, n);
  return true;
}
