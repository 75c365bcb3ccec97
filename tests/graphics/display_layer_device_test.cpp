// The device on real GL: start-up, conventions, read-back, threads, loss.
#include <thread>

#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"
#include "support/gl_test_support.h"

namespace {

using namespace gltest;

// Each texel gets its own colour: red is x * 16, green y * 16 and blue (x ^ y) * 9 under full
// alpha, so a shifted or flipped copy compares unequal. Texel (2, 1) is 0xFF20101B. Sizes above 16
// would break this, because x * 16 and y * 16 then outgrow a byte and run into the next channel.
std::vector<uint32_t> Pattern(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) p[y * w + x] = 0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | ((x ^ y) * 9);
  }
  return p;
}

TEST_F(DisplayTest, StartsAtRenderTargetLevelOneWithParitySet) {
  EXPECT_EQ(g_RenderTargetLevel, 1);
  EXPECT_EQ(g_PresentParity, 1);
  EXPECT_EQ(g_TextureFormat, kFormatA8R8G8B8);
  for (uint32_t shader : g_PixelShaders) EXPECT_NE(shader, 0u);
  for (DisplayTexture* t : g_StagingTextures) EXPECT_NE(t, nullptr);
  EXPECT_EQ(gpu::BackBufferWidth(), 1280);
  EXPECT_EQ(gpu::BackBufferHeight(), 720);
}

TEST_F(DisplayTest, PresentParity) {
  PresentIfParityClear();
  EXPECT_EQ(g_PresentParity, 1);  // nothing presented right after start
  // The present takes the parity from 1 to 0, and that 0 lets the next PresentIfParityClear go
  // through and bring it back to 1.
  PresentBackBuffer();
  EXPECT_EQ(g_PresentParity, 0);
  PresentIfParityClear();
  EXPECT_EQ(g_PresentParity, 1);
}

TEST_F(DisplayTest, PointSampledIdentityDrawIsExact) {
  const std::vector<uint32_t> pattern = Pattern(16, 16);
  DisplayTexture* t = TextureOf(16, 16, pattern);
  ASSERT_NE(t, nullptr);
  SetDrawMode(0x03000000);
  BindTexture(t);
  // Sixteen texels cover sixteen pixels under opaque white, so modulating and blending leave each
  // texel as it was and the comparison needs no tolerance.
  DrawQuad(100, 50, 116, 66, 0xFFFFFFFF);
  EXPECT_EQ(ReadBack(100, 50, 16, 16), pattern);
  // Bilinear at texel centres is exact too.
  SetDrawMode(0);
  DrawQuad(300, 200, 316, 216, 0xFFFFFFFF);
  EXPECT_EQ(ReadBack(300, 200, 16, 16), pattern);
  BindTexture(nullptr);
  ReleaseDisplayTexture(t);
}

TEST_F(DisplayTest, ReadBackRowsComeTopFirstWithOpaqueAlpha) {
  gpu::Clear(0x00000000);
  SetDrawMode(0x13010000);
  BindTexture(nullptr);
  DrawQuad(0, 0, 1280, 1, 0x80FF0000);  // half-transparent red over black, top row only
  // Row 0 must hold the red, 255 * 128 / 255 = 128 or 0x80; a read-back that came bottom first
  // would put it in column[719]. The clear wrote alpha 0, yet the rows below must read 0xFF, so
  // the read-back supplies the alpha itself.
  std::vector<uint32_t> column = ReadBack(640, 0, 1, 720);
  EXPECT_TRUE(NearColour(column[0], 0xFF800000, 1, true));
  EXPECT_EQ(column[1], 0xFF000000u);
  EXPECT_EQ(column[719], 0xFF000000u);
}

