// Helpers for tests that draw on the real GL device (Mesa under Xvfb).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/display_layer.h"
#include "graphics/display_pixels.h"
#include "graphics/frame_renderer.h"
#include "platform/gl_device.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"

namespace gltest {

namespace gpu = platform::gpu;

// Starts the device in a window; a machine without GL fails the test.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No rasteriser threads: they are torn down at exit while the leak
    // checker stops the process, which now and then crashes the checker.
    setenv("LP_NUM_THREADS", "0", 0);
    ReleaseSystemData();
    g_PConfigFlags = 0x40;
    ASSERT_EQ(InitDirect3D(0), 0) << "no usable GL 3.3 device";
    ASSERT_NE(g_D3DDevice, nullptr);
  }
  void TearDown() override { ShutdownDirect3D(); }
};

inline void Quad(ScreenVertex out[4], float left, float top, float right, float bottom, uint32_t diffuse, float u0 = 0,
                 float v0 = 0, float u1 = 1, float v1 = 1) {
  out[0] = ScreenVertex{left - 0.5f, top - 0.5f, 0, 1, diffuse, 0, u0, v0};
  out[1] = ScreenVertex{right - 0.5f, top - 0.5f, 0, 1, diffuse, 0, u1, v0};
  out[2] = ScreenVertex{left - 0.5f, bottom - 0.5f, 0, 1, diffuse, 0, u0, v1};
  out[3] = ScreenVertex{right - 0.5f, bottom - 0.5f, 0, 1, diffuse, 0, u1, v1};
}

inline void DrawQuad(float left, float top, float right, float bottom, uint32_t diffuse, float u0 = 0, float v0 = 0,
                     float u1 = 1, float v1 = 1) {
  ScreenVertex v[4];
  Quad(v, left, top, right, bottom, diffuse, u0, v0, u1, v1);
  gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(ScreenVertex));
}

inline std::vector<uint32_t> ReadBack(int x, int y, int w, int h) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
  CaptureBackBuffer();
  EXPECT_TRUE(ReadCapturedPixels(pixels.data(), x, y, w, h, w * 4));
  return pixels;
}

inline uint32_t ReadPixel(int x, int y) { return ReadBack(x, y, 1, 1)[0]; }

inline DisplayTexture* TextureOf(int w, int h, const std::vector<uint32_t>& pixels, bool renderTarget = false) {
  DisplayTexture* t = renderTarget ? CreateRenderTargetTexture(w, h) : CreateSquareTexture(w, 1);
  if (t) UploadPixels(pixels.data(), t, PixelRect{0, 0, w, h}, PixelPoint{0, 0}, w * 4);
  return t;
}

inline int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Compares each channel within `tolerance` (alpha only when `withAlpha`).
inline ::testing::AssertionResult NearColour(uint32_t actual, uint32_t expected, int tolerance, bool withAlpha) {
  for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
    int d = Channel(actual, shift) - Channel(expected, shift);
    if (d > tolerance || d < -tolerance) {
      return ::testing::AssertionFailure()
             << std::hex << "got 0x" << actual << " expected 0x" << expected << std::dec << "; ";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace gltest
