#include "base/base_paths.h"

char g_BaseDir[kMaxPathChars];
char g_SaveFolder[kMaxPathChars];