TEST_F(DisplayTest, FullScreenBackBufferOfTheDesktopSize) {
  // The fixture has already started a device, so it must go before the settings change and
  // InitDirect3D runs again under them.
  ShutdownDirect3D();
  g_SettingsFlags = 0x80000000u;
  g_FullscreenMode = 2;
  ASSERT_EQ(InitDirect3D(1), 0);
  const int w = static_cast<int>(g_BackBufferWidth), h = static_cast<int>(g_BackBufferHeight);
  EXPECT_EQ(gpu::BackBufferWidth(), w);
  EXPECT_EQ(gpu::BackBufferHeight(), h);
  EXPECT_GE(w, 1280);
  const std::vector<uint32_t> pattern = Pattern(16, 16);
  DisplayTexture* t = TextureOf(16, 16, pattern);
  SetDrawMode(0x03000000);
  BindTexture(t);
  // The margins differ, 3 columns on the right and 2 rows below, so an error in flipping rows by
  // the back buffer height shows up as a mismatch.
  const int x = w - 19, y = h - 18;  // near the far corner
  DrawQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 16), static_cast<float>(y + 16),
           0xFFFFFFFF);
  EXPECT_EQ(ReadBack(x, y, 16, 16), pattern);
  BindTexture(nullptr);
  ReleaseDisplayTexture(t);
  g_SettingsFlags = 0;
}

TEST_F(DisplayTest, WorkerThreadTexturesAppearAtTheNextDraw) {
  DisplayTexture* made = nullptr;
  DisplayTexture* filled = CreateSquareTexture(16, 1);
  std::vector<uint32_t> red(256, 0xFFFF0000u), blue(256, 0xFF0000FFu);
  // The worker covers two cases: a texture both created and filled off the drawing thread, and one
  // created here but filled there. The pitch of 64 is in bytes, 16 pixels of 4.
  std::thread worker([&] {
    made = CreateSquareTexture(16, 1);
    UploadPixels(red.data(), made, PixelRect{0, 0, 16, 16}, PixelPoint{0, 0}, 64);
    UploadPixels(blue.data(), filled, PixelRect{0, 0, 16, 16}, PixelPoint{0, 0}, 64);
  });
  worker.join();
  ASSERT_NE(made, nullptr);
  SetDrawMode(0);
  BindTexture(made);
  DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);
  BindTexture(filled);
  DrawQuad(16, 0, 32, 16, 0xFFFFFFFF);
  EXPECT_EQ(ReadPixel(8, 8), 0xFFFF0000u);
  EXPECT_EQ(ReadPixel(24, 8), 0xFF0000FFu);
  std::thread releaser([&] { ReleaseDisplayTexture(made); });
  releaser.join();
  BindTexture(nullptr);
  DrawQuad(0, 0, 16, 16, 0xFF00FF00);  // the queued release runs first
  EXPECT_EQ(g_BoundTexture, nullptr);
  EXPECT_EQ(ReadPixel(8, 8), 0xFF00FF00u);
  ReleaseDisplayTexture(filled);
}

TEST_F(DisplayTest, DeleteThenCreateNeverDrawsAStaleBinding) {
  std::vector<uint32_t> red(256, 0xFFFF0000u), green(256, 0xFF00FF00u);
  for (int round = 0; round < 4; ++round) {
    DisplayTexture* a = TextureOf(16, 16, red);
    SetDrawMode(0);
    BindTexture(a);
    DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);
    // The freed texture is still bound, and the next one may be given the same address or GL name.
    // A binding cache that compared just those would skip the bind and draw wrongly; several
    // rounds give such reuse more chances to occur.
    ReleaseDisplayTexture(a);  // still bound when freed
    DisplayTexture* b = TextureOf(16, 16, green);
    BindTexture(b);
    DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(ReadPixel(4, 4), 0xFF00FF00u) << "round " << round;
    BindTexture(nullptr);
    ReleaseDisplayTexture(b);
  }
}

// The scene mixes a clear, a stretched translucent texture and an overlapping untextured quad in
// another blend mode, so its picture depends on much of the device state. Everything lies inside
// the 64 x 64 corner that the caller compares.
void DrawScene(DisplayTexture* t) {
  gpu::Clear(0xFF102030);
  SetDrawMode(0);
  BindTexture(t);
  DrawQuad(10, 10, 42, 42, 0xC0FFFFFF);
  SetDrawMode(0x13010005);
  BindTexture(nullptr);
  DrawQuad(30, 30, 60, 50, 0xFF406080);
}

