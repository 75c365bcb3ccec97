// The start-up digest check over arbitrary bytes as "GAME.ini": the MD5 of
// its first 8192 bytes matches (read through the game files too), any other
// digest does not, and a listed file that is missing fails the check. The
// digest table is put back after each run.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/data_file_digests.h"
#include "core/md5.h"
#include "fuzz_folder.h"

namespace {

// The game folder, g_BaseDir; "GAME.ini" is rewritten by every run.
const FuzzFolder& Folder() {
  static const FuzzFolder folder;
  static const bool ready = [] {
    const std::string base = folder.Root() + "/";
    if (base.size() >= sizeof g_BaseDir) __builtin_trap();
    std::memset(g_BaseDir, 0, sizeof g_BaseDir);
    std::memcpy(g_BaseDir, base.data(), base.size());
    return true;
  }();
  (void)ready;
  return folder;
}

void SetDigest(int file, const char* hex) {
  std::memset(g_DataFileDigests[file], 0, sizeof g_DataFileDigests[file]);
  std::strncpy(g_DataFileDigests[file], hex, 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzFolder& folder = Folder();
  char hex[33];
  Md5Hex(data, size < kDigestedBytes ? size : kDigestedBytes, hex);
  if (MatchesDataFileDigest(data, size, hex) != 1) __builtin_trap();
  // Another digest, or the leading bytes as a digest text (as a damaged
  // build setting would give), matches only when it is the same text.
  char other[33] = {};
  if (size >= 32 && (data[0] & 1)) {
    std::memcpy(other, data, 32);
  } else {
    std::memcpy(other, hex, sizeof other);
    other[size % 32] = other[size % 32] == '0' ? '1' : '0';
  }
  if (MatchesDataFileDigest(data, size, other) != (std::strcmp(other, hex) == 0 ? 1 : 0)) __builtin_trap();

  char saved[kDataFileCount][33];
  std::memcpy(saved, g_DataFileDigests, sizeof saved);
  folder.Write("GAME.ini", data, size);
  for (int i = 0; i < kDataFileCount; ++i) SetDigest(i, "");
  SetDigest(0, hex);
  if (VerifyDataFileDigests() != 1) __builtin_trap();
  SetDigest(0, "");
  SetDigest(4, hex);  // "graphic.bin" is not there
  if (VerifyDataFileDigests() != 0) __builtin_trap();
  std::memcpy(g_DataFileDigests, saved, sizeof saved);
  return 0;
}
