/*
 * Pins down the scrambled form of system data: its size, keys, seed and checks. A stream is one
 * seed byte, then 273 bytes for each started block of 256 plain bytes: sixteen rows of 16 data
 * bytes and a row check, then a block check. Scramble and Unscramble wrap the engine's two
 * directions, and Pattern supplies data. GeneratedTable rebuilds the key table on its own, so the
 * keys are compared with the generator and not with the engine itself.
 */
#include "system_data/scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/clock.h"

namespace {

// The documented generator of the key table.
std::vector<uint8_t> GeneratedTable() {
  // A 32-bit xorshift whose top byte becomes the next entry. The 399 entries are just enough: the
  // highest index used below is 128 + 255 + 15 = 398.
  std::vector<uint8_t> t;
  uint32_t x = 0x4B455354;
  for (int i = 0; i < 399; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    t.push_back(static_cast<uint8_t>(x >> 24));
  }
  return t;
}

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> p(n);
  // i * 37 alone would repeat every 256 bytes; the (i >> 8) term makes the blocks differ, so p[0]
  // is 5 but p[256] is 16.
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 37 + (i >> 8) * 11 + 5);
  return p;
}

std::vector<uint8_t> Scramble(const std::vector<uint8_t>& plain, uint8_t seed) {
  // Filled with 0xEE so that a byte the call leaves out does not pass for a zero.
  std::vector<uint8_t> out(ScrambledSystemDataSize(plain.size()), 0xEE);
  EXPECT_EQ(ScrambleSystemDataWithSeed(plain.data(), out.data(), plain.size(), seed), out.size());
  return out;
}

size_t Unscramble(const std::vector<uint8_t>& stream, std::vector<uint8_t>* plain) {
  // The division drops the seed byte: 547 / 273 * 256 gives 512, room for two whole blocks
  // including the fill.
  plain->assign(stream.size() / 273 * 256, 0);
  return UnscrambleSystemData(stream.data(), plain->data(), stream.size());
}

TEST(Scrambler, StreamSizes) {
  // Sizes on both sides of a block edge: 256 bytes still take one block, 257 start a second and
  // give 1 + 2 * 273 = 547. No data leaves the seed byte alone.
  const struct {
    size_t plain, stream;
  } cases[] = {{0, 1}, {1, 274}, {255, 274}, {256, 274}, {257, 547}, {512, 547}, {11000, 43 * 273 + 1}};
  for (const auto& c : cases) EXPECT_EQ(ScrambledSystemDataSize(c.plain), c.stream) << c.plain;
}

TEST(Scrambler, RoundTripsEverySizeAndSeed) {
  for (size_t n : {0u, 1u, 255u, 256u, 257u, 11000u}) {
    // The two ends of the seed range; with 255 the key index reaches the end of the table.
    for (int seed : {0, 255}) {
      std::vector<uint8_t> plain = Pattern(n);
      std::vector<uint8_t> stream = Scramble(plain, static_cast<uint8_t>(seed));
      std::vector<uint8_t> back;
      size_t got = Unscramble(stream, &back);
      // Rounded up: 257 bytes take two blocks, so 512 come back, the last 255 of them fill.
      size_t blocks = (n + 255) / 256;
      ASSERT_EQ(got, blocks * 256) << n << " seed " << seed;
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(back[i], plain[i]) << n << " at " << i;
      // The fill of the last block comes back as zeros.
      for (size_t i = n; i < got; ++i) ASSERT_EQ(back[i], 0) << n << " at " << i;
    }
  }
}

TEST(Scrambler, DifferentSeedsGiveDifferentStreamsOfTheSameData) {
  std::vector<uint8_t> plain = Pattern(600);
  std::vector<uint8_t> a = Scramble(plain, 0x10), b = Scramble(plain, 0x11);
  EXPECT_NE(a, b);
  std::vector<uint8_t> pa, pb;
  // 600 bytes take three blocks, and the comparison below covers the 168 bytes of fill as well.
  ASSERT_EQ(Unscramble(a, &pa), 768u);
  ASSERT_EQ(Unscramble(b, &pb), 768u);
  EXPECT_EQ(pa, pb);
}

