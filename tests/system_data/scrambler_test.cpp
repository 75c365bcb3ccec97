#include "system_data/scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace {

// The documented generator of the key table.
std::vector<uint8_t> GeneratedTable() {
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
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 37 + (i >> 8) * 11 + 5);
  return p;
}

std::vector<uint8_t> Scramble(const std::vector<uint8_t>& plain, uint8_t seed) {
  std::vector<uint8_t> out(ScrambledSystemDataSize(plain.size()), 0xEE);
  EXPECT_EQ(ScrambleSystemDataWithSeed(plain.data(), out.data(), plain.size(), seed), out.size());
  return out;
}

size_t Unscramble(const std::vector<uint8_t>& stream, std::vector<uint8_t>* plain) {
  plain->assign(stream.size() / 273 * 256, 0);
  return UnscrambleSystemData(stream.data(), plain->data(), stream.size());
}

TEST(Scrambler, StreamSizes) {
  const struct {
    size_t plain, stream;
  } cases[] = {{0, 1}, {1, 274}, {255, 274}, {256, 274}, {257, 547}, {512, 547}, {11000, 43 * 273 + 1}};
  for (const auto& c : cases) EXPECT_EQ(ScrambledSystemDataSize(c.plain), c.stream) << c.plain;
}

TEST(Scrambler, RoundTripsEverySizeAndSeed) {
  for (size_t n : {0u, 1u, 255u, 256u, 257u, 11000u}) {
    for (int seed : {0, 255}) {
      std::vector<uint8_t> plain = Pattern(n);
      std::vector<uint8_t> stream = Scramble(plain, static_cast<uint8_t>(seed));
      std::vector<uint8_t> back;
      size_t got = Unscramble(stream, &back);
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
  ASSERT_EQ(Unscramble(a, &pa), 768u);
  ASSERT_EQ(Unscramble(b, &pb), 768u);
  EXPECT_EQ(pa, pb);
}

TEST(Scrambler, SeedComesFromTheTickCounter) {
  std::vector<uint8_t> plain = Pattern(300);
  std::vector<uint8_t> a(ScrambledSystemDataSize(300)), b(a.size());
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
      const uint8_t* row = s.data() + 1 + 17 * r;
      ASSERT_EQ(row[16], t[seed + r]) << seed << " row " << r;
      for (int col = 0; col < 16; ++col)
        ASSERT_EQ(row[col], static_cast<uint8_t>(t[seed + col] + t[128 + seed + r])) << seed << " " << r;
    }
    EXPECT_EQ(s[273], 0);
  }
}

TEST(Scrambler, EveryKindOfDamageIsRefused) {
  const std::vector<uint8_t> good = Scramble(Pattern(700), 0x42);  // three blocks
  const struct {
    const char* what;
    size_t at;  // byte changed by + 1 (SIZE_MAX: none)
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
    if (c.at != SIZE_MAX) bad[c.at] = static_cast<uint8_t>(bad[c.at] + 1);
    if (c.resize >= 0) bad.resize(static_cast<size_t>(c.resize));
    std::vector<uint8_t> out(bad.size() / 273 * 256 + 256);
    EXPECT_EQ(UnscrambleSystemData(bad.data(), out.data(), bad.size()), 0u) << c.what;
  }
}

}  // namespace
