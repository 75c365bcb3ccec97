// Texture tiles of the graphic pool on the real device: the tile table, quads
// and texture coordinates, the one texture of an image that fits the device
// and the texture a tile of one that does not, re-uploads after writes,
// render targets and the drop-and-restore of a device reset. Texture contents
// are read by drawing a texture point-sampled and reading the back buffer.
#include <cstdio>
#include <thread>
#include <vector>

#include "base/base_paths.h"
#include "graphics/display_state.h"
#include "graphics/draw_mode.h"
#include "graphics/graphic_pool.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"
#include "support/gl_test_support.h"
#include "support/image_writers.h"
#include "support/temp_game_folder.h"

namespace {

using namespace gltest;

class PoolTiles : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str());
  }
  void TearDown() override {
    BindTexture(nullptr);
    ReleaseAllGraphicPoolEntries();
    DisplayTest::TearDown();
  }
  // The texel (x, y) of a texture, colour only (read-back alpha is 255).
  static uint32_t Texel(DisplayTexture* t, int x, int y) {
    gpu::Clear(0xFF000000);
    SetDrawMode(0x03000008);  // point sampling, plain copy
    BindTexture(t);
    DrawQuad(0, 0, static_cast<float>(gpu::TextureWidth(t)), static_cast<float>(gpu::TextureHeight(t)), 0xFFFFFFFF);
    return ReadPixel(x, y) & 0xFFFFFF;
  }
  // Images wider than this get a texture a tile.
  static void LimitTextures() { g_MaxTextureSize = 256; }
  static std::vector<uint32_t> Numbered(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 7 + 1);
    return px;
  }
  testing_support::TempGameFolder folder_;
};

TEST_F(PoolTiles, TileTableOfABorderedImage) {
  LimitTextures();
  std::vector<uint32_t> px = Numbered(300, 200);
  void* key = nullptr;
  int count = 0, tw = 0, th = 0;
  GraphicImage* e = CreateImageFromPixels(0, px.data(), &key, 300, 200, &count, &tw, &th);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(key, e->textures);
  EXPECT_EQ(e->stride, 302);
  EXPECT_EQ(e->rows, 202);
  ASSERT_EQ(count, 2);  // two columns, one row
  EXPECT_EQ(tw, 256);
  EXPECT_EQ(th, 256);
  EXPECT_EQ(e->tileRects[0].left, 0);
  EXPECT_EQ(e->tileRects[0].right, 256);
  EXPECT_EQ(e->tileRects[1].left, 254);
  EXPECT_EQ(e->tileRects[1].right, 302);
  EXPECT_EQ(e->tileRects[1].bottom, 202);
  EXPECT_EQ(e->textures[2], nullptr);
  // Texel 0 of the second tile is its left neighbour's pixel: image x 253.
  EXPECT_EQ(Texel(e->textures[1], 0, 1), px[253] & 0xFFFFFF);
  EXPECT_EQ(Texel(e->textures[0], 0, 0), px[0] & 0xFFFFFF);  // border repeats the corner

  int drawn[2] = {-1, -1};
  ImageQuad quads[2], uvs[2];
  ASSERT_EQ(PlanImageQuads(e, 10, 20, PixelRect{0, 0, 300, 200}, drawn, quads, uvs, 2), 2);
  EXPECT_EQ(drawn[0], 1);
  EXPECT_EQ(drawn[1], 1);
  const float q0x[4] = {-10, 244, -10, 244}, q0y[4] = {-20, -20, 180, 180};
  const float q1x[4] = {244, 290, 244, 290};
  const float uv1x[4] = {1 / 256.f, 47 / 256.f, 1 / 256.f, 47 / 256.f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(quads[0].x[k], q0x[k]);
    EXPECT_FLOAT_EQ(quads[0].y[k], q0y[k]);
    EXPECT_FLOAT_EQ(quads[1].x[k], q1x[k]);
    EXPECT_FLOAT_EQ(uvs[1].x[k], uv1x[k]);
  }
  EXPECT_FLOAT_EQ(uvs[0].x[0], 1 / 256.f);
  EXPECT_FLOAT_EQ(uvs[0].y[2], 201 / 256.f);
  // A clip inside the first tile leaves the second undrawn.
  ASSERT_EQ(PlanImageQuads(e, 0, 0, PixelRect{5, 5, 100, 100}, drawn, quads, uvs, 2), 2);
  EXPECT_EQ(drawn[0], 1);
  EXPECT_EQ(drawn[1], 0);
  EXPECT_FLOAT_EQ(quads[0].x[1], 100);
}