TEST_F(DisplayTest, SimulatedLossAndRestoreGiveTheSamePicture) {
  g_GraphicsReady = 1;
  g_RenderBackend = 1;
  RegisterDisplayReset();
  std::vector<uint32_t> pattern = Pattern(16, 16);
  DisplayTexture* t = TextureOf(16, 16, pattern);
  DrawScene(t);
  const std::vector<uint32_t> before = ReadBack(0, 0, 64, 64);

  gpu::SimulateDeviceLoss();
  // The order matters: the first call after the loss reports the device as lost, and the second
  // reports that it can now be reset.
  EXPECT_EQ(CheckDisplayDevice(), gpu::kErrDeviceLost);
  EXPECT_EQ(CheckDisplayDevice(), gpu::kErrDeviceNotReset);
  DrawScene(t);  // dropped while lost
  EXPECT_EQ(ResetDisplayDevice(1), 1);
  EXPECT_EQ(CheckDisplayDevice(), 0);
  EXPECT_EQ(g_PresentParity, 1);
  EXPECT_NE(g_CaptureSurface, nullptr);
  EXPECT_EQ(ReadPixel(20, 20), 0xFF000000u);  // the reset cleared the back buffer

  // The texture object lives through the reset, but its texels are uploaded again before the scene
  // is redrawn.
  UploadPixels(pattern.data(), t, PixelRect{0, 0, 16, 16}, PixelPoint{0, 0}, 64);
  DrawScene(t);
  EXPECT_EQ(ReadBack(0, 0, 64, 64), before);
  BindTexture(nullptr);
  ReleaseDisplayTexture(t);
  g_GraphicsReady = 0;
  g_RenderBackend = 0;
}

TEST_F(DisplayTest, RestartAfterShutdown) {
  ShutdownDirect3D();
  EXPECT_EQ(g_D3DDevice, nullptr);
  EXPECT_EQ(g_CaptureSurface, nullptr);
  // With no device, creation gives null and a read-back gives false instead of failing harder, and
  // a later InitDirect3D must still bring everything up.
  EXPECT_EQ(CreateSquareTexture(16, 1), nullptr);
  EXPECT_FALSE(ReadCapturedPixels(nullptr, 0, 0, 1, 1, 4));
  ASSERT_EQ(InitDirect3D(0), 0);
  EXPECT_EQ(g_RenderTargetLevel, 1);
}

TEST_F(DisplayTest, StagingUploadsTheWholeTile) {
  DisplayTexture* t = CreateSquareTexture(256, 1);
  std::vector<uint32_t> block(4, 0xFF00FF00u);
  // Four pixels starting at column 254 would reach column 257, so just columns 254 and 255 are
  // written. The call still returns true for such a partly clipped block.
  ASSERT_TRUE(WriteStaging256Pixels(block.data(), 254, 254, 4, 1, 16));  // clipped at the edge
  UpdateFromStaging256(t);
  SetDrawMode(0x03000000);
  BindTexture(t);
  DrawQuad(0, 0, 256, 256, 0xFFFFFFFF);
  EXPECT_EQ(ReadPixel(255, 254), 0xFF00FF00u);
  EXPECT_EQ(ReadPixel(253, 254), 0xFF000000u);  // zero-filled staging pixels
  BindTexture(nullptr);
  ReleaseDisplayTexture(t);
}

