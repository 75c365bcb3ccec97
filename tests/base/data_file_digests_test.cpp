/*
 * Pins the data file table and the digest comparison: the name list ends in a null entry, digests
 * are empty in a default build, and a buffer is compared by the MD5 of its first 8192 bytes at
 * most.
 */
#include "base/data_file_digests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/md5.h"

TEST(DataFileDigests, TableDefaultsAndNames) {
  const char* names[] = {"GAME.ini", "BGM.ini", "BGM.dat", "SE.dat", "graphic.bin"};
  for (int i = 0; i < kDataFileCount; ++i) {
    EXPECT_STREQ(g_DataFileNames[i], names[i]);
    EXPECT_STREQ(g_DataFileDigests[i], "") << "a default build checks nothing";
  }
  EXPECT_EQ(g_DataFileNames[kDataFileCount], nullptr);
}

TEST(DataFileDigests, OnlyTheFirst8192BytesCount) {
  std::vector<uint8_t> data(9000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
  char hex[33];
  Md5Hex(data.data(), kDigestedBytes, hex);
  EXPECT_EQ(MatchesDataFileDigest(data.data(), data.size(), hex), 1);
  std::vector<uint8_t> later = data;
  // Offset 8192 is the first byte past the digested range 0 to 8191, so changing it must keep the
  // match, while changing offset 8191 below must break it.
  later[8192] ^= 1;
  EXPECT_EQ(MatchesDataFileDigest(later.data(), later.size(), hex), 1);
  std::vector<uint8_t> inside = data;
  inside[8191] ^= 1;
  EXPECT_EQ(MatchesDataFileDigest(inside.data(), inside.size(), hex), 0);
  EXPECT_EQ(MatchesDataFileDigest(data.data(), 8191, hex), 0);
  // This is the MD5 of empty input, so a null pointer with size 0 has to hash as zero bytes.
  EXPECT_EQ(MatchesDataFileDigest(nullptr, 0, "d41d8cd98f00b204e9800998ecf8427e"), 1);
  EXPECT_EQ(MatchesDataFileDigest(nullptr, 0, "D41D8CD98F00B204E9800998ECF8427E"), 0);  // exact text
}
