// The back buffer stands for one without alpha: whatever is drawn, cleared,
// filled or copied into it, its pixels read back opaque, a copy of it into a
// texture draws opaque, and destination alpha reads as 1 in a blend.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"

namespace {

namespace gpu = platform::gpu;

struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

void DrawRect(float left, float top, float right, float bottom, uint32_t diffuse) {
  const Vertex quad[4] = {
      {left - 0.5f, top - 0.5f, 0, 1, diffuse, 0, 0, 0},
      {right - 0.5f, top - 0.5f, 0, 1, diffuse, 0, 1, 0},
      {left - 0.5f, bottom - 0.5f, 0, 1, diffuse, 0, 0, 1},
      {right - 0.5f, bottom - 0.5f, 0, 1, diffuse, 0, 1, 1},
  };
  gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, quad, sizeof(Vertex));
}

// Vertex colour and alpha only, blended as asked.
void UseBlend(uint8_t src, uint8_t dest) {
  gpu::SetBlendEnable(true);
  gpu::SetBlend(src, dest);
  gpu::SetFvf(gpu::kFvfOneTexture);
  gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
  gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
  gpu::SetTexture(0, nullptr);
}

class BackBufferAlpha : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LP_NUM_THREADS", "0", 0);
    ASSERT_NE(gpu::OpenContext(nullptr), nullptr) << "no usable GL 3.3 context";
    ASSERT_NE(gpu::CreateDevice(64, 32), nullptr);
  }
  void TearDown() override { gpu::CloseContext(); }

  std::vector<uint32_t> Read(gpu::Surface* s, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    EXPECT_TRUE(gpu::ReadSurfaceRect(s, gpu::GpuRect{0, 0, width, height}, pixels.data(), width * 4));
    return pixels;
  }
  uint32_t ReadBack(int x, int y) {
    uint32_t p = 0;
    gpu::EndScene();
    EXPECT_TRUE(gpu::ReadSurfaceRect(gpu::GetBackBuffer(), gpu::GpuRect{x, y, x + 1, y + 1}, &p, 4));
    return p;
  }
};

TEST_F(BackBufferAlpha, EveryWayOfWritingLeavesItOpaque) {
  struct Case {
    const char* what;
    uint8_t src, dest;
    uint32_t clear, colour, expected;
  };
  // Colour 0x80 of alpha 0x80 over grey 0x40 (or over black after a clear
  // of alpha 0).
  const Case cases[] = {
      {"source alpha over", gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, 0xFF404040u, 0x80808080u, 0xFF606060u},
      {"replace", gpu::kBlendOne, gpu::kBlendZero, 0xFF404040u, 0x00808080u, 0xFF808080u},
      {"add", gpu::kBlendOne, gpu::kBlendOne, 0xFF404040u, 0x80808080u, 0xFFC0C0C0u},
      {"modulate by destination", gpu::kBlendDestColor, gpu::kBlendOne, 0xFF404040u, 0x80808080u, 0xFF606060u},
      {"destination alpha reads 1", gpu::kBlendDestAlpha, gpu::kBlendZero, 0xFF404040u, 0x00808080u, 0xFF808080u},
      {"inverse destination alpha reads 0", gpu::kBlendInvDestAlpha, gpu::kBlendOne, 0xFF404040u, 0x00808080u,
       0xFF404040u},
      {"a clear of alpha 0", gpu::kBlendOne, gpu::kBlendZero, 0x00000000u, 0x00102030u, 0xFF102030u},
  };
  for (const Case& c : cases) {
    gpu::BeginScene();
    ASSERT_TRUE(gpu::Clear(c.clear));
    UseBlend(c.src, c.dest);
    DrawRect(0, 0, 32, 32, c.colour);
    const uint32_t drawn = ReadBack(8, 8), cleared = ReadBack(48, 8);
    EXPECT_NEAR(static_cast<int>(drawn & 0xFF), static_cast<int>(c.expected & 0xFF), 1) << c.what;
    EXPECT_EQ(drawn >> 24, 0xFFu) << c.what;
    EXPECT_EQ(cleared, c.clear | 0xFF000000u) << c.what;
  }
}

