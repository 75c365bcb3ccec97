// Fixtures of the layer tests: a game folder as g_BaseDir, the GL device,
// the graphic pool and the object table ready; everything freed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/frame_renderer.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/graphic_pool.h"
#include "graphics/graphics_hooks.h"
#include "graphics/graphics_state.h"
#include "graphics/object_table.h"
#include "support/game_data_fixture.h"
#include "support/image_writers.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"

namespace layertest {

// Objects without images: the table and the property setters alone.
class ObjectTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphicsState();
    RegisterGraphicsHooks();
    g_GraphicsReady = 1;
  }
  void TearDown() override {
    ResetGraphicsState();
    g_GraphicsReady = 0;
  }
  // A registered record of the given size and priority.
  static GraphicObject* Add(int32_t priority, uint32_t id = 0, int32_t width = 100, int32_t height = 50) {
    GraphicObject* o = AllocGraphicObject();
    o->priority = priority;
    o->width = width;
    o->height = height;
    ObjectState& s = o->current;
    s.zoomX = s.zoomY = 100.0f;
    s.alpha = 255;
    s.red = s.green = s.blue = 255;
    s.vertexColour = 0xFFFFFFFFu;
    s.bits = 7;
    s.pivotX = width * 0.5f;
    s.pivotY = height * 0.5f;
    if (!RegisterObject(o, id)) return nullptr;
    return o;
  }
};

// Images, definitions and objects on the real device.
class LayerSceneTest : public testing_support::GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    ReleaseSystemData();
    g_PConfigFlags = 0x40;
    ASSERT_EQ(InitGraphics(0, "test", 1), 1) << "no usable GL 3.3 device";
  }
  void TearDown() override {
    ShutdownGraphics();
    g_GraphicsReady = 0;
    GameDataTest::TearDown();
  }
  // A w x h picture of one colour in graph/<file>.
  void WriteImage(const std::string& file, int w, int h, uint32_t argb) {
    const std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
    std::vector<uint8_t> bytes;
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".bmp") == 0) {
      bytes = testing_support::BuildBmp(px, w, h, 32);
    } else if (file.size() > 4 && file.compare(file.size() - 4, 4, ".tga") == 0) {
      bytes = testing_support::BuildTga(px, w, h, 32);
    } else {
      bytes = testing_support::EpaFromPixels(px, w, h);
    }
    game_.WriteFile("graph/" + file, bytes);
  }
  void WriteDef(const std::string& name, const std::string& text) { game_.WriteText("graph/" + name + ".def", text); }
};

}  // namespace layertest
