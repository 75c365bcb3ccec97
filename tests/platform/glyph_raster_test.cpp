// Grey glyph bitmaps against the rasteriser's own coverage: every byte of
// every row, the padding of each row to 4 bytes, and the sizes a caller
// asks before it gives a buffer.
#include "platform/glyph_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(GlyphRaster, GreyLevelsAreTheCoverageInSixtyFiveStepsWithZeroPadding) {
  platform::FontRequest request;
  request.faceName = "MS Gothic";
  request.pixelHeight = 27;
  platform::FontFace* face = platform::OpenFont(request);
  ASSERT_NE(face, nullptr) << "no font installed";
  // Ink reaches a black box's first and last columns; widths vary, and
  // with them the padding.
  for (char32_t ch : {U'W', U'M', U'A', U'H', U'#', U'@', U'\x4E2D', U'\x56FD', U'o', U'x', U'V', U'N'}) {
    platform::GlyphMetrics m;
    const uint32_t size = platform::GetGlyphGrey8(face, ch, &m, nullptr, 0);
    ASSERT_GT(size, 0u) << static_cast<uint32_t>(ch);
    // Half-width letters, full-width ideographs.
    EXPECT_NEAR(m.advanceX, ch < 0x80 ? 13.5 : 27, 1) << static_cast<uint32_t>(ch);
    const uint32_t rowBytes = platform::GreyRowBytes(m.blackBoxX);
    ASSERT_EQ(size, rowBytes * m.blackBoxY);
    std::vector<uint8_t> coverage(m.blackBoxX * m.blackBoxY);
    ASSERT_EQ(platform::RenderGlyphCoverage(face, ch, coverage.data(), coverage.size()), coverage.size());
    // One byte short gets only the size.
    std::vector<uint8_t> grey(size, 0xAA);
    platform::GlyphMetrics again;
    EXPECT_EQ(platform::GetGlyphGrey8(face, ch, &again, grey.data(), size - 1), size);
    EXPECT_EQ(grey, std::vector<uint8_t>(size, 0xAA));
    EXPECT_EQ(again.blackBoxX, m.blackBoxX);
    EXPECT_EQ(again.advanceX, m.advanceX);
    ASSERT_EQ(platform::GetGlyphGrey8(face, ch, nullptr, grey.data(), size), size);
    std::vector<uint8_t> want(size, 0);
    for (uint32_t y = 0; y < m.blackBoxY; ++y) {
      for (uint32_t x = 0; x < m.blackBoxX; ++x) {
        want[y * rowBytes + x] = static_cast<uint8_t>((coverage[y * m.blackBoxX + x] * 64u + 127u) / 255u);
      }
    }
    EXPECT_EQ(grey, want) << "character " << static_cast<uint32_t>(ch);
  }
  platform::GlyphMetrics space;
  space.blackBoxX = 99;
  EXPECT_EQ(platform::GetGlyphGrey8(face, U' ', &space, nullptr, 0), 0u);
  EXPECT_EQ(space.blackBoxX, 0u);
  EXPECT_GT(space.advanceX, 0);
  EXPECT_EQ(platform::GetGlyphGrey8(face, 0, &space, nullptr, 0), 0u);
  EXPECT_EQ(platform::GetGlyphGrey8(nullptr, U'W', &space, nullptr, 0), 0u);
  EXPECT_EQ(platform::RenderGlyphCoverage(nullptr, U'W', nullptr, 0), 0u);
  platform::CloseFont(face);
}

// A font of one pixel opens and draws; none smaller does.
TEST(GlyphRaster, OnlySizesOfAPixelOrMoreOpen) {
  platform::FontRequest request;
  request.faceName = "MS Gothic";
  for (int32_t height : {1, 2}) {
    request.pixelHeight = height;
    platform::FontFace* face = platform::OpenFont(request);
    ASSERT_NE(face, nullptr) << height;
    platform::GlyphMetrics m;
    platform::GetGlyphGrey8(face, U'W', &m, nullptr, 0);
    EXPECT_GT(m.advanceX, 0) << height;
    EXPECT_LE(m.blackBoxY, 4u) << height;
    platform::CloseFont(face);
  }
  for (int32_t height : {0, -12}) {
    request.pixelHeight = height;
    EXPECT_EQ(platform::OpenFont(request), nullptr) << height;
  }
}

}  // namespace