TEST_F(DisplayTest, CopiesBetweenSurfaces) {
  std::vector<uint32_t> pattern = Pattern(16, 16);
  DisplayTexture* t = TextureOf(16, 16, pattern);
  SetDrawMode(0x03000000);
  BindTexture(t);
  DrawQuad(0, 0, 16, 16, 0xFFFFFFFF);
  BindTexture(nullptr);
  DisplayTexture* rt = CreateRenderTargetTexture(32, 32);
  gpu::GpuRect from{0, 0, 16, 16}, to{16, 16, 32, 32};
  // The copy lands in the lower right quarter of the target, leaving the rest at the zero it was
  // created with.
  ASSERT_TRUE(gpu::StretchRect(gpu::GetBackBuffer(), &from, gpu::GetSurfaceLevel(rt), &to));
  DisplaySurface* cpu = CreateOffscreenSurface(32, 32, 0);
  ASSERT_TRUE(gpu::GetRenderTargetData(gpu::GetSurfaceLevel(rt), cpu));
  int pitch = 0;
  const uint32_t* px = gpu::LockSurface(cpu, &pitch);
  // Pixel (18, 17) less the offset (16, 16) is texel (2, 1) of the pattern, hence index 1 * 16 +
  // 2.
  EXPECT_EQ(px[17 * 32 + 18], pattern[1 * 16 + 2]);
  EXPECT_EQ(px[0], 0u);
  ReleaseDisplaySurface(cpu);
  ReleaseDisplayTexture(rt);
  ReleaseDisplayTexture(t);
}

}  // namespace

namespace {

using namespace gltest;

TEST_F(DisplayTest, DisplayModesOfTheScreen) {
  uint32_t dw = 0, dh = 0;
  ASSERT_TRUE(gpu::GetDesktopSize(&dw, &dh));
  ASSERT_GT(gpu::DisplayModeCount(), 0);
  uint32_t w = 1280, h = 720;
  // With 1 as first argument the search accepts a larger mode and writes the size found back into
  // w and h; with 0 it needs an exact match, which that found size must then pass.
  ASSERT_TRUE(FindDisplayMode(1, &w, &h, nullptr));
  EXPECT_GE(w, 1280u);
  EXPECT_GE(h, 720u);
  uint32_t exactW = w, exactH = h;
  EXPECT_TRUE(FindDisplayMode(0, &exactW, &exactH, nullptr));
  uint32_t bigW = 100000, bigH = 100000;
  EXPECT_FALSE(FindDisplayMode(1, &bigW, &bigH, nullptr));
  EXPECT_EQ(bigW, 100000u);  // nothing written back
  uint32_t oddW = 1281, oddH = 7;
  EXPECT_FALSE(FindDisplayMode(0, &oddW, &oddH, nullptr));
}

}  // namespace

namespace {

using namespace gltest;

// The surface is 16 x 16 to match the target passed in. The pixel is copied out before the
// release, because the locked pointer refers to the surface's memory.
uint32_t RenderTargetPixel(DisplayTexture* rt) {
  DisplaySurface* cpu = CreateOffscreenSurface(16, 16, 0);
  EXPECT_TRUE(gpu::GetRenderTargetData(gpu::GetSurfaceLevel(rt), cpu));
  uint32_t px = gpu::LockSurface(cpu, nullptr)[0];
  ReleaseDisplaySurface(cpu);
  return px;
}

TEST_F(DisplayTest, OnlyALossEmptiesRenderTargets) {
  g_GraphicsReady = 1;
  g_RenderBackend = 1;
  RegisterDisplayReset();
  DisplayTexture* rt = CreateRenderTargetTexture(16, 16);
  FillSurface(gpu::GetSurfaceLevel(rt), 0x80402010);
  // A reset without a loss must keep the contents of the target, while the same call after a
  // simulated loss leaves it zeroed, so owners have to redraw it then.
  EXPECT_EQ(ResetDisplayDevice(1), 1);  // a change of presentation
  EXPECT_EQ(RenderTargetPixel(rt), 0x80402010u);
  gpu::SimulateDeviceLoss();
  EXPECT_EQ(ResetDisplayDevice(1), 1);
  EXPECT_EQ(RenderTargetPixel(rt), 0u);
  ReleaseDisplayTexture(rt);
  g_GraphicsReady = 0;
  g_RenderBackend = 0;
}

}  // namespace
