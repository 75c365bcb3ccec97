// Start-up check that the main data files are the ones this build was made
// for: the MD5 of each file's first 8192 bytes against a table set at build
// time. An empty entry leaves its file unchecked, so a build without digests
// passes the check.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kDataFileCount = 5;
constexpr size_t kDigestedBytes = 8192;

// The files checked, in order, then a null entry.
extern const char* const g_DataFileNames[kDataFileCount + 1];
// One 32-character lowercase hex digest per file, or "" for no check.
extern char g_DataFileDigests[kDataFileCount][33];
// Puts back the digests this build was made with.
void ResetDataFileDigests();

// 1 when every file with a digest opens, reads and matches; else 0.
int VerifyDataFileDigests();

// What the check finds for file i of g_DataFileNames.
enum class DataFileCheck { kMatches, kUnreadable, kDiffers };
DataFileCheck CheckDataFileDigest(int i);

// 1 when the first min(n, 8192) bytes of data hash to expected.
int MatchesDataFileDigest(const uint8_t* data, size_t n, const char* expected);
