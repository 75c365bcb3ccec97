// A frame that repeats the picture already in the back buffer is neither
// drawn nor presented again; anything that changes the picture is.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/render_state.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_textures.h"
#include "support/renderer_fixture.h"

namespace {

using rendertest::NearRgb;
namespace gpu = platform::gpu;

class FrameReuse : public rendertest::Renderer {
 protected:
  void SetUp() override {
    Renderer::SetUp();
    if (HasFatalFailure()) return;
    background_ = ColourLayer(1, 1280, 720, 0xFF204060u, 0, 0);
    sprite_ = ImageLayer(10, 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFF0000u), 100, 100);
    Frame();
    Frame();  // the second frame finds the scene as the first left it
  }

  // One frame of the main loop: the step's redraw, then the present.
  static void Frame() {
    RedrawScreen(0);
    PresentScreen(0);
  }

  GraphicObject* background_ = nullptr;
  GraphicObject* sprite_ = nullptr;
};

TEST_F(FrameReuse, StillSceneIsNeitherDrawnNorPresentedAgain) {
  const gpu::FrameStats before = gpu::GetFrameStats();
  for (int i = 0; i < 5; ++i) Frame();
  const gpu::FrameStats after = gpu::GetFrameStats();
  EXPECT_EQ(after.framesDrawn, before.framesDrawn);
  EXPECT_EQ(after.framesReused, before.framesReused + 5);
  EXPECT_EQ(after.presents, before.presents);
  EXPECT_EQ(after.presentsSkipped, before.presentsSkipped + 5);
  // The back buffer still holds the scene.
  EXPECT_TRUE(NearRgb(Pixel(120, 120), 0xFFFF0000u, 1));
  EXPECT_TRUE(NearRgb(Pixel(10, 10), 0xFF204060u, 1));
}

TEST_F(FrameReuse, LostWindowContentsArePresentedAgain) {
  const gpu::FrameStats before = gpu::GetFrameStats();
  gpu::InvalidatePresent();
  Frame();
  const gpu::FrameStats after = gpu::GetFrameStats();
  EXPECT_EQ(after.framesDrawn, before.framesDrawn);
  EXPECT_EQ(after.presents, before.presents + 1);
}

struct Change {
  const char* what;
  void (*apply)(GraphicObject* sprite);
  int x, y;         // a pixel that shows the change
  uint32_t colour;  // what it shows afterwards
};

void Blue(GraphicObject* o) {
  std::vector<uint32_t> blue(64 * 64, 0xFF0000FFu);
  UploadPixels(blue.data(), GetObjectTileTexture(o, 0), PixelRect{0, 0, 64, 64}, PixelPoint{0, 0}, 64 * 4);
}

const Change kChanges[] = {
    {"moves", [](GraphicObject* o) { SetObjectPosition(o, 300, 100, 0); }, 320, 120, 0xFFFF0000u},
    {"fades", [](GraphicObject* o) { SetObjectAlpha(o, 0, 0); }, 120, 120, 0xFF204060u},
    {"turns", [](GraphicObject* o) { SetObjectRotation(o, 45, 0); }, 132, 90, 0xFFFF0000u},
    {"grows", [](GraphicObject* o) { SetObjectZoom(o, 200, 0); }, 72, 72, 0xFFFF0000u},
    {"is tinted", [](GraphicObject* o) { SetObjectColor(o, 0, 255, 0, 0); }, 120, 120, 0xFF000000u},
    // A movie frame or an animation cell reaching the layer's texture.
    {"shows a new picture", Blue, 120, 120, 0xFF0000FFu},
};

class FrameChange : public FrameReuse, public ::testing::WithParamInterface<Change> {};

