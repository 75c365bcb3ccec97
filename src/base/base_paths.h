// The two folders every data and save path starts from.
#pragma once

constexpr int kMaxPathChars = 260;

// The game folder with a trailing separator: prefix of every data and archive path.
extern char g_BaseDir[kMaxPathChars];
// The save folder with a trailing separator: prefix of every save path.
extern char g_SaveFolder[kMaxPathChars];

// Both folders empty, as before the start-up sets them.
void ResetBasePaths();
// The game folder (with its trailing separator); false, and the folder
// empty, when it does not fit.
bool SetBaseDir(const char* folder);
