// The start-up check of the device: a grey ramp drawn straight to the back
// buffer, then through a small and, failing that, a 1280 x 720
// render-target texture, each read back (its 16 x 16 corner) and compared.
#include "graphics/display_self_test.h"

#include <algorithm>
#include <vector>

#include "core/capacities.h"
#include "graphics/display_layer.h"
#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"

namespace gpu = platform::gpu;

namespace {

constexpr uint32_t kCompareMask = 0x00FCFEFCu;  // red and blue to 6 bits, green to 7
constexpr int kSelfTestTargetSize = 64;

void DrawTestQuad(DisplayTexture* texture, float maxU, float maxV) {
  const ScreenVertex quad[4] = {
      {-0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.0f},
      {15.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, maxU, 0.0f},
      {-0.5f, 15.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, maxV},
      {15.5f, 15.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, maxU, maxV},
  };
  SetDrawMode(0);
  BindTexture(texture);
  gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, quad, sizeof(ScreenVertex));
  BindTexture(nullptr);
}

// Only the 16 x 16 corner the test draws is read back, as 32-bit pixels
// with alpha 255.
int CaptureAndCompare(std::vector<uint32_t>& buffer) {
  uint32_t* read = buffer.data() + 256;
  if (!gpu::ReadSurfaceRect(gpu::GetBackBuffer(), gpu::GpuRect{0, 0, 16, 16}, read, 64)) {
    std::fill(read, read + 256, 0u);
  }
  for (int i = 0; i < 256; ++i) read[i] |= 0xFF000000u;
  return CountSelfTestMatches(buffer.data());
}

// Draws the ramp into a render-target texture, then that texture to the
// back buffer; returns the number of equal pixels, -1 when it cannot run.
int RenderTargetPass(DisplayTexture* ramp, int width, int height, std::vector<uint32_t>& buffer) {
  DisplaySurface* back = gpu::GetBackBuffer();
  if (!back) return -1;
  DisplayTexture* target = CreateRenderTargetTexture(width, height);
  if (!target) return -1;
  DisplaySurface* level = gpu::GetSurfaceLevel(target);
  FillSurface(level, 0);
  gpu::SetRenderTarget(level);
  gpu::BeginScene();
  gpu::Clear(0);
  DrawTestQuad(ramp, 1.0f, 1.0f);
  gpu::EndScene();
  gpu::SetRenderTarget(back);
  DrawTestQuad(target, 16.0f / static_cast<float>(width), 16.0f / static_cast<float>(height));
  ReleaseDisplayTexture(target);
  return CaptureAndCompare(buffer);
}

}  // namespace

int CountSelfTestMatches(const uint32_t* buffer) {
  int equal = 0;
  for (int i = 0; i < 255; ++i) {
    if (((buffer[i] ^ buffer[256 + i]) & kCompareMask) == 0) ++equal;
  }
  return equal;
}

// False when the device is unsuitable; sets g_RenderTargetLevel otherwise.
bool RunDisplaySelfTest(DisplayTexture* target) {
  std::vector<uint32_t> buffer(512, 0);
  for (uint32_t i = 0; i < 256; ++i) buffer[i] = 0xFF000000u | i << 16 | i << 8 | i;
  UploadPixels(buffer.data(), target, PixelRect{0, 0, 16, 16}, PixelPoint{0, 0}, 64);

  gpu::BeginScene();
  DrawTestQuad(target, 1.0f, 1.0f);
  gpu::EndScene();
  if (CaptureAndCompare(buffer) < kSelfTestDirectMatches) return false;

  // The GL device takes render targets of any size up to its largest
  // texture, which the start checked: a small one shows that drawing into
  // a texture works, without making and clearing 6.5 MB.
  int equal = RenderTargetPass(target, kSelfTestTargetSize, kSelfTestTargetSize, buffer);
  if (equal < 0) return false;
  if (equal >= kSelfTestTargetMatches) {
    g_RenderTargetLevel = 1;
    return true;
  }
  if (g_RenderTargetLevel == 0) return true;
  equal = RenderTargetPass(target, kScreenWidth, kScreenHeight, buffer);
  if (equal < 0) return false;
  g_RenderTargetLevel = equal >= kSelfTestTargetMatches ? 2 : 0;
  return true;
}
