#include "graphics/pixel_effects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PixelEffects, HsvRoundTripsOfKnownColours) {
  struct Case {
    uint32_t rgb;
    uint32_t hsv;
  } cases[] = {
      {0x000000FF, (240u << 16) | (255u << 8) | 255u},  // pure blue
      {0x00FF0080, (330u << 16) | (255u << 8) | 255u},  // red maximal, hue wrapped
      {0x00FF0000, (0u << 16) | (255u << 8) | 255u},
      {0x0000FF00, (120u << 16) | (255u << 8) | 255u},
      {0x00808080, 0x80},  // grey: value alone
      {0x00000000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RgbToHsv(c.rgb), c.hsv) << std::hex << c.rgb;
    if ((c.hsv >> 8 & 0xFF) == 255 && (c.hsv & 0xFF) == 255 && (c.hsv >> 16) % 60 == 0) {
      EXPECT_EQ(HsvToRgb(c.hsv), c.rgb) << std::hex << c.rgb;
    }
  }
  // No saturation: grey whatever the hue, alpha 0.
  EXPECT_EQ(HsvToRgb((200u << 16) | 77u), 0x004D4D4Du);
}

TEST(PixelEffects, ColorizeTakesTheHueOfTheColour) {
  std::vector<uint32_t> px = {0x800000FF, 0xFF808080, 0x1200FF00};
  std::vector<uint32_t> out(3);
  ColorizePixels(0x00404040, px.data(), 3, 1, out.data());  // grey colour: hue 0
  EXPECT_EQ(out[0], 0x80FF0000u);                           // saturated blue turns red
  EXPECT_EQ(out[1], 0xFF808080u);                           // grey stays grey
  EXPECT_EQ(out[2], 0x12FF0000u);
  ColorizePixels(0x000000FF, px.data(), 3, 1, px.data());  // in place, blue hue
  EXPECT_EQ(px[2], 0x120000FFu);
}

TEST(PixelEffects, MonoSepiaAndChannelEffect) {
  std::vector<uint32_t> px = {0xFFFFFFFF, 0x0000FF00, 0x7F000000};
  MonoPixels(px.data(), 3, 1, px.data());
  EXPECT_EQ(px[0], 0xFFFFFFFFu);  // 77 + 154 + 25 = 256
  EXPECT_EQ(px[1], 0x00999999u);  // 153
  EXPECT_EQ(px[2], 0x7F000000u);

  std::vector<uint32_t> s = {0xFFFFFFFF, 0x40000000};
  std::vector<uint32_t> out(2);
  SepiaPixels(s.data(), 2, 1, out.data());
  EXPECT_EQ(out[0], 0xFFDCC3A4u);  // 220, 195, 164
  EXPECT_EQ(out[1], 0x40000000u);

  uint32_t c = 0x11223344;
  ChannelEffectPixels(&c, 1, 1);
  EXPECT_EQ(c, 0x11441422u);  // red and blue swapped, green 0x33 * 2 / 5
}

// Sepia takes the luma once in single precision, then each channel as a
// fixed share of it truncated. The colours in the second row are the ones
// that a luma rounded after every product would move by one.
TEST(PixelEffects, SepiaFollowsTheLumaRoundedOnce) {
  const std::vector<uint32_t> colours = {
      0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x12808080, 0xFF02C824,
      0xFF02E66B, 0x400DFCB0, 0xFF126551, 0xFFE2D7F5, 0xFFF8F6E1, 0xFF9DC2A2, 0xFFC850A0,
  };
  auto part = [](uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const float y = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
    const uint32_t sr = static_cast<uint32_t>(y * 0.866f), sg = static_cast<uint32_t>(y * 0.768f),
                   sb = static_cast<uint32_t>(y * 0.647f);
    return (p & 0xFF000000u) | (sr << 16) | (sg << 8) | sb;
  };
  std::vector<uint32_t> out(colours.size());
  SepiaPixels(colours.data(), static_cast<int>(colours.size()), 1, out.data());
  for (size_t i = 0; i < colours.size(); ++i) {
    EXPECT_EQ(out[i], part(colours[i])) << std::hex << colours[i];
  }
  // White, as a player sees it.
  EXPECT_EQ(out[0], 0xFFDCC3A4u);
  // In place gives the same.
  std::vector<uint32_t> same = colours;
  SepiaPixels(same.data(), static_cast<int>(same.size()), 1, same.data());
  EXPECT_EQ(same, out);
}

TEST(PixelEffects, BlendModesAgainstHandComputedPixels) {
  const uint32_t s = 0x80C86432;  // A 128, R 200, G 100, B 50
  const uint32_t d = 0xC0648C1E;  // A 192, R 100, G 140, B 30
  struct Case {
    int mode;
    uint32_t src, dst, expected;
  } cases[] = {
      {0, s, d, 0xE09C7429},  {0, 0x00C86432, 0x00648C1E, 0x00967828},  // both transparent: average, alpha 0
      {1, s, d, 0xC04E3605},  {2, s, d, 0xC0DEBA4B},
      {3, s, d, 0xC0FFE625},  {3, 0xFFFF0000, 0xFF102030, 0xFFFF2030},  // source 255 gives 255
      {4, s, d, 0xC09B73E1},  {5, s, d, 0xC0FFF050},
      {6, s, d, 0xC0002800},  {7, s, d, 0xC0FFF050},
      {8, s, d, 0xE0718520},  {9, s, d, s},
      {10, s, d, 0x80648C1E}, {11, s, d, 0x60648C1E},
      {12, s, d, 0xD0827F24}, {13, s, d, d},
      {-1, s, d, d},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendPixel(c.src, c.dst, c.mode), c.expected) << "mode " << c.mode;
    // The rectangle version gives the same pixel.
    uint32_t dst = c.dst, src = c.src;
    BlendPixels({&dst, 1, 1, 4}, 0, 0, {&src, 1, 1, 4}, 0, 0, 1, 1, c.mode);
    EXPECT_EQ(dst, c.expected) << "mode " << c.mode;
  }
}