TEST(Scrambler, SeedComesFromTheTickCounter) {
  std::vector<uint8_t> plain = Pattern(300);
  std::vector<uint8_t> a(ScrambledSystemDataSize(300)), b(a.size());
  // Only the low byte of the tick count becomes the seed: 0x1234501 gives 0x01.
  platform::UseManualClock(true, 0x1234501);
  ScrambleSystemData(plain.data(), a.data(), plain.size());
  platform::SetManualTime(0x1234502);
  ScrambleSystemData(plain.data(), b.data(), plain.size());
  platform::UseManualClock(false);
  EXPECT_EQ(a, Scramble(plain, 0x01));
  EXPECT_EQ(b, Scramble(plain, 0x02));
}

// Zero data leaves the seed where it starts, so the row checks show table
// bytes seed + row and the data bytes show table bytes seed + col plus
// 128 + seed + row: together every byte of the table is pinned to the
// documented generator (the file format depends on it).
TEST(Scrambler, KeysFollowTheDocumentedGenerator) {
  const std::vector<uint8_t> t = GeneratedTable();
  std::vector<uint8_t> zeros(256, 0);
  for (int seed = 0; seed < 256; ++seed) {
    std::vector<uint8_t> s = Scramble(zeros, static_cast<uint8_t>(seed));
    for (int r = 0; r < 16; ++r) {
      // Skips the seed byte, then steps 17 bytes a row: 16 of data and the row check at index 16.
      const uint8_t* row = s.data() + 1 + 17 * r;
      ASSERT_EQ(row[16], t[seed + r]) << seed << " row " << r;
      // For seed 0, row 2, column 3 this expects t[3] + t[130], cut to a byte.
      for (int col = 0; col < 16; ++col)
        ASSERT_EQ(row[col], static_cast<uint8_t>(t[seed + col] + t[128 + seed + r])) << seed << " " << r;
    }
    // The block check follows the sixteen rows, at 1 + 16 * 17 = 273, and is zero for zero data.
    EXPECT_EQ(s[273], 0);
  }
}

// A stored file as the engine writes it: the magic and four more bytes at
// seed 0x37. Worked out once by hand from the keys of the documented
// generator, the stored seed byte being the seed - 0x5A; every stored
// "syssave.chs" depends on these bytes.
const uint8_t kKnownPlain[20] = {'K', 'Z', 'S', 'Y', 'S', 'D', 'A',  'T',  '_',  'R',
                                 'e', 'v', '1', '.', '0', '0', 0x01, 0x02, 0xFE, 0xFF};
// One seed byte and one block, the 20 plain bytes being filled up to 256. The first byte wraps:
// 0x37 - 0x5A gives 0xDD.
const uint8_t kKnownStream[274] = {
    0xDD, 0xB0, 0xBF, 0x2C, 0xAB, 0x16, 0x78, 0xD2, 0x08, 0x5F, 0xF4, 0x25, 0x06, 0xB2, 0x91, 0xEB, 0x95, 0xE3, 0x13,
    0xF1, 0xB4, 0xE9, 0x6A, 0xDC, 0x1C, 0x9E, 0xEB, 0xA7, 0xFF, 0x71, 0x45, 0x89, 0x32, 0x44, 0x91, 0x3F, 0x1C, 0xE3,
    0x17, 0x97, 0x09, 0x49, 0xCB, 0x18, 0xD4, 0x2C, 0x9E, 0x72, 0xB6, 0x5F, 0x71, 0x58, 0x78, 0x55, 0x1C, 0x50, 0xD0,
    0x42, 0x82, 0x04, 0x51, 0x0D, 0x65, 0xD7, 0xAB, 0xEF, 0x98, 0xAA, 0x8C, 0x51, 0x2E, 0xF5, 0x29, 0xA9, 0x1B, 0x5B,
    0xDD, 0x2A, 0xE6, 0x3E, 0xB0, 0x84, 0xC8, 0x71, 0x83, 0x0C, 0xCC, 0xA9, 0x70, 0xA4, 0x24, 0x96, 0xD6, 0x58, 0xA5,
    0x61, 0xB9, 0x2B, 0xFF, 0x43, 0xEC, 0xFE, 0x7E, 0xF6, 0xD3, 0x9A, 0xCE, 0x4E, 0xC0, 0x00, 0x82, 0xCF, 0x8B, 0xE3,
    0x55, 0x29, 0x6D, 0x16, 0x28, 0xBE, 0xDE, 0xBB, 0x82, 0xB6, 0x36, 0xA8, 0xE8, 0x6A, 0xB7, 0x73, 0xCB, 0x3D, 0x11,
    0x55, 0xFE, 0x10, 0x40, 0x01, 0xDE, 0xA5, 0xD9, 0x59, 0xCB, 0x0B, 0x8D, 0xDA, 0x96, 0xEE, 0x60, 0x34, 0x78, 0x21,
    0x33, 0x8D, 0xF3, 0xD0, 0x97, 0xCB, 0x4B, 0xBD, 0xFD, 0x7F, 0xCC, 0x88, 0xE0, 0x52, 0x26, 0x6A, 0x13, 0x25, 0x49,
    0xED, 0xCA, 0x91, 0xC5, 0x45, 0xB7, 0xF7, 0x79, 0xC6, 0x82, 0xDA, 0x4C, 0x20, 0x64, 0x0D, 0x1F, 0xA1, 0x7F, 0x5C,
    0x23, 0x57, 0xD7, 0x49, 0x89, 0x0B, 0x58, 0x14, 0x6C, 0xDE, 0xB2, 0xF6, 0x9F, 0xB1, 0x13, 0xA6, 0x83, 0x4A, 0x7E,
    0xFE, 0x70, 0xB0, 0x32, 0x7F, 0x3B, 0x93, 0x05, 0xD9, 0x1D, 0xC6, 0xD8, 0xE7, 0x29, 0x06, 0xCD, 0x01, 0x81, 0xF3,
    0x33, 0xB5, 0x02, 0xBE, 0x16, 0x88, 0x5C, 0xA0, 0x49, 0x5B, 0x2B, 0x46, 0x23, 0xEA, 0x1E, 0x9E, 0x10, 0x50, 0xD2,
    0x1F, 0xDB, 0x33, 0xA5, 0x79, 0xBD, 0x66, 0x78, 0xD4, 0x79, 0x56, 0x1D, 0x51, 0xD1, 0x43, 0x83, 0x05, 0x52, 0x0E,
    0x66, 0xD8, 0xAC, 0xF0, 0x99, 0xAB, 0xE6, 0xC8,
};