TEST_P(FrameChange, IsDrawnAndPresented) {
  const Change& c = GetParam();
  const gpu::FrameStats before = gpu::GetFrameStats();
  c.apply(sprite_);
  Frame();
  const gpu::FrameStats after = gpu::GetFrameStats();
  EXPECT_EQ(after.framesDrawn, before.framesDrawn + 1);
  EXPECT_EQ(after.presents, before.presents + 1);
  EXPECT_TRUE(NearRgb(Pixel(c.x, c.y), c.colour, 2));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// A frame that repeats the last one up to a point and then differs (its
// first draw, a draw more at the end, one fewer, its clear colour) is drawn
// whole, and the frame after it is still again.
TEST_F(FrameReuse, FramesThatRepeatOnlyPartOfTheLastAreDrawn) {
  struct Edit {
    const char* what;
    void (*apply)(GraphicObject* background, GraphicObject* sprite);
    int x, y;
    uint32_t colour;
  };
  static const Edit kEdits[] = {
      {"the first layer moves", [](GraphicObject* b, GraphicObject*) { SetObjectPosition(b, 640, 0, 0); }, 10, 10,
       0xFF000000u},
      {"the clear colour changes", [](GraphicObject*, GraphicObject*) { g_ClearColor = 0xFF808080u; }, 10, 10,
       0xFF808080u},
      {"a layer is added on top",
       [](GraphicObject*, GraphicObject*) {
         ImageLayer(20, 32, 32, std::vector<uint32_t>(32 * 32, 0xFF00FF00u), 500, 500);
       },
       510, 510, 0xFF00FF00u},
      {"the top layer is hidden again", [](GraphicObject*, GraphicObject*) { SetObjectAlpha(g_ObjectTable[2], 0, 0); },
       510, 510, 0xFF808080u},
      {"the middle layer moves", [](GraphicObject*, GraphicObject* s) { SetObjectPosition(s, 700, 300, 0); }, 720, 320,
       0xFFFF0000u},
      {"every layer is hidden",
       [](GraphicObject* b, GraphicObject* s) {
         SetObjectAlpha(b, 0, 0);
         SetObjectAlpha(s, 0, 0);
       },
       720, 320, 0xFF808080u},
  };
  for (const Edit& e : kEdits) {
    const gpu::FrameStats before = gpu::GetFrameStats();
    e.apply(background_, sprite_);
    Frame();
    const gpu::FrameStats changed = gpu::GetFrameStats();
    EXPECT_EQ(changed.framesDrawn, before.framesDrawn + 1) << e.what;
    EXPECT_EQ(changed.presents, before.presents + 1) << e.what;
    EXPECT_TRUE(NearRgb(Pixel(e.x, e.y), e.colour, 2)) << e.what;
    Frame();
    EXPECT_EQ(gpu::GetFrameStats().framesDrawn, changed.framesDrawn) << e.what << ": still afterwards";
    EXPECT_EQ(gpu::GetFrameStats().framesReused, changed.framesReused + 1) << e.what << ": still afterwards";
  }
  g_ClearColor = 0;
}

// What the per-frame hooks draw counts like any layer: a text reveal adds a
// glyph each frame, a weather layer moves its flakes.
TEST_F(FrameReuse, HookLayersThatChangeEachFrameAreDrawn) {
  static int revealed;
  revealed = 0;
  g_RenderHooks.updateTextReveals = [] { ++revealed; };
  g_RenderHooks.drawTextSprites = [](int band, int, int) {
    if (band != 0) return;
    for (int i = 0; i < revealed && i < 20; ++i) {
      SetDrawMode(0x10000000u);
      BindTexture(nullptr);
      gltest::DrawQuad(400.0f + 10 * i, 400, 408.0f + 10 * i, 416, 0xFFFFFFFFu);
    }
  };
  const gpu::FrameStats before = gpu::GetFrameStats();
  for (int i = 0; i < 4; ++i) Frame();
  const gpu::FrameStats after = gpu::GetFrameStats();
  EXPECT_EQ(after.framesDrawn, before.framesDrawn + 4);
  EXPECT_EQ(after.presents, before.presents + 4);
  EXPECT_TRUE(NearRgb(Pixel(434, 408), 0xFFFFFFFFu, 1));  // the fourth glyph

  // Once the reveal is over the scene is still again.
  g_RenderHooks.updateTextReveals = nullptr;
  Frame();
  const gpu::FrameStats still = gpu::GetFrameStats();
  Frame();
  EXPECT_EQ(gpu::GetFrameStats().framesDrawn, still.framesDrawn);
  EXPECT_EQ(gpu::GetFrameStats().presents, still.presents);
}

// Writing the back buffer outside a frame (a fill, a copy into it) means the
// next frame must draw the scene again.
TEST_F(FrameReuse, BackBufferWrittenOutsideAFrameIsDrawnAgain) {
  const gpu::GpuRect all{0, 0, 1280, 720};
  gpu::ColorFill(gpu::GetBackBuffer(), &all, 0xFF000000u);
  const gpu::FrameStats before = gpu::GetFrameStats();
  Frame();
  EXPECT_EQ(gpu::GetFrameStats().framesDrawn, before.framesDrawn + 1);
  EXPECT_TRUE(NearRgb(Pixel(120, 120), 0xFFFF0000u, 1));
  EXPECT_TRUE(NearRgb(Pixel(10, 10), 0xFF204060u, 1));
}

}  // namespace