TEST(PixelEffects, BlendIsClippedToBothBuffers) {
  // A 4x3 destination and a 2x2 source; rectangles that leave either buffer
  // touch only the overlapping pixels.
  struct Case {
    int dx, dy, sx, sy, w, h;
    std::vector<int> touched;  // destination indices that take the source
  } cases[] = {
      {0, 0, 0, 0, 2, 2, {0, 1, 4, 5}},
      {-1, -1, 0, 0, 2, 2, {0}},                           // only the source's (1, 1) lands at (0, 0)
      {3, 2, 0, 0, 5, 5, {11}},                            // bottom-right corner
      {1, 0, -1, 0, 3, 1, {2, 3}},                         // negative source x shifts the destination
      {0, 0, 1, 1, 9, 9, {0}},                             // the source has one pixel left from (1, 1)
      {4, 0, 0, 0, 2, 2, {}},                              // wholly outside
      {0, 0, 0, 0, 0, 5, {}},                              // empty
      {0, 0, 0, 0, 2000000001, 2000000001, {0, 1, 4, 5}},  // huge sizes
      {-2000000000, 0, 0, 0, 2000000001, 1, {}},           // no overflow
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> dst(12, 0xFF000000);
    std::vector<uint32_t> src = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    BlendPixels({dst.data(), 4, 3, 16}, c.dx, c.dy, {src.data(), 2, 2, 8}, c.sx, c.sy, c.w, c.h, kBlendCopy);
    std::vector<uint32_t> expected(12, 0xFF000000);
    for (int i : c.touched) expected[i] = 0;  // marked, values checked below
    for (int i = 0; i < 12; ++i) {
      bool changed = dst[i] != 0xFF000000;
      bool should = expected[i] == 0;
      EXPECT_EQ(changed, should) << "case dx=" << c.dx << " index " << i;
    }
  }
  // The pixel that lands is the right one.
  std::vector<uint32_t> dst(12, 0);
  std::vector<uint32_t> src = {1, 2, 3, 4};
  BlendPixels({dst.data(), 4, 3, 16}, -1, -1, {src.data(), 2, 2, 8}, 0, 0, 2, 2, kBlendCopy);
  EXPECT_EQ(dst[0], 4u);
}

TEST(PixelEffects, BlendHonoursStrides) {
  // Destination rows of 3 pixels padded to 4; source rows of 1 pixel padded to 2.
  std::vector<uint32_t> dst(8, 0);
  std::vector<uint32_t> src = {7, 99, 8, 99};
  BlendPixels({dst.data(), 3, 2, 16}, 2, 0, {src.data(), 1, 2, 8}, 0, 0, 1, 2, kBlendCopy);
  EXPECT_EQ(dst, (std::vector<uint32_t>{0, 0, 7, 0, 0, 0, 8, 0}));
}

TEST(PixelEffects, CrossFadeRampRows) {
  uint32_t px = 0, mask = 0;
  MaskCrossFade(&px, &px, &mask, &px, 1, 1, 4, 0, 0, 1, 1, 0);
  ASSERT_TRUE(g_CrossFadeRamp.built);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(g_CrossFadeRamp.table[0][i], 0) << i;
    EXPECT_EQ(g_CrossFadeRamp.table[255][i], 255) << i;
  }
  // Row 128: k = 192; full below 64, a falling quarter cosine, 0 above 192.
  EXPECT_EQ(g_CrossFadeRamp.table[128][0], 255);
  EXPECT_EQ(g_CrossFadeRamp.table[128][64], 255);
  EXPECT_EQ(g_CrossFadeRamp.table[128][192], 0);
  EXPECT_EQ(g_CrossFadeRamp.table[128][193], 0);
  for (int i = 1; i < 256; ++i) EXPECT_LE(g_CrossFadeRamp.table[128][i], g_CrossFadeRamp.table[128][i - 1]) << i;
}

TEST(PixelEffects, MaskCrossFadeEndpointsAndOrder) {
  // Two pixels: mask 0 (changes first) and mask 255 (changes last).
  const uint32_t oldp[2] = {0x00FFFFFF, 0x00FFFFFF};
  const uint32_t newp[2] = {0x00000000, 0x00000000};
  const uint32_t mask[2] = {0x00, 0xFF};
  struct Case {
    int progress;
    uint32_t first, second;
  } cases[] = {
      {-5, 0xAAFEFEFE, 0xAAFEFEFE},  // clamped to 0: old frame one step darker
      {0, 0xAAFEFEFE, 0xAAFEFEFE},   {128, 0xAA000000, 0xAAFEFEFE},
      {255, 0xAA000000, 0xAA000000}, {999, 0xAA000000, 0xAA000000},
  };
  for (const Case& c : cases) {
    uint32_t dst[2] = {0xAA123456, 0xAA123456};
    MaskCrossFade(oldp, newp, mask, dst, 2, 1, 8, 0, 0, 2, 1, c.progress);
    EXPECT_EQ(dst[0], c.first) << c.progress;
    EXPECT_EQ(dst[1], c.second) << c.progress;
  }
  // A rectangle partly outside is clipped.
  uint32_t dst[2] = {1, 2};
  MaskCrossFade(oldp, newp, mask, dst, 2, 1, 8, 1, -3, 10, 10, 255);
  EXPECT_EQ(dst[0], 1u);
  EXPECT_EQ(dst[1], 0u);
}

}  // namespace
