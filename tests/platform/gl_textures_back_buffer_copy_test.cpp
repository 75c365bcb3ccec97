// A whole opaque texture copied onto the back buffer: whatever comes next
// (a read-back, a draw, a fill, a copy of the screen, a new upload whole or
// in part, the texture's release), the back buffer holds the picture copied.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"

namespace {

namespace gpu = platform::gpu;

constexpr int kW = 64, kH = 32;
// Alpha is 0xFF in each colour, so an opaque read-back can be compared as a whole 32-bit value.
constexpr uint32_t kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

class BackBufferCopy : public ::testing::Test {
 protected:
  // Leaves the red picture copied but not yet read, so the first call in a test body is the first
  // thing to follow the copy.
  void SetUp() override {
    // Set before the context opens, since Mesa's software rasteriser reads it at startup; 0
    // threads keeps rasterising on the calling thread. The last argument keeps a value already in
    // the environment.
    setenv("LP_NUM_THREADS", "0", 0);
    ASSERT_NE(gpu::OpenContext(nullptr), nullptr) << "no usable GL 3.3 context";
    ASSERT_NE(gpu::CreateDevice(kW, kH), nullptr);
    picture_ = gpu::CreateTexture(kW, kH, false);
    ASSERT_NE(picture_, nullptr);
    gpu::MarkOpaque(picture_);
    Upload(kRed);
    CopyWhole();
  }
  // Runs even when SetUp stops at a failed assertion, so picture_ may still be null here; a test
  // that releases the texture itself must null it too.
  void TearDown() override {
    if (picture_) gpu::ReleaseTexture(picture_);
    gpu::CloseContext();
  }

  // Writes from the texture's top-left corner. A failed ASSERT leaves only this helper, and the
  // calling test goes on.
  void Upload(uint32_t colour, int width = kW, int height = kH) {
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, colour);
    ASSERT_TRUE(gpu::WriteTexture(picture_, 0, 0, pixels.data(), width * 4, width, height));
  }
  void CopyWhole() {
    ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(picture_), nullptr, gpu::GetBackBuffer(), nullptr));
  }
  // The rectangle's right and bottom are exclusive, so this reads one pixel. A failed read returns
  // 0, which equals none of the colours above.
  static uint32_t Read(gpu::Surface* s, int x, int y) {
    uint32_t p = 0;
    EXPECT_TRUE(gpu::ReadSurfaceRect(s, gpu::GpuRect{x, y, x + 1, y + 1}, &p, 4));
    return p;
  }
  static uint32_t Back(int x, int y) { return Read(gpu::GetBackBuffer(), x, y); }

  gpu::Texture* picture_ = nullptr;
};

TEST_F(BackBufferCopy, ReadsBackThePicture) {
  EXPECT_EQ(Back(0, 0), kRed);
  EXPECT_EQ(Back(kW - 1, kH - 1), kRed);
  gpu::Surface* cpu = gpu::CreateOffscreenSurface(kW, kH, false);
  ASSERT_NE(cpu, nullptr);
  ASSERT_TRUE(gpu::GetRenderTargetData(gpu::GetBackBuffer(), cpu));
  int pitch = 0;
  // Index 64 * 32 / 2 = 1024 is the first pixel of row 16 when rows are 64 pixels apart.
  EXPECT_EQ(gpu::LockSurface(cpu, &pitch)[kW * kH / 2], kRed);
  gpu::ReleaseSurface(cpu);
}

TEST_F(BackBufferCopy, ANewWholeUploadLeavesTheCopiedPicture) {
  // No read comes between SetUp's copy and this upload, so the back buffer must keep red although
  // its source now holds white.
  Upload(kWhite);
  EXPECT_EQ(Back(10, 10), kRed);
  CopyWhole();
  EXPECT_EQ(Back(10, 10), kWhite);
  // Twice in a row, then the texture itself still holds its own upload.
  Upload(kBlue);
  // Neither upload is copied: the screen stays white, while the texture must end with the second
  // colour.
  Upload(kGreen);
  EXPECT_EQ(Back(10, 10), kWhite);
  EXPECT_EQ(Read(gpu::GetSurfaceLevel(picture_), 10, 10), kGreen);
}

TEST_F(BackBufferCopy, APartialUploadLeavesTheCopiedPicture) {
  const std::vector<uint32_t> block(8 * 8, kBlue);
  ASSERT_TRUE(gpu::WriteTexture(picture_, 0, 0, block.data(), 8 * 4, 8, 8));
  EXPECT_EQ(Back(2, 2), kRed);
  CopyWhole();
  EXPECT_EQ(Back(2, 2), kBlue);
  // Only the 8x8 corner was replaced, so the second copy brings blue there and the texture's
  // earlier red elsewhere.
  EXPECT_EQ(Back(20, 20), kRed);
}

TEST_F(BackBufferCopy, DrawsAndFillsLandOnThePicture) {
  const gpu::GpuRect block{0, 0, 8, 8};
  // Fills straight after the copy: the block turns green and the pixels outside it must still show
  // the picture.
  ASSERT_TRUE(gpu::ColorFill(gpu::GetBackBuffer(), &block, kGreen));
  EXPECT_EQ(Back(2, 2), kGreen);
  EXPECT_EQ(Back(20, 20), kRed);

  Upload(kWhite);
  CopyWhole();
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
  };
  // Corners sit half a pixel up and left, so 39.5 to 47.5 covers pixel columns 40 to 47, and rows
  // 0 to 7. Pixel (42, 2) is inside, (20, 20) outside.
  const Vertex quad[4] = {
      {39.5f, -0.5f, 0, 1, kBlue, 0, 0, 0},
      {47.5f, -0.5f, 0, 1, kBlue, 0, 1, 0},
      {39.5f, 7.5f, 0, 1, kBlue, 0, 0, 1},
      {47.5f, 7.5f, 0, 1, kBlue, 0, 1, 1},
  };
  gpu::BeginScene();
  gpu::SetFvf(gpu::kFvfOneTexture);
  gpu::SetBlend(gpu::kBlendOne, gpu::kBlendZero);
  gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
  gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
  gpu::SetTexture(0, nullptr);
  ASSERT_TRUE(gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, quad, sizeof(Vertex)));
  gpu::EndScene();
  EXPECT_EQ(Back(42, 2), kBlue);
  EXPECT_EQ(Back(20, 20), kWhite);
}

TEST_F(BackBufferCopy, ACopyOfTheScreenAndTheTexturesReleaseKeepThePicture) {
  gpu::Texture* shot = gpu::CreateTexture(kW, kH, true);
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(gpu::StretchRect(gpu::GetBackBuffer(), nullptr, gpu::GetSurfaceLevel(shot), nullptr));
  EXPECT_EQ(Read(gpu::GetSurfaceLevel(shot), 30, 10), kRed);
  gpu::ReleaseTexture(shot);

  Upload(kWhite);
  CopyWhole();
  gpu::ReleaseTexture(picture_);
  // Keeps TearDown from releasing the same texture twice.
  picture_ = nullptr;
  EXPECT_EQ(Back(30, 10), kWhite);
  // A new back buffer starts black, whatever it was a copy of.
  picture_ = gpu::CreateTexture(kW, kH, false);
  gpu::MarkOpaque(picture_);
  Upload(kBlue);
  CopyWhole();
  // Blue was copied but never read, so black afterwards shows that the reset drops the copied
  // picture.
  ASSERT_TRUE(gpu::ResetDevice(kW, kH));
  EXPECT_EQ(Back(30, 10), 0xFF000000u);
}

}  // namespace
