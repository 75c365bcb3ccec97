#include <gtest/gtest.h>

#include <vector>

#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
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

// Layers made from definition texts, as a game makes them.
class DefinedLayers : public layertest::LayerSceneTest {};

// A polygon mask draws the image through the quad of its four (x, y)
// points: red left of x 50, blue from there.
TEST_F(DefinedLayers, PolygonMaskDrawsTheQuadOfItsPoints) {
  std::vector<uint32_t> px(200 * 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) px[y * 200 + x] = x < 50 ? 0xFFFF0000u : 0xFF0000FFu;
  }
  game_.WriteFile("graph/split.epa", testing_support::EpaFromPixels(px, 200, 100));
  WriteDef("mask",
           "src = split.epa\r\nxpos = 0\r\nypos = 0\r\n"
           "polygonmask = 0, 0,0, 100,0, 0,50, 100,50\r\n");
  ASSERT_NE(CreateNamedObject("mask", 0, 1, 0), 0);
  const GraphicObject* o = FindObjectById(1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->drawKind, kDrawPointQuad);
  RedrawScreen(0);
  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {
      {10, 10, 0xFFFF0000u},
      {80, 10, 0xFF0000FFu},
      {10, 45, 0xFFFF0000u},
      {95, 45, 0xFF0000FFu},
      // Outside the points the image is not drawn.
      {120, 10, 0xFF000000u},
      {80, 60, 0xFF000000u},
      {150, 80, 0xFF000000u},
  };
  for (const Probe& p : probes) {
    EXPECT_TRUE(NearRgb(gltest::ReadPixel(p.x, p.y), p.colour, 2)) << p.x << "," << p.y;
  }
}

}  // namespace
