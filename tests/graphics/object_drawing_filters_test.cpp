#include <gtest/gtest.h>

#include <vector>

#include "graphics/object_table.h"
#include "graphics/screen_map.h"
#include "support/renderer_fixture.h"

namespace {

using rendertest::NearRgb;

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreyBlue = 0xFF1D1D1Du;  // blue through the grey filter: 0.114 x 255

class FilterSkipped : public rendertest::Renderer {};

// A filter whose wrapper is not drawn (faded out to alpha 0, or hidden)
// while its capture is: the scene shows unfiltered, frame after frame,
// and the screen mapping is back on for the overlays.
TEST_F(FilterSkipped, SceneStaysVisibleWhenTheWrapperIsNotDrawn) {
  enum Hide { kAlpha, kBits };
  for (bool direct : {true, false}) {
    for (Hide hide : {kAlpha, kBits}) {
      std::vector<uint32_t> blue(64 * 64, kBlue);
      ImageLayer(5, 64, 64, blue, 100, 100);
      GraphicObject* wrapper = FilterPair(33, 0x60508);
      GraphicObject* capture = wrapper->chainedSuccessor;
      if (!direct) capture->image->flags &= ~kImageDrawnDirectly;
      if (hide == kAlpha) wrapper->current.alpha = 0;
      if (hide == kBits) wrapper->current.bits = 4;
      for (int frame = 0; frame < 2; ++frame) {
        RedrawScreen(0);
        EXPECT_TRUE(NearRgb(Pixel(130, 130), kBlue, 2)) << direct << hide << frame;
        EXPECT_TRUE(NearRgb(Pixel(20, 20), 0, 0)) << direct << hide << frame;
        EXPECT_EQ(g_ScreenMapSuspendCount, 0) << direct << hide << frame;
        EXPECT_EQ(capture->savedRenderTarget, nullptr) << direct << hide << frame;
      }
      // The same through a priority window that leaves the wrapper out.
      DrawObjectRange(0, 10);
      EXPECT_TRUE(NearRgb(Pixel(130, 130), kBlue, 2)) << direct << hide;
      EXPECT_EQ(g_ScreenMapSuspendCount, 0) << direct << hide;
      EXPECT_EQ(capture->savedRenderTarget, nullptr) << direct << hide;
      DestroyAllObjects();
    }
  }
}

// More filters open at once than the walk keeps track of: the ones past
// the limit filter nothing of their own, and when the first ones close the
// others stay open until their wrappers; the scene shows and the mapping
// is back on.
TEST_F(FilterSkipped, MoreCapturesThanTheWalkTracksLeaveTheSceneShown) {
  constexpr int kCaptures = 17;
  std::vector<GraphicObject*> captures;
  for (int i = 0; i < kCaptures; ++i) {
    // Opened in order and closed in the same order: each close takes the
    // first one still open.
    GraphicObject* capture = FilterPair(20 + i, 0x60508, i)->chainedSuccessor;
    capture->image->flags &= ~kImageDrawnDirectly;
    captures.push_back(capture);
  }
  std::vector<uint32_t> blue(64 * 64, kBlue);
  ImageLayer(kCaptures, 64, 64, blue, 100, 100);
  for (int frame = 0; frame < 2; ++frame) {
    RedrawScreen(0);
    EXPECT_TRUE(NearRgb(Pixel(130, 130), kGreyBlue, 2)) << frame;
    EXPECT_TRUE(NearRgb(Pixel(20, 20), 0, 0)) << frame;
    EXPECT_EQ(g_ScreenMapSuspendCount, 0) << frame;
    for (GraphicObject* capture : captures) EXPECT_EQ(capture->savedRenderTarget, nullptr) << frame;
  }
}

}  // namespace
