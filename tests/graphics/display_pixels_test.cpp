/*
 * Tests the pixel code that runs on the CPU: the conversion of ARGB pixels into the bytes of each
 * texture format, and the count of matching pixels used by the start-up check. The conversion is
 * tried first on single pixels for its bit layout, then on a small block for its rectangle and
 * pitches. The count is tried on a made-up read-back whose number of bad pixels is known, on both
 * sides of the two thresholds. All input and output are local arrays, so the tests share no state.
 */
#include "graphics/display_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/display_layer.h"
#include "graphics/display_self_test.h"

namespace {

struct Case {
  uint32_t format;
  uint32_t pixel;  // ARGB
  int forceAlpha;
  // Expected bytes in memory order, lowest first; output past the end of this list is not
  // compared.
  std::vector<uint8_t> bytes;
};

// For 0x80C06030, R5G6B5 packs to 0xC306, stored as 06 C3, and A4R4G4B4 to 0x8C63, stored as 63
// 8C. The two A1R5G5B5 rows show that an alpha of 1 already sets the alpha bit.
TEST(ConvertPixels, FormatTable) {
  const Case cases[] = {
      {kFormatR8G8B8, 0x80C06030, 0, {0x30, 0x60, 0xC0}},
      {kFormatA8R8G8B8, 0x80C06030, 0, {0x30, 0x60, 0xC0, 0x80}},
      {kFormatX8R8G8B8, 0x80C06030, 1, {0x30, 0x60, 0xC0, 0xFF}},
      {kFormatR5G6B5, 0x80C06030, 0, {static_cast<uint8_t>(((0x60 >> 2) << 5) | (0x30 >> 3)), 0xC0 | (0x60 >> 5)}},
      {kFormatA1R5G5B5,
       0x01C06030,
       0,
       {static_cast<uint8_t>(((0x60 >> 3) << 5) | (0x30 >> 3)), 0x80 | (0xC0 >> 1) | (0x60 >> 6)}},
      {kFormatA1R5G5B5,
       0x00C06030,
       0,
       {static_cast<uint8_t>(((0x60 >> 3) << 5) | (0x30 >> 3)), (0xC0 >> 1) | (0x60 >> 6)}},
      {kFormatA4R4G4B4, 0x80C06030, 0, {0x63, 0x8C}},
      {kFormatA8, 0x80C06030, 0, {0xEE}},  // nothing written
  };
  for (const Case& c : cases) {
    uint8_t out[8];
    // The 0xEE fill makes an untouched byte recognisable, which the A8 row relies on.
    std::memset(out, 0xEE, sizeof out);
    ConvertPixels(reinterpret_cast<const uint8_t*>(&c.pixel), out, PixelRect{0, 0, 1, 1}, PixelPoint{0, 0}, 4, 8,
                  c.format, c.forceAlpha);
    for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(out[i], c.bytes[i]) << "format " << c.format << " byte " << i;
  }
}

TEST(ConvertPixels, RectangleAndPitches) {
  // 3 x 2 source, copy its right 2 x 2 block to (1, 1) of a 4 x 3 target.
  const uint32_t src[6] = {1, 2, 3, 4, 5, 6};
  uint32_t dst[12] = {};
  ConvertPixels(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(dst), PixelRect{1, 0, 3, 2},
                PixelPoint{1, 1}, 12, 16, kFormatA8R8G8B8, 0);
  // The rectangle's right and bottom are exclusive and the pitches are in bytes, 3 * 4 and 4 * 4.
  // Source values 2, 3 and 5, 6 land at indices 5, 6 and 9, 10.
  const uint32_t expected[12] = {0, 0, 0, 0, 0, 2, 3, 0, 0, 5, 6, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
}

}  // namespace

namespace {

// The ramp of the start-up check, read back with `wrong` pixels spoiled and
// the rest carrying low-bit noise that the comparison ignores.
std::vector<uint32_t> RampReadBack(int wrong) {
  std::vector<uint32_t> b(512, 0);
  for (uint32_t i = 0; i < 256; ++i) {
    b[i] = 0xFF000000u | i << 16 | i << 8 | i;
    // The second half is the copy to be compared with the first.
    b[256 + i] = (b[i] ^ 0x00030103u) & 0x00FFFFFFu;  // low bits and alpha differ
  }
  // This flips bit 2 of green, which lies above the noise and so must count as a mismatch.
  for (int i = 0; i < wrong; ++i) b[256 + i] ^= 0x00000400u;
  return b;
}

// The count tops out at 255 for 256 pairs, and each spoiled pixel takes one off. The rows pin the
// direct threshold at 127 and the target threshold at 128.
TEST(SelfTest, MatchCountsAgainstTheThresholds) {
  const struct {
    int wrong, matches;
    bool direct, target;
  } cases[] = {{0, 255, true, true}, {127, 128, true, true}, {128, 127, true, false}, {129, 126, false, false}};
  for (const auto& c : cases) {
    std::vector<uint32_t> b = RampReadBack(c.wrong);
    int matches = CountSelfTestMatches(b.data());
    EXPECT_EQ(matches, c.matches) << c.wrong;
    EXPECT_EQ(matches >= kSelfTestDirectMatches, c.direct) << c.wrong;
    EXPECT_EQ(matches >= kSelfTestTargetMatches, c.target) << c.wrong;
  }
}

}  // namespace
