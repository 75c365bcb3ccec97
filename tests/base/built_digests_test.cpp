// A shipping build sets its digests as one text, read while it compiles. The
// default test build sets none, so this unit compiles the table's source once
// more, in a namespace of its own, with a setting as a build would pass it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/data_file_digests.h"
#include "base/game_files.h"
#include "core/md5.h"

namespace built_digests {
#define KESTO_DATA_FILE_DIGESTS                                         \
  "0123456789abcdef0123456789ABCDEF, d41d8cd98f00b204e9800998ecf8427e," \
  "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF ,00000000000000000000000000000001,a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5"
#include "base/data_file_digests.cpp"
}  // namespace built_digests

TEST(BuiltDigests, TheSettingFillsEveryFilesDigestInLowerCase) {
  built_digests::ResetDataFileDigests();
  const char* expected[] = {"0123456789abcdef0123456789abcdef", "d41d8cd98f00b204e9800998ecf8427e",
                            "ffffffffffffffffffffffffffffffff", "00000000000000000000000000000001",
                            "a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5"};
  for (int i = 0; i < kDataFileCount; ++i) EXPECT_STREQ(built_digests::g_DataFileDigests[i], expected[i]) << i;
}