TEST_F(PoolTiles, UnborderedTilesAndOneTexture) {
  LimitTextures();
  std::vector<uint32_t> px = Numbered(300, 40);
  int count = 0, tw = 0;
  GraphicImage* e = CreateImageFromPixels(kImageNoBorder, px.data(), nullptr, 300, 40, &count, &tw, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(count, 5);  // 64-pixel tiles are the cheapest here
  EXPECT_EQ(tw, 64);
  int drawn[5];
  ImageQuad quads[5], uvs[5];
  ASSERT_EQ(PlanImageQuads(e, 0, 0, PixelRect{0, 0, 300, 40}, drawn, quads, uvs, 5), 5);
  EXPECT_FLOAT_EQ(quads[4].x[0], 256);
  EXPECT_FLOAT_EQ(quads[4].x[1], 300);
  EXPECT_FLOAT_EQ(uvs[4].x[1], 44 / 64.f);
  EXPECT_FLOAT_EQ(uvs[4].y[2], 40 / 64.f);

  // A last tile one pixel wide holds its column.
  std::vector<uint32_t> narrow = Numbered(257, 8);
  GraphicImage* column = CreateImageFromPixels(kImageNoBorder, narrow.data(), nullptr, 257, 8, &count, &tw, nullptr);
  ASSERT_NE(column, nullptr);
  ASSERT_GE(count, 2);
  const PixelRect& last = column->tileRects[count - 1];
  ASSERT_EQ(last.right - last.left, 1);
  EXPECT_EQ(Texel(column->textures[count - 1], 0, 3), narrow[3 * 257 + 256] & 0xFFFFFF);

  GraphicImage* one =
      CreateImageFromPixels(kImageOneTexture, Numbered(100, 30).data(), nullptr, 100, 30, &count, &tw, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tw, 128);  // 102 rounded up
}

TEST_F(PoolTiles, AnEdgeWriteUploadsOnlyTheTouchedTiles) {
  LimitTextures();
  std::vector<uint32_t> px(600 * 300, 0xFF101010);
  GraphicImage* e = CreateImageFromPixels(0, px.data(), nullptr, 600, 300, nullptr, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->tileCount, 6);  // 3 columns of 254, 2 rows
  // Changed behind the pool's back in the last column's tile: it shows only
  // once that tile is uploaded again.
  e->pixels[(1 + 10) * e->stride + 1 + 560] = 0xFF00FF00;
  const uint32_t red = 0xFFFF0000;
  WritePixelsToImage(e, 0, 5, 1, 1, &red, 0, 0, 4);  // on the left edge
  EXPECT_EQ(e->pixels[6 * e->stride + 0], red);      // border re-extended
  EXPECT_EQ(Texel(e->textures[0], 0, 6), 0xFF0000u);
  EXPECT_EQ(Texel(e->textures[0], 1, 6), 0xFF0000u);
  const int x2 = 1 + 560 - e->tileRects[2].left;
  EXPECT_EQ(Texel(e->textures[2], x2, 11), 0x101010u);  // untouched tile not uploaded

  WritePixelsToImage(e, 599, 0, 1, 1, &red, 0, 0, 4);  // top-right corner
  EXPECT_EQ(Texel(e->textures[2], x2, 11), 0x00FF00u);
  const int right = e->stride - 1 - e->tileRects[2].left;
  EXPECT_EQ(Texel(e->textures[2], right, 0), 0xFF0000u);  // corner of the border
  EXPECT_EQ(Texel(e->textures[5], x2, 11), 0x101010u);

  // Out of range: clipped, nothing written.
  WritePixelsToImage(e, 600, 300, 5, 5, &red, 0, 0, 4);
  WritePixelsToImage(e, -3, -3, 2, 2, &red, 0, 0, 4);
  EXPECT_EQ(e->pixels[0], 0xFF101010u);
}

// An image that fits the device keeps its tile plan for uploads but is held,
// and drawn, as one texture of the whole bordered buffer.
TEST_F(PoolTiles, AnImageThatFitsIsOneTexture) {
  std::vector<uint32_t> px = Numbered(300, 200);
  void* key = nullptr;
  int count = 0, tw = 0, th = 0;
  GraphicImage* e = CreateImageFromPixels(0, px.data(), &key, 300, 200, &count, &tw, &th);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(key, e->textures);
  EXPECT_EQ(count, 2);  // the tile plan, as before
  EXPECT_EQ(tw, 256);
  EXPECT_EQ(e->tileRects[1].left, 254);
  ASSERT_EQ(e->textureCount, 1);
  EXPECT_EQ(e->textures[1], nullptr);
  EXPECT_EQ(gpu::TextureWidth(e->textures[0]), 302);
  EXPECT_EQ(gpu::TextureHeight(e->textures[0]), 202);
  EXPECT_EQ(Texel(e->textures[0], 255, 1), px[254] & 0xFFFFFF);
  EXPECT_EQ(Texel(e->textures[0], 301, 201), px[199 * 300 + 299] & 0xFFFFFF);  // border: the corner

  int drawn[2] = {-1, -1};
  ImageQuad quads[2], uvs[2];
  ASSERT_EQ(PlanImageQuads(e, 10, 20, PixelRect{0, 0, 300, 200}, drawn, quads, uvs, 2), 1);
  EXPECT_EQ(drawn[0], 1);
  const float qx[4] = {-10, 290, -10, 290}, qy[4] = {-20, -20, 180, 180};
  const float ux[4] = {1 / 302.f, 301 / 302.f, 1 / 302.f, 301 / 302.f},
              vy[4] = {1 / 202.f, 1 / 202.f, 201 / 202.f, 201 / 202.f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(quads[0].x[k], qx[k]);
    EXPECT_FLOAT_EQ(quads[0].y[k], qy[k]);
    EXPECT_FLOAT_EQ(uvs[0].x[k], ux[k]);
    EXPECT_FLOAT_EQ(uvs[0].y[k], vy[k]);
  }
  ASSERT_EQ(PlanImageQuads(e, 0, 0, PixelRect{5, 5, 100, 100}, drawn, quads, uvs, 2), 1);
  EXPECT_FLOAT_EQ(quads[0].x[1], 100);
  EXPECT_FLOAT_EQ(uvs[0].x[0], 6 / 302.f);
  ASSERT_EQ(PlanImageQuads(e, 0, 0, PixelRect{400, 5, 500, 100}, drawn, quads, uvs, 2), 1);
  EXPECT_EQ(drawn[0], 0);
}

TEST_F(PoolTiles, AWriteIntoTheOneTextureUploadsItsTouchedTiles) {
  std::vector<uint32_t> px(600 * 300, 0xFF101010);
  GraphicImage* e = CreateImageFromPixels(0, px.data(), nullptr, 600, 300, nullptr, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->tileCount, 6);
  ASSERT_EQ(e->textureCount, 1);
  // Changed behind the pool's back in the last column's tile.
  e->pixels[(1 + 10) * e->stride + 1 + 560] = 0xFF00FF00;
  const uint32_t red = 0xFFFF0000;
  WritePixelsToImage(e, 0, 5, 1, 1, &red, 0, 0, 4);
  EXPECT_EQ(Texel(e->textures[0], 0, 6), 0xFF0000u);
  EXPECT_EQ(Texel(e->textures[0], 1, 6), 0xFF0000u);
  EXPECT_EQ(Texel(e->textures[0], 561, 11), 0x101010u);  // its tile was not uploaded
  WritePixelsToImage(e, 599, 0, 1, 1, &red, 0, 0, 4);
  EXPECT_EQ(Texel(e->textures[0], 561, 11), 0x00FF00u);
  EXPECT_EQ(Texel(e->textures[0], 601, 0), 0xFF0000u);  // corner of the border

  DropPoolTextures();
  EXPECT_EQ(e->textures[0], nullptr);
  ASSERT_TRUE(RestorePoolTextures());
  ASSERT_NE(e->textures[0], nullptr);
  EXPECT_EQ(e->textures[1], nullptr);
  EXPECT_EQ(Texel(e->textures[0], 561, 11), 0x00FF00u);
  EXPECT_EQ(Texel(e->textures[0], 300, 150), 0x101010u);
}

TEST_F(PoolTiles, SharedAndUntiledLoadsOfOneName) {
  folder_.WriteFile("graph/a.epa", testing_support::EpaFromPixels(Numbered(8, 8), 8, 8));
  GraphicImage* tiled = LoadGraphicImage(kImageShareable | kImageTiled, "a.epa");
  ASSERT_NE(tiled, nullptr);
  std::remove(folder_.PathOf("graph/a.epa").c_str());
  ImageLoadResult loaded;
  GraphicImage* plain = LoadGraphicImage(kImageShareable, "a.epa", {}, &loaded);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, tiled);
  EXPECT_EQ(loaded.key, plain->pixels);
  EXPECT_EQ(plain->pixels[10], tiled->pixels[10]);
  GraphicImage* again = LoadGraphicImage(kImageShareable | kImageTiled, "a.epa", {}, &loaded);
  EXPECT_EQ(again, tiled);
  EXPECT_EQ(loaded.key, tiled->textures);
  ReleaseGraphicImageByKey(tiled->textures);
  ReleaseGraphicImageByKey(tiled->textures);
  EXPECT_EQ(tiled->inUse, 0);
}

