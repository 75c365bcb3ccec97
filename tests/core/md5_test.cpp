/*
 * Compares MD5 digests in hexadecimal with known vectors, then checks that the same data fed in
 * pieces gives the same digest. The piecewise path needs Md5Init first, Md5Update for each piece
 * in order, and Md5Final last.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, ReferenceVectors) {
  struct Case {
    const char* text;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    char hex[33];
    Md5Hex(c.text, std::strlen(c.text), hex);
    EXPECT_STREQ(hex, c.hex) << c.text;
  }
}

TEST(Md5, SplitUpdatesMatchOneUpdate) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
  char whole[33];
  Md5Hex(data.data(), data.size(), whole);
  // MD5 works on blocks of 64 bytes, so steps of 63, 64 and 65 stop just short of a block, on its
  // end and just past it.
  for (size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    Md5Context ctx;
    Md5Init(&ctx);
    for (size_t pos = 0; pos < data.size(); pos += step) {
      // The last piece may be short: with step 3 it holds 1 byte, as 333 * 3 = 999.
      Md5Update(&ctx, data.data() + pos, std::min(step, data.size() - pos));
    }
    uint8_t digest[16];
    Md5Final(&ctx, digest);
    char hex[33];
    // Each call writes two digits and a zero that the next call overwrites; the last zero lands in
    // hex[32].
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(hex, whole) << step;
  }
}
