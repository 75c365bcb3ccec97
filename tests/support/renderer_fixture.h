// A started renderer on the GL device and builders of test layers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/frame_renderer.h"
#include "graphics/graphic_pool.h"
#include "graphics/graphics_hooks.h"
#include "graphics/layer_animation.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "support/gl_test_support.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"

namespace rendertest {

// Fills in a state that shows the whole w by h layer at x, y, opaque and untinted. The pivot is
// the centre, halved in float, so 64 by 31 gives 32 and 15.5. Fields not named here keep their
// former values.
inline void ShowState(ObjectState& s, int w, int h, float x, float y) {
  s.bits = 7;
  s.visiblePart = 1;
  s.x = x;
  s.y = y;
  s.pivotX = static_cast<float>(w) / 2;
  s.pivotY = static_cast<float>(h) / 2;
  s.zoomX = s.zoomY = 100.0f;
  s.alpha = 255;
  s.red = s.green = s.blue = 255;
  s.vertexColour = 0xFFFFFFFFu;
  s.viewRight = w;
  s.viewBottom = h;
}

// Gives the layer the pool image with its tiles and size.
inline void AdoptImage(GraphicObject* o, GraphicImage* image, int w, int h, int tiles, int tw, int th) {
  EXPECT_NE(image, nullptr);
  TakeImage(o, image, w, h, tiles, tw, th);
}

// The builders below are static but depend on what SetUp starts, the hooks and the device. Each
// returns a layer that is already registered; a case changes it through the pointer, and TearDown
// leaves the cleanup to ShutdownGraphics.
class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseSystemData();
    RegisterGraphicsHooks();
    g_PConfigFlags = 0x40;
    // A fatal failure here makes gtest skip the case's body, so no builder runs without a device;
    // TearDown is still called.
    ASSERT_EQ(InitGraphics(0, "test", 1), 1) << "no usable GL 3.3 device";
    ASSERT_NE(g_D3DDevice, nullptr);
  }
  void TearDown() override {
    ShutdownGraphics();
    g_RenderHooks = {};
  }

  // An image layer over a bordered, tiled pool image of the pixels.
  static GraphicObject* ImageLayer(int32_t priority, int w, int h, const std::vector<uint32_t>& pixels, float x,
                                   float y) {
    GraphicObject* o = AllocGraphicObject();
    void* key = nullptr;
    int tiles = 0, tw = 0, th = 0;
    // Only the pointer to the pixels is passed on, so the vector must hold w * h values; its
    // length is not checked here.
    GraphicImage* image = CreateImageFromPixels(0, pixels.data(), &key, w, h, &tiles, &tw, &th);
    AdoptImage(o, image, w, h, tiles, tw, th);
    // Priority and state are filled in before RegisterObject, so the table never holds a
    // half-built layer.
    o->priority = priority;
    ShowState(o->current, w, h, x, y);
    EXPECT_NE(RegisterObject(o, 0), 0u);
    return o;
  }

  // A layer of the colour kind with one quad of four corner colours.
  static GraphicObject* ColourLayer(int32_t priority, int w, int h, uint32_t colour, float x, float y) {
    GraphicObject* o = AllocGraphicObject();
    o->drawMode = 0x10000000u;
    o->drawKind = kDrawMultiQuad;
    o->width = w;
    o->height = h;
    o->priority = priority;
    ShowState(o->current, w, h, x, y);
    const int32_t c = static_cast<int32_t>(colour);
    // Four x, y corners in the order top left, top right, bottom left, bottom right, then one
    // colour for each. A 100 by 50 layer gives 0,0, 100,0, 0,50, 100,50. The same colour at all
    // four makes a flat fill.
    const int32_t quad[12] = {0, 0, w, 0, 0, h, w, h, c, c, c, c};
    AddObjectQuad(o, quad);
    EXPECT_NE(RegisterObject(o, 0), 0u);
    return o;
  }

  // The capture and filter pair: a capture layer (at priority 0 unless
  // given) and a wrapper drawing it through the draw-mode word.
  static GraphicObject* FilterPair(int32_t priority, uint32_t word, int32_t capturePriority = 0) {
    GraphicObject* capture = AllocGraphicObject();
    int w = 0, h = 0, tiles = 0, tw = 0, th = 0;
    void* textures = nullptr;
    // The render target decides the size: w and h come back from this call and serve both layers'
    // states.
    GraphicImage* image = CreateRenderTargetImage(&textures, &w, &h, &tiles, &tw, &th);
    AdoptImage(capture, image, w, h, tiles, tw, th);
    capture->drawKind = kDrawCapture;
    capture->priority = capturePriority;
    capture->flags |= kObjectChainedSuccessor;
    ShowState(capture->current, w, h, 0, 0);
    EXPECT_NE(RegisterObject(capture, 0), 0u);
    GraphicObject* wrapper = AllocGraphicObject();
    wrapper->drawKind = kDrawFilter;
    wrapper->drawMode = word;
    // This link and the kObjectChainedSuccessor flag on the capture belong together. Only the
    // wrapper is returned, so a case reaches the capture through this field.
    wrapper->chainedSuccessor = capture;
    wrapper->priority = priority;
    ShowState(wrapper->current, w, h, 0, 0);
    EXPECT_NE(RegisterObject(wrapper, 0), 0u);
    return wrapper;
  }

  static std::vector<uint32_t> ReadBack(int x, int y, int w, int h) { return gltest::ReadBack(x, y, w, h); }
  static uint32_t Pixel(int x, int y) { return gltest::ReadPixel(x, y); }
};

// Compares the three low bytes one by one and ignores alpha. The tolerance is inclusive: 0x80
// against 0x83 passes with 3 and fails with 2. The bytes become int before the subtraction, so a
// negative difference does not wrap.
inline ::testing::AssertionResult NearRgb(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) {
      return ::testing::AssertionFailure() << std::hex << "got 0x" << actual << " expected 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace rendertest