TEST(Scrambler, KnownStreamOfKnownBytes) {
  std::vector<uint8_t> plain(std::begin(kKnownPlain), std::end(kKnownPlain));
  std::vector<uint8_t> stream = Scramble(plain, 0x37);
  // Must stop the test on a mismatch, since the loop below indexes the known array by the stream's
  // size.
  ASSERT_EQ(stream.size(), sizeof kKnownStream);
  for (size_t i = 0; i < stream.size(); ++i) EXPECT_EQ(stream[i], kKnownStream[i]) << "byte " << i;

  // Reads the stored bytes, not the stream just made, so each direction is checked against the
  // constant by itself.
  std::vector<uint8_t> stored(std::begin(kKnownStream), std::end(kKnownStream));
  std::vector<uint8_t> back;
  ASSERT_EQ(Unscramble(stored, &back), 256u);
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(back[i], i < plain.size() ? plain[i] : 0) << "byte " << i;
}

TEST(Scrambler, EveryKindOfDamageIsRefused) {
  // 1 + 3 * 273 = 820 bytes; offsets of 1 + 273 and up in the table below lie in the second block.
  const std::vector<uint8_t> good = Scramble(Pattern(700), 0x42);  // three blocks
  const struct {
    const char* what;
    size_t at;    // byte changed by + 1 (SIZE_MAX: none)
    long resize;  // new length (-1: unchanged)
  } cases[] = {
      {"seed byte", 0, -1},
      {"data byte of the first row", 1 + 3, -1},
      {"row check byte", 1 + 16, -1},
      {"data byte of the last row of a block", 1 + 273 + 15 * 17 + 2, -1},
      {"block check byte", 1 + 273 + 272, -1},
      {"last byte of the stream", good.size() - 1, -1},
      {"one byte cut off", SIZE_MAX, static_cast<long>(good.size()) - 1},
      {"one byte too many", SIZE_MAX, static_cast<long>(good.size()) + 1},
      {"275 bytes", SIZE_MAX, 275},
      {"seed byte alone", SIZE_MAX, 1},
      {"empty", SIZE_MAX, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    // Adding one changes any value, as 0xFF wraps to 0.
    if (c.at != SIZE_MAX) bad[c.at] = static_cast<uint8_t>(bad[c.at] + 1);
    if (c.resize >= 0) bad.resize(static_cast<size_t>(c.resize));
    // The extra block keeps the output buffer from being empty when the stream is shorter than a
    // block.
    std::vector<uint8_t> out(bad.size() / 273 * 256 + 256);
    EXPECT_EQ(UnscrambleSystemData(bad.data(), out.data(), bad.size()), 0u) << c.what;
  }
}

}  // namespace
