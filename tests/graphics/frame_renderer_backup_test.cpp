#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/frame_renderer.h"
#include "graphics/object_tree.h"
#include "support/renderer_fixture.h"

namespace {

using rendertest::NearRgb;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class BackupFrame : public rendertest::Renderer {
 protected:
  // A coloured polygon at (100, 100): a red quad at its origin and a second
  // quad of the given colour 200 pixels to the right of it.
  static int32_t Quad(GraphicObject* o, uint32_t colour) {
    const int32_t c = static_cast<int32_t>(colour);
    const int32_t quad[12] = {200, 0, 250, 0, 200, 50, 250, 50, c, c, c, c};
    return AddObjectQuad(o, quad);
  }
  static uint32_t First() { return Pixel(125, 125); }
  static uint32_t Second() { return Pixel(325, 125); }
};

TEST_F(BackupFrame, OldFrameDrawsTheQuadsItSavedAfterTheirCountDrops) {
  GraphicObject* o = ColourLayer(5, 50, 50, kRed, 100, 100);
  ASSERT_EQ(Quad(o, kGreen), 1);
  RedrawScreen(0);
  ASSERT_TRUE(NearRgb(Second(), kGreen, 2));
  o->quadCount = 1;  // the polygon's quads are being built anew
  RenderFrame(0, 0, 1);
  EXPECT_TRUE(NearRgb(First(), kRed, 2));
  EXPECT_TRUE(NearRgb(Second(), kGreen, 2));  // the old frame is the whole old picture
  RenderFrame(0, 1, 1);
  EXPECT_TRUE(NearRgb(Second(), 0, 0));
}

TEST_F(BackupFrame, OldFrameLeavesOutQuadsAddedSinceItWasSaved) {
  GraphicObject* o = ColourLayer(5, 50, 50, kRed, 100, 100);
  ASSERT_EQ(Quad(o, kGreen), 1);
  RedrawScreen(0);
  o->quadCount = 1;
  RedrawScreen(0);  // saved with one quad: the green one is gone
  ASSERT_TRUE(NearRgb(Second(), 0, 0));
  ASSERT_EQ(Quad(o, kBlue), 1);
  RenderFrame(0, 0, 1);
  EXPECT_TRUE(NearRgb(First(), kRed, 2));
  EXPECT_TRUE(NearRgb(Second(), 0, 0));  // neither the removed green nor the new blue
  RenderFrame(0, 1, 1);
  EXPECT_TRUE(NearRgb(Second(), kBlue, 2));
}

}  // namespace