TEST_F(PoolTiles, ALoadOnAnotherThreadDrawsOnTheWindowThread) {
  std::vector<uint32_t> px = Numbered(16, 16);
  folder_.WriteFile("graph/w.epa", testing_support::EpaFromPixels(px, 16, 16));
  GraphicImage* e = nullptr;
  std::thread worker([&] { e = LoadGraphicImage(kImageShareable | kImageTiled, "w.epa"); });
  worker.join();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Texel(e->textures[0], 3, 2), px[1 * 16 + 2] & 0xFFFFFF);
  // Released on the worker too: the texture goes back through the queue.
  std::thread releaser([&] { ReleaseGraphicImage(e); });
  releaser.join();
  EXPECT_EQ(e->inUse, 0);
  gpu::DrainQueue();
}

TEST_F(PoolTiles, DeviceResetRestoresEveryTile) {
  std::vector<uint32_t> px = Numbered(40, 20);
  GraphicImage* e = CreateImageFromPixels(0, px.data(), nullptr, 40, 20, nullptr, nullptr, nullptr);
  int w = 0, h = 0, count = 0, tw = 0, th = 0;
  void* key = nullptr;
  GraphicImage* rt = CreateRenderTargetImage(&key, &w, &h, &count, &tw, &th);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tw, 1280);
  EXPECT_EQ(th, g_RenderTargetLevel >= 2 ? 720 : 1280);
  EXPECT_EQ(rt->flags & 0x200u, 0x200u);
  int drawn = 0;
  ImageQuad quad, uv;
  EXPECT_EQ(PlanImageQuads(rt, 0, 0, PixelRect{0, 0, 640, 720}, &drawn, &quad, &uv, 1), 1);
  EXPECT_EQ(drawn, 1);
  EXPECT_FLOAT_EQ(uv.x[1], 640.f / 1280);

  DropPoolTextures();
  EXPECT_EQ(e->textures[0], nullptr);
  EXPECT_EQ(rt->textures[0], nullptr);
  // A device that makes no texture fails the restore, which is asked for
  // again once it can.
  platform::gpu::GlDevice* const device = g_D3DDevice;
  g_D3DDevice = nullptr;
  EXPECT_FALSE(RestorePoolTextures());
  g_D3DDevice = device;
  ASSERT_TRUE(RestorePoolTextures());
  ASSERT_NE(e->textures[0], nullptr);
  ASSERT_NE(rt->textures[0], nullptr);
  EXPECT_EQ(Texel(e->textures[0], 5, 3), px[2 * 40 + 4] & 0xFFFFFF);
}

}  // namespace
