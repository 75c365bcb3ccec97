#include <gtest/gtest.h>

#include <vector>

#include "graphics/object_creation.h"
#include "support/renderer_fixture.h"

namespace {

using rendertest::NearRgb;

class CreatedLayers : public rendertest::Renderer {};

// Layers made by the creators and registered in the table reach the screen
// in priority order, with the monochrome filter over the ones below it.
TEST_F(CreatedLayers, PixelLayerColourScreenAndMonochromeFilter) {
  std::vector<uint32_t> blue(64 * 64, 0xFF0000FFu);
  ASSERT_NE(CreatePixelObject(blue.data(), 64, 64, 5, 0), 0u);
  RedrawScreen(0);
  EXPECT_TRUE(NearRgb(Pixel(32, 32), 0xFF0000FFu, 2));
  EXPECT_TRUE(NearRgb(Pixel(100, 32), 0, 0));

  ASSERT_NE(CreateColorScreenObject(0, 0x40FFFFFFu, 7, 0), 0u);
  ASSERT_NE(CreateColorFilter(kFilterModeMono, 33, 0), 0u);
  RedrawScreen(0);
  // A quarter of white over blue: red and green 64, blue 64 + 191.
  const int white = 64, b = 64 + 191;
  const int y = static_cast<int>(0.299f * white + 0.587f * white + 0.114f * b + 0.5f);
  EXPECT_TRUE(NearRgb(Pixel(32, 32), 0xFF000000u | (y << 16) | (y << 8) | y, 3));
  const int g = white;  // the white veil alone, grey already
  EXPECT_TRUE(NearRgb(Pixel(640, 400), 0xFF000000u | (g << 16) | (g << 8) | g, 3));
}

}  // namespace
