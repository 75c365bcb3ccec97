#include "base/base_paths.h"

#include <cstring>

char g_BaseDir[kMaxPathChars];
char g_SaveFolder[kMaxPathChars];

void ResetBasePaths() {
  std::memset(g_BaseDir, 0, sizeof g_BaseDir);
  std::memset(g_SaveFolder, 0, sizeof g_SaveFolder);
}
