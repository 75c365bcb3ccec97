/*
 * Turns the build's digest setting into a table during compilation, copies it to a writable global
 * at program start, and compares that with the MD5 of the first bytes of the files under
 * g_BaseDir. The game folder must therefore be set before a check runs. CheckDataFileDigest tells
 * an unreadable file from a differing one, while VerifyDataFileDigests stops at the first file
 * that is not a match.
 */
#include "base/data_file_digests.h"

#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/game_files.h"
#include "core/md5.h"

// The build sets the digests as one text: five 32-digit hex values separated
// by commas, in the order of g_DataFileNames. Left empty, nothing is checked.
#ifndef KESTO_DATA_FILE_DIGESTS
#define KESTO_DATA_FILE_DIGESTS ""
#endif

const char* const g_DataFileNames[kDataFileCount + 1] = {"GAME.ini", "BGM.ini",     "BGM.dat",
                                                         "SE.dat",   "graphic.bin", nullptr};
char g_DataFileDigests[kDataFileCount][33];

namespace {

struct DigestTable {
  char hex[kDataFileCount][33] = {};
  bool valid = false;
};

constexpr bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr char LowerHex(char c) { return (c >= 'A' && c <= 'F') ? static_cast<char>(c + 32) : c; }

// An early return leaves valid false, which the static_assert below turns into a build error.
constexpr DigestTable ParseDigestSetting(const char* s) {
  DigestTable t;
  if (s[0] == 0) {
    t.valid = true;
    return t;
  }
  for (int file = 0; file < kDataFileCount; ++file) {
    while (*s == ' ') ++s;
    for (int i = 0; i < 32; ++i, ++s) {
      if (!IsHexDigit(*s)) return t;
      // Folded to lower case because the later strcmp is case-sensitive; the 33rd byte stays zero
      // as terminator.
      t.hex[file][i] = LowerHex(*s);
    }
    while (*s == ' ') ++s;
    if (file + 1 < kDataFileCount) {
      if (*s != ',') return t;
      ++s;
    }
  }
  t.valid = *s == 0;
  return t;
}

constexpr DigestTable kBuiltDigests = ParseDigestSetting(KESTO_DATA_FILE_DIGESTS);
static_assert(kBuiltDigests.valid, "KESTO_DATA_FILE_DIGESTS must be empty or five comma-separated MD5 hex digests");

[[maybe_unused]] const bool kDigestsFilled = [] {
  ResetDataFileDigests();
  return true;
}();

}  // namespace

void ResetDataFileDigests() { std::memcpy(g_DataFileDigests, kBuiltDigests.hex, sizeof g_DataFileDigests); }

int MatchesDataFileDigest(const uint8_t* data, size_t n, const char* expected) {
  // Null data is accepted when n is 0.
  if (!expected || (!data && n)) return 0;
  char hex[33];
  Md5Hex(data, n < kDigestedBytes ? n : kDigestedBytes, hex);
  return std::strcmp(hex, expected) == 0 ? 1 : 0;
}

DataFileCheck CheckDataFileDigest(int i) {
  if (i < 0 || i >= kDataFileCount) return DataFileCheck::kUnreadable;
  if (g_DataFileDigests[i][0] == 0) return DataFileCheck::kMatches;  // built without a digest for it
  std::string path = std::string(g_BaseDir) + g_DataFileNames[i];
  GameFile* file = OpenGameFile(path.c_str(), nullptr);
  if (!file) return DataFileCheck::kUnreadable;
  uint32_t n = GetGameFileSize(file);
  if (n > kDigestedBytes) n = kDigestedBytes;
  uint8_t buffer[kDigestedBytes] = {};
  // An empty file counts as read, and its digest is that of zero bytes.
  int read = n == 0 || ReadGameFileBytes(file, buffer, 0, n);
  CloseGameFile(file);
  if (!read) return DataFileCheck::kUnreadable;
  return MatchesDataFileDigest(buffer, n, g_DataFileDigests[i]) ? DataFileCheck::kMatches : DataFileCheck::kDiffers;
}

int VerifyDataFileDigests() {
  // The name is read before i is tested, so the loop relies on the null entry after the last file.
  for (int i = 0; g_DataFileNames[i] && i < kDataFileCount; ++i) {
    if (CheckDataFileDigest(i) != DataFileCheck::kMatches) return 0;
  }
  return 1;
}