TEST_F(BackBufferAlpha, FillsAndCopiesOfTranslucentPixelsAreOpaque) {
  gpu::Surface* back = gpu::GetBackBuffer();
  const gpu::GpuRect left{0, 0, 32, 32};
  ASSERT_TRUE(gpu::ColorFill(back, &left, 0x20304050u));
  EXPECT_EQ(ReadBack(4, 4), 0xFF304050u);

  // A translucent render target copied onto the back buffer at its right;
  // marked opaque, but filled translucent since.
  gpu::Texture* t = gpu::CreateTexture(32, 32, true);
  ASSERT_NE(t, nullptr);
  gpu::MarkOpaque(t);
  ASSERT_TRUE(gpu::ColorFill(gpu::GetSurfaceLevel(t), nullptr, 0x40112233u));
  const gpu::GpuRect whole{0, 0, 32, 32}, right{32, 0, 64, 32};
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), &whole, back, &right));
  EXPECT_EQ(ReadBack(40, 4), 0xFF112233u);
  EXPECT_EQ(ReadBack(4, 4), 0xFF304050u) << "outside the copy";

  // An uploaded texture with alpha 0, copied the same way.
  gpu::Texture* u = gpu::CreateTexture(32, 32, false);
  ASSERT_NE(u, nullptr);
  const std::vector<uint32_t> clearPixels(32 * 32, 0x00AABBCCu);
  ASSERT_TRUE(gpu::WriteTexture(u, 0, 0, clearPixels.data(), 32 * 4, 32, 32));
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(u), &whole, back, &left));
  EXPECT_EQ(ReadBack(4, 4), 0xFFAABBCCu);

  // The whole back buffer as a CPU copy.
  gpu::Surface* cpu = gpu::CreateOffscreenSurface(64, 32, false);
  ASSERT_NE(cpu, nullptr);
  ASSERT_TRUE(gpu::GetRenderTargetData(back, cpu));
  int pitch = 0;
  const uint32_t* pixels = gpu::LockSurface(cpu, &pitch);
  ASSERT_NE(pixels, nullptr);
  for (int i = 0; i < 64 * 32; ++i) ASSERT_EQ(pixels[i] >> 24, 0xFFu) << "pixel " << i;
  gpu::ReleaseSurface(cpu);
  gpu::ReleaseTexture(t);
  gpu::ReleaseTexture(u);
}

// The screen captured into a texture (as transitions take it) covers what
// it is drawn over.
TEST_F(BackBufferAlpha, ACopyOfTheBackBufferDrawsOpaque) {
  gpu::BeginScene();
  ASSERT_TRUE(gpu::Clear(0x00000000u));
  UseBlend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
  DrawRect(0, 0, 64, 32, 0x8000FF00u);  // half green over black
  gpu::EndScene();
  gpu::Texture* shot = gpu::CreateTexture(64, 32, true);
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(gpu::StretchRect(gpu::GetBackBuffer(), nullptr, gpu::GetSurfaceLevel(shot), nullptr));
  const std::vector<uint32_t> copy = Read(gpu::GetSurfaceLevel(shot), 64, 32);
  for (uint32_t p : copy) ASSERT_EQ(p >> 24, 0xFFu);

  // Drawn over red with source-alpha blending, the copy hides the red.
  gpu::BeginScene();
  ASSERT_TRUE(gpu::Clear(0xFFFF0000u));
  gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgTexture, gpu::kArgDiffuse);
  gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgTexture, gpu::kArgDiffuse);
  gpu::SetSamplerFilter(0, gpu::kFilterPoint, gpu::kFilterPoint);
  gpu::SetTexture(0, shot);
  DrawRect(0, 0, 64, 32, 0xFFFFFFFFu);
  const uint32_t shown = ReadBack(10, 10);
  EXPECT_EQ(shown >> 16 & 0xFF, 0u) << std::hex << shown;
  EXPECT_NEAR(static_cast<int>(shown >> 8 & 0xFF), 0x80, 1) << std::hex << shown;
  gpu::SetTexture(0, nullptr);
  gpu::ReleaseTexture(shot);
}

}  // namespace
