// Surfaces and textures read back whole: fills and writes clipped at every
// edge, copies between rectangles, the CPU copies of a texture, the limits
// of a size, what a release frees, and the colour each texture-stage
// setting draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"

namespace {

namespace gpu = platform::gpu;

// The device's back buffer and most surfaces here are 8x4. The sides differ, so a mix-up of width
// and height shows. ReadAll and Grid both assume this size.
constexpr int kW = 8, kH = 4;
// Written as 0xAARRGGBB with full alpha, so the same value reads back from the back buffer, which
// a clear leaves opaque, and from a texture that keeps its alpha.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kGrey = 0xFF808080u;

// A distinct colour for every pixel of a block (alpha varies too).
uint32_t Marked(int x, int y) { return 0x10000000u * static_cast<uint32_t>(1 + y) + 0x00010101u * (16 + x); }

// A pre-transformed vertex with one pair of texture coordinates.
struct Vertex {
  // Positions are already in target pixels, and rhw stays 1. The eight 4-byte fields make a
  // 32-byte stride, which the draws pass along with kFvfOneTexture; a stride 8 bytes larger is
  // refused.
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

// The quad covering the pixels [left, right) x [top, bottom), the whole texture over it.
void Quad(int left, int top, int right, int bottom, uint32_t colour, Vertex out[4]) {
  // Pixel centres lie at whole coordinates, so the edges move back by half a pixel to fall between
  // centres. Quad(2, 1, 5, 3) spans 1.5 to 4.5 by 0.5 to 2.5, which holds the centres of columns 2
  // to 4 and rows 1 to 2.
  const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
  // The corners go top left, top right, bottom left, bottom right, the order in which a strip of
  // two triangles fills the rectangle. Another order would leave part of it uncovered.
  out[0] = Vertex{l, t, 0, 1, colour, 0, 0, 0};
  out[1] = Vertex{r, t, 0, 1, colour, 0, 1, 0};
  out[2] = Vertex{l, b, 0, 1, colour, 0, 0, 1};
  out[3] = Vertex{r, b, 0, 1, colour, 0, 1, 1};
}

// Opens a context and makes a device before every test, then closes the context after it, so a
// test can change the render target, texture or stage settings without putting them back for the
// next.
class Surfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mesa's llvmpipe reads this when it starts, so it must be set before the context opens; 0
    // makes it draw without worker threads. The last argument keeps a value already present in the
    // environment.
    setenv("LP_NUM_THREADS", "0", 0);
    // A fatal failure here skips the test body, but TearDown still runs, so CloseContext is also
    // called after an open that failed.
    ASSERT_NE(gpu::OpenContext(nullptr), nullptr) << "no usable GL 3.3 context";
    ASSERT_NE(gpu::CreateDevice(kW, kH), nullptr);
  }
  void TearDown() override { gpu::CloseContext(); }

  // Works for GPU surfaces of kW x kH; a CPU surface is refused by ReadSurfaceRect and has to be
  // locked instead. A failed read is recorded with EXPECT, because ASSERT cannot be used in a
  // function that returns a value.
  static std::vector<uint32_t> ReadAll(gpu::Surface* s) {
    // Filled beforehand with a value no test expects, so a pixel the read never writes shows up as
    // a difference.
    std::vector<uint32_t> out(static_cast<size_t>(kW) * kH, 0xDEADBEEFu);
    EXPECT_TRUE(gpu::ReadSurfaceRect(s, gpu::GpuRect{0, 0, kW, kH}, out.data(), kW * 4));
    return out;
  }
  // The grid expected after a whole fill with `base` and `paint` over the
  // rectangle [left, right) x [top, bottom).
  static std::vector<uint32_t> Grid(uint32_t base, std::vector<uint32_t> grid, int left, int top, int right, int bottom,
                                    uint32_t paint) {
    // `base` counts only when `grid` is empty. Passing an earlier result adds another rectangle to
    // it, which is how several fills are built up in turn.
    if (grid.empty()) grid.assign(static_cast<size_t>(kW) * kH, base);
    // Nothing is clipped here, so callers pass rectangles already inside the surface. 6, 2, 8, 4
    // paints indices 22, 23, 30 and 31, while 0, 0, 0, 0 paints nothing and leaves the plain base.
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) grid[static_cast<size_t>(y) * kW + x] = paint;
    }
    return grid;
  }
};

// The back buffer and a texture's level belong to the device and to their
// texture: releasing them frees nothing, and both still take fills.
TEST_F(Surfaces, OnlyOffscreenSurfacesAreFreedByARelease) {
  gpu::Texture* target = gpu::CreateTexture(kW, kH, true);
  ASSERT_NE(target, nullptr);
  // These releases come before the fills on purpose: the fills and reads below go through the same
  // surfaces and would fail if a release had taken them away.
  gpu::ReleaseSurface(gpu::GetBackBuffer());
  gpu::ReleaseSurface(gpu::GetSurfaceLevel(target));
  gpu::ReleaseSurface(nullptr);
  EXPECT_TRUE(gpu::ColorFill(gpu::GetBackBuffer(), nullptr, kGreen));
  EXPECT_TRUE(gpu::ColorFill(gpu::GetSurfaceLevel(target), nullptr, kBlue));
  EXPECT_EQ(ReadAll(gpu::GetBackBuffer()), Grid(kGreen, {}, 0, 0, 0, 0, 0));
  EXPECT_EQ(ReadAll(gpu::GetSurfaceLevel(target)), Grid(kBlue, {}, 0, 0, 0, 0, 0));
  // The last argument picks the kind: false gives a surface in CPU memory that can be locked, true
  // one that takes copies and is read back with ReadSurfaceRect.
  gpu::Surface* cpu = gpu::CreateOffscreenSurface(kW, kH, false);
  gpu::Surface* offscreen = gpu::CreateOffscreenSurface(kW, kH, true);
  ASSERT_NE(cpu, nullptr);
  ASSERT_NE(offscreen, nullptr);
  gpu::ReleaseSurface(cpu);
  gpu::ReleaseSurface(offscreen);
  gpu::ReleaseTexture(target);
}

// Fills clip at every edge; an empty or inverted rectangle fills nothing.
TEST_F(Surfaces, FillsAreClippedToTheSurfaceOfEveryKind) {
  gpu::Texture* target = gpu::CreateTexture(kW, kH, true);
  gpu::Surface* offscreen = gpu::CreateOffscreenSurface(kW, kH, true);
  gpu::Surface* cpu = gpu::CreateOffscreenSurface(kW, kH, false);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(offscreen, nullptr);
  ASSERT_NE(cpu, nullptr);
  // The expected picture uses the rectangles as they are after clipping: {-2, -1, 3, 2} becomes
  // columns 0 to 2 of rows 0 and 1, and {5, -3, 8, 1} becomes columns 5 to 7 of row 0. They don't
  // overlap, so their order does not matter.
  std::vector<uint32_t> want = Grid(kGrey, {}, 0, 0, 0, 0, 0);
  want = Grid(0, want, 0, 0, 3, 2, kRed);
  want = Grid(0, want, 6, 2, kW, kH, kGreen);
  want = Grid(0, want, 5, 0, 8, 1, kBlue);
  for (gpu::Surface* s : {gpu::GetBackBuffer(), gpu::GetSurfaceLevel(target), offscreen, cpu}) {
    ASSERT_TRUE(gpu::ColorFill(s, nullptr, kGrey));
    const gpu::GpuRect topLeft{-2, -1, 3, 2}, bottomRight{6, 2, 20, 20}, topRight{5, -3, 8, 1};
    // One has no width, one ends before it starts on both axes, and the last two begin exactly one
    // pixel past the right and bottom edges. Filling them still counts as success.
    const gpu::GpuRect empty{4, 0, 4, 4}, inverted{5, 3, 4, 2}, outside{kW, 0, kW + 4, kH}, below{0, kH, kW, kH + 2};
    EXPECT_TRUE(gpu::ColorFill(s, &topLeft, kRed));
    EXPECT_TRUE(gpu::ColorFill(s, &bottomRight, kGreen));
    EXPECT_TRUE(gpu::ColorFill(s, &topRight, kBlue));
    for (const gpu::GpuRect* r : {&empty, &inverted, &outside, &below}) EXPECT_TRUE(gpu::ColorFill(s, r, 0xFF123456u));
    // The CPU surface is compared through its lock. The pitch check comes first because the
    // comparison takes the rows as one unbroken run of 32 pixels.
    if (s == cpu) {
      int pitch = 0;
      const uint32_t* p = gpu::LockSurface(cpu, &pitch);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(pitch, kW * 4);
      EXPECT_EQ(std::vector<uint32_t>(p, p + kW * kH), want);
    } else {
      EXPECT_EQ(ReadAll(s), want);
    }
  }
  EXPECT_EQ(gpu::LockSurface(offscreen, nullptr), nullptr);  // only CPU surfaces lock
  EXPECT_FALSE(gpu::ColorFill(nullptr, nullptr, kRed));
  gpu::ReleaseSurface(cpu);
  gpu::ReleaseSurface(offscreen);
  gpu::ReleaseTexture(target);
}

// A block written across an edge keeps only its part inside, each pixel
// from its own place in the block, from rows a whole number of pixels apart
// or not.
TEST_F(Surfaces, WritesAreClippedToTheTexturePixelForPixel) {
  constexpr int kBlock = 4;
  // A row holds 16 bytes of pixels, so a gap follows it. Pitch 21 moves each row to a different
  // alignment, while pitch 20 from byte 2 keeps whole pixels between rows but starts every one off
  // a 4-byte boundary.
  const struct {
    int pitch, start;  // bytes from row to row, and before the first pixel
  } layouts[] = {{5 * 4, 0}, {5 * 4 + 1, 0}, {5 * 4 + 1, 1}, {5 * 4, 2}};
  for (const auto& layout : layouts) {
    const int pitch = layout.pitch, start = layout.start;
    // The 4 spare bytes leave room for the start offset. With pitch 21 and start 1 the last pixel
    // ends at byte 80 of 88.
    std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * kBlock + 4, 0);
    for (int y = 0; y < kBlock; ++y) {
      for (int x = 0; x < kBlock; ++x) {
        const uint32_t v = Marked(x, y);
        // Bytes go in lowest first, so Marked(1, 0), 0x10111111, is stored as 11 11 11 10. Writing
        // single bytes also avoids storing a whole pixel at an unaligned address.
        for (int b = 0; b < 4; ++b) bytes[start + y * pitch + x * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
    // A vector of uint32_t begins on a 4-byte boundary, so `start` alone decides how the source
    // pointer is aligned. The size is rounded up to whole words.
    std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    const uint8_t* src = reinterpret_cast<const uint8_t*>(aligned.data()) + start;
    gpu::Texture* t = gpu::CreateTexture(kW, kH, false);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(gpu::WriteTexture(t, 0, 0, std::vector<uint32_t>(kW * kH, kGrey).data(), kW * 4, kW, kH));
    // The block loses two columns on the left and one row at the top here, leaving 2x3 pixels; the
    // next write keeps its top left 2x2.
    ASSERT_TRUE(gpu::WriteTexture(t, -2, -1, src, pitch, kBlock, kBlock));
    ASSERT_TRUE(gpu::WriteTexture(t, 6, 2, src, pitch, kBlock, kBlock));
    EXPECT_TRUE(gpu::WriteTexture(t, kW, 0, src, pitch, kBlock, kBlock));  // wholly outside: nothing to do
    EXPECT_TRUE(gpu::WriteTexture(t, 0, -kBlock, src, pitch, kBlock, kBlock));
    std::vector<uint32_t> want(kW * kH, kGrey);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Texture pixel (0, 0) must show block pixel (2, 1), which is 0x20121212. A clip that
        // shortened the block without also moving the source pointer would put Marked(0, 0) there.
        if (x < 2 && y < 3) want[y * kW + x] = Marked(x + 2, y + 1);
        if (x >= 6 && y >= 2) want[y * kW + x] = Marked(x - 6, y - 2);
      }
    }
    EXPECT_EQ(ReadAll(gpu::GetSurfaceLevel(t)), want) << "pitch " << pitch << " from byte " << start;
    EXPECT_FALSE(gpu::WriteTexture(t, 0, 0, src, 0, kBlock, kBlock));
    EXPECT_FALSE(gpu::WriteTexture(t, 0, 0, nullptr, pitch, kBlock, kBlock));
    EXPECT_FALSE(gpu::WriteTexture(nullptr, 0, 0, src, pitch, kBlock, kBlock));
    gpu::ReleaseTexture(t);
  }
}

// Reads are not clipped as fills and writes are: a rectangle that crosses an edge or holds no
// pixels fails as a whole. The copy of a whole surface into a CPU surface is checked here too,
// with its own refusals.
TEST_F(Surfaces, ReadsOutsideTheSurfaceAreRefused) {
  gpu::Texture* t = gpu::CreateTexture(kW, kH, false);
  ASSERT_NE(t, nullptr);
  std::vector<uint32_t> marked(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) marked[y * kW + x] = Marked(x, y);
  }
  ASSERT_TRUE(gpu::WriteTexture(t, 0, 0, marked.data(), kW * 4, kW, kH));
  gpu::Surface* level = gpu::GetSurfaceLevel(t);
  std::vector<uint32_t> out(64, 0);
  // The first four cross the left, top, right and bottom edges by one pixel. The rest lie inside
  // but have no width, no height, a negative width and a negative height.
  const gpu::GpuRect refused[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, kW + 1, 1}, {0, 0, 1, kH + 1},
                                  {3, 0, 3, 1},  {0, 2, 1, 2},  {4, 0, 3, 1},      {0, 3, 1, 2}};
  for (const gpu::GpuRect& r : refused) {
    EXPECT_FALSE(gpu::ReadSurfaceRect(level, r, out.data(), kW * 4))
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  EXPECT_FALSE(gpu::ReadSurfaceRect(level, gpu::GpuRect{0, 0, 1, 1}, out.data(), 0));
  // Six bytes would hold the one pixel, but a read needs a pitch of whole pixels, whereas
  // WriteTexture takes any number of bytes such as 21.
  EXPECT_FALSE(gpu::ReadSurfaceRect(level, gpu::GpuRect{0, 0, 1, 1}, out.data(), 6));
  EXPECT_FALSE(gpu::ReadSurfaceRect(level, gpu::GpuRect{0, 0, 1, 1}, nullptr, 4));
  // The last column and row, into rows 3 pixels apart.
  std::fill(out.begin(), out.end(), 0u);
  ASSERT_TRUE(gpu::ReadSurfaceRect(level, gpu::GpuRect{kW - 2, kH - 2, kW, kH}, out.data(), 3 * 4));
  // Each row has two pixels and a gap of one, so entries 2 and 5 must keep the zeros set before
  // the read: the padding between rows is not written.
  EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 6),
            (std::vector<uint32_t>{Marked(6, 2), Marked(7, 2), 0, Marked(6, 3), Marked(7, 3), 0}));
  gpu::Surface* cpu = gpu::CreateOffscreenSurface(kW, kH, false);
  EXPECT_FALSE(gpu::ReadSurfaceRect(cpu, gpu::GpuRect{0, 0, 1, 1}, out.data(), 4));
  ASSERT_TRUE(gpu::GetRenderTargetData(level, cpu));
  // Both ends of the range come from separate locks, which relies on a second lock returning the
  // same memory.
  EXPECT_EQ(std::vector<uint32_t>(gpu::LockSurface(cpu, nullptr), gpu::LockSurface(cpu, nullptr) + kW * kH), marked);
  gpu::Surface* small = gpu::CreateOffscreenSurface(kW, kH - 1, false);
  gpu::Surface* narrow = gpu::CreateOffscreenSurface(kW - 1, kH, false);
  // One destination is a row too short and the other a column too narrow, so each dimension is
  // tested alone. The back buffer has the right size but is no CPU surface, and a CPU surface
  // cannot be the source.
  EXPECT_FALSE(gpu::GetRenderTargetData(level, small));
  EXPECT_FALSE(gpu::GetRenderTargetData(level, narrow));
  EXPECT_FALSE(gpu::GetRenderTargetData(level, gpu::GetBackBuffer()));
  EXPECT_FALSE(gpu::GetRenderTargetData(cpu, small));
  gpu::ReleaseSurface(small);
  gpu::ReleaseSurface(narrow);
  gpu::ReleaseSurface(cpu);
  gpu::ReleaseTexture(t);
}

// A copy between rectangles samples the nearest source pixel; CPU surfaces
// take no copies.
TEST_F(Surfaces, CopiesScaleARectangleByNearestPixels) {
  gpu::Texture* t = gpu::CreateTexture(kW, kH, false);
  ASSERT_NE(t, nullptr);
  std::vector<uint32_t> marked(kW * kH);
  for (int y = 0; y < kH; ++y) {
    // Alpha is forced to full so the copy to the back buffer and back can be compared bit for bit.
    for (int x = 0; x < kW; ++x) marked[y * kW + x] = Marked(x, y) | 0xFF000000u;
  }
  ASSERT_TRUE(gpu::WriteTexture(t, 0, 0, marked.data(), kW * 4, kW, kH));
  gpu::Surface* dest = gpu::CreateOffscreenSurface(kW, kH, true);
  ASSERT_NE(dest, nullptr);
  ASSERT_TRUE(gpu::ColorFill(dest, nullptr, kGrey));
  const gpu::GpuRect from{2, 1, 4, 3}, to{4, 0, 8, 4};
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), &from, dest, &to));
  std::vector<uint32_t> want(kW * kH, kGrey);
  for (int y = 0; y < kH; ++y) {
    // The 2x2 source grows to 4x4, so each source pixel fills a 2x2 block. Pixel (5, 3) takes row
    // 1 + 3 / 2 = 2 and column 2 + 1 / 2 = 2. Blending between neighbours would give colours found
    // in neither.
    for (int x = 4; x < kW; ++x) want[y * kW + x] = marked[(1 + y / 2) * kW + 2 + (x - 4) / 2];
  }
  EXPECT_EQ(ReadAll(dest), want);
  // Whole onto the back buffer, then part of the back buffer back again.
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), nullptr, gpu::GetBackBuffer(), nullptr));
  EXPECT_EQ(ReadAll(gpu::GetBackBuffer()), marked);
  const gpu::GpuRect corner{0, 0, 2, 2};
  ASSERT_TRUE(gpu::StretchRect(gpu::GetBackBuffer(), &corner, dest, &corner));
  // The corner is copied at its own size and lies outside the enlarged area, so just these four
  // pixels change and the rest of `want` still holds.
  want[0] = marked[0];
  want[1] = marked[1];
  want[kW] = marked[kW];
  want[kW + 1] = marked[kW + 1];
  EXPECT_EQ(ReadAll(dest), want);
  gpu::Surface* cpu = gpu::CreateOffscreenSurface(kW, kH, false);
  EXPECT_FALSE(gpu::StretchRect(cpu, nullptr, dest, nullptr));
  EXPECT_FALSE(gpu::StretchRect(dest, nullptr, cpu, nullptr));
  EXPECT_FALSE(gpu::StretchRect(nullptr, nullptr, dest, nullptr));
  EXPECT_FALSE(gpu::StretchRect(dest, nullptr, nullptr, nullptr));
  gpu::ReleaseSurface(cpu);
  gpu::ReleaseSurface(dest);
  gpu::ReleaseTexture(t);
}

// The CPU copy of a texture starts at zero and reaches the texture whole on
// unlock; an update copies it into another texture, clipped to the smaller.
TEST_F(Surfaces, ATexturesCpuCopyReachesItAndOthers) {
  gpu::Texture* t = gpu::CreateTexture(kW, kH, false);
  // This is 4x3, smaller than the source both ways, and the next is 16x4, wider than it, so the
  // update is clipped once by the destination and once by the source.
  gpu::Texture* small = gpu::CreateTexture(kW / 2, kH / 2 + 1, true);
  gpu::Texture* large = gpu::CreateTexture(kW * 2, kH, true);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  int pitch = 0;
  uint32_t* p = gpu::LockTexture(t, &pitch);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pitch, kW * 4);
  EXPECT_EQ(std::vector<uint32_t>(p, p + kW * kH), std::vector<uint32_t>(kW * kH, 0u));
  std::vector<uint32_t> marked(kW * kH);
  for (int y = 0; y < kH; ++y) {
    // The pixels go into the locked memory and into `marked`, which remains for comparison once
    // the texture is unlocked.
    for (int x = 0; x < kW; ++x) p[y * kW + x] = marked[y * kW + x] = Marked(x, y);
  }
  gpu::UnlockTexture(t);
  EXPECT_EQ(ReadAll(gpu::GetSurfaceLevel(t)), marked);
  ASSERT_TRUE(gpu::UpdateTexture(t, small));
  std::vector<uint32_t> got(static_cast<size_t>(kW / 2) * (kH / 2 + 1), 0);
  ASSERT_TRUE(gpu::ReadSurfaceRect(gpu::GetSurfaceLevel(small), gpu::GpuRect{0, 0, kW / 2, kH / 2 + 1}, got.data(),
                                   kW / 2 * 4));
  for (int y = 0; y < kH / 2 + 1; ++y) {
    for (int x = 0; x < kW / 2; ++x) EXPECT_EQ(got[y * (kW / 2) + x], Marked(x, y)) << x << "," << y;
  }
  // The grey shows whether the update leaves columns 8 to 15, which the source does not reach, as
  // they were.
  ASSERT_TRUE(gpu::ColorFill(gpu::GetSurfaceLevel(large), nullptr, kGrey));
  ASSERT_TRUE(gpu::UpdateTexture(t, large));
  got.assign(static_cast<size_t>(kW) * 2 * kH, 0);
  ASSERT_TRUE(gpu::ReadSurfaceRect(gpu::GetSurfaceLevel(large), gpu::GpuRect{0, 0, kW * 2, kH}, got.data(), kW * 8));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW * 2; ++x) EXPECT_EQ(got[y * kW * 2 + x], x < kW ? Marked(x, y) : kGrey) << x << "," << y;
  }
  EXPECT_FALSE(gpu::UpdateTexture(nullptr, t));
  EXPECT_FALSE(gpu::UpdateTexture(t, nullptr));
  EXPECT_EQ(gpu::LockTexture(nullptr, &pitch), nullptr);
  gpu::ReleaseTexture(large);
  gpu::ReleaseTexture(small);
  gpu::ReleaseTexture(t);
}

// Sizes from 1 to 16384 a side are made (storage waits for the first use);
// others are refused, and queries on nothing give 0.
TEST_F(Surfaces, SizesUpToTheLimitAreMade) {
  struct Case {
    int width, height;
    bool made;
  };
  // Both axes are tried at the limit and one past it, then at zero, with a negative width last.
  const Case cases[] = {{1, 1, true},      {16384, 1, true}, {1, 16384, true}, {16385, 1, false},
                        {1, 16385, false}, {0, 1, false},    {1, 0, false},    {-1, 4, false}};
  for (const Case& c : cases) {
    // `made` also serves as the render-target flag, so every texture that is created here must
    // report itself as one; the plain 2x2 texture below covers the opposite answer.
    gpu::Texture* t = gpu::CreateTexture(c.width, c.height, c.made);
    EXPECT_EQ(t != nullptr, c.made) << c.width << "x" << c.height;
    if (t) {
      EXPECT_EQ(gpu::TextureWidth(t), c.width);
      EXPECT_EQ(gpu::TextureHeight(t), c.height);
      EXPECT_TRUE(gpu::IsRenderTarget(t));
      gpu::ReleaseTexture(t);
    }
    gpu::Surface* s = gpu::CreateOffscreenSurface(c.width, c.height, false);
    EXPECT_EQ(s != nullptr, c.made) << c.width << "x" << c.height;
    if (s) {
      EXPECT_EQ(gpu::SurfaceWidth(s), c.width);
      EXPECT_EQ(gpu::SurfaceHeight(s), c.height);
      gpu::ReleaseSurface(s);
    }
  }
  gpu::Texture* plain = gpu::CreateTexture(2, 2, false);
  EXPECT_FALSE(gpu::IsRenderTarget(plain));
  gpu::ReleaseTexture(plain);
  EXPECT_EQ(gpu::TextureWidth(nullptr), 0);
  EXPECT_EQ(gpu::TextureHeight(nullptr), 0);
  EXPECT_EQ(gpu::SurfaceWidth(nullptr), 0);
  EXPECT_EQ(gpu::SurfaceHeight(nullptr), 0);
  EXPECT_FALSE(gpu::IsRenderTarget(nullptr));
  EXPECT_EQ(gpu::GetSurfaceLevel(nullptr), nullptr);
}

// A clear fills the whole current target, a texture's with its alpha, the
// back buffer's opaque; the target set stays until the next is set.
TEST_F(Surfaces, ClearsFillTheCurrentTargetWhole) {
  gpu::Texture* target = gpu::CreateTexture(kW, kH, true);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(gpu::SetRenderTarget(gpu::GetSurfaceLevel(target)));
  EXPECT_EQ(gpu::GetRenderTarget(), gpu::GetSurfaceLevel(target));
  gpu::BeginScene();
  EXPECT_TRUE(gpu::Clear(0x80102030u));
  gpu::EndScene();
  EXPECT_EQ(ReadAll(gpu::GetSurfaceLevel(target)), std::vector<uint32_t>(kW * kH, 0x80102030u));
  ASSERT_TRUE(gpu::SetRenderTarget(gpu::GetBackBuffer()));
  gpu::BeginScene();
  EXPECT_TRUE(gpu::Clear(0x40C0B0A0u));
  gpu::EndScene();
  // The clear asked for alpha 0x40, but the back buffer reads back 0xFF with the colour unchanged.
  EXPECT_EQ(ReadAll(gpu::GetBackBuffer()), std::vector<uint32_t>(kW * kH, 0xFFC0B0A0u));
  // The texture still holds its own clear, so the second one went to the back buffer alone.
  EXPECT_EQ(ReadAll(gpu::GetSurfaceLevel(target)), std::vector<uint32_t>(kW * kH, 0x80102030u));
  gpu::Surface* cpu = gpu::CreateOffscreenSurface(kW, kH, false);
  // A refused target must leave the current one in place, which the check of GetRenderTarget below
  // confirms.
  EXPECT_FALSE(gpu::SetRenderTarget(cpu));
  EXPECT_FALSE(gpu::SetRenderTarget(nullptr));
  EXPECT_EQ(gpu::GetRenderTarget(), gpu::GetBackBuffer());
  gpu::ReleaseSurface(cpu);
  gpu::ReleaseTexture(target);
}

// One drawing set-up on targets of different sizes in turn: each quad
// covers the pixels its corners name on every one of them.
TEST_F(Surfaces, QuadsCoverTheirPixelsOnTargetsOfEverySize) {
  struct Size {
    int width, height;
  };
  // From one size to the next just one side changes: width, height, width, height. Anything worked
  // out from the target's size and kept from the previous pass would put the quads in the wrong
  // place.
  for (const Size size : {Size{8, 4}, Size{16, 4}, Size{16, 8}, Size{8, 8}, Size{8, 4}}) {
    gpu::Texture* target = gpu::CreateTexture(size.width, size.height, true);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(gpu::ColorFill(gpu::GetSurfaceLevel(target), nullptr, kGrey));
    ASSERT_TRUE(gpu::SetRenderTarget(gpu::GetSurfaceLevel(target)));
    gpu::BeginScene();
    gpu::SetFvf(gpu::kFvfOneTexture);
    // One and zero replace the pixel with the drawn colour, and selecting the diffuse argument
    // takes that colour from the vertices, so no texture is needed.
    gpu::SetBlend(gpu::kBlendOne, gpu::kBlendZero);
    gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
    gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
    gpu::SetTexture(0, nullptr);
    Vertex v[4];
    Quad(2, 1, 5, 3, kRed, v);
    ASSERT_TRUE(gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(Vertex)));
    // A single pixel in the far corner: on 8x4 the quad spans 6.5 to 7.5 by 2.5 to 3.5. An error
    // in scale that grows across the target shows here first.
    Quad(size.width - 1, size.height - 1, size.width, size.height, kBlue, v);
    ASSERT_TRUE(gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(Vertex)));
    // Refused draws leave the target as it is.
    Quad(0, 0, size.width, size.height, kGreen, v);
    // The green quad would cover the whole target, so any of these draws that got through would
    // show. They try no primitives, a wrong stride, no vertices and an unknown primitive type.
    EXPECT_FALSE(gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 0, v, sizeof(Vertex)));
    EXPECT_FALSE(gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(Vertex) + 8));
    EXPECT_FALSE(gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, nullptr, sizeof(Vertex)));
    EXPECT_FALSE(gpu::DrawPrimitiveUP(99, 2, v, sizeof(Vertex)));
    gpu::EndScene();
    std::vector<uint32_t> want(static_cast<size_t>(size.width) * size.height, kGrey);
    for (int y = 1; y < 3; ++y) {
      for (int x = 2; x < 5; ++x) want[static_cast<size_t>(y) * size.width + x] = kRed;
    }
    want.back() = kBlue;
    std::vector<uint32_t> got(want.size(), 0);
    ASSERT_TRUE(gpu::ReadSurfaceRect(gpu::GetSurfaceLevel(target), gpu::GpuRect{0, 0, size.width, size.height},
                                     got.data(), size.width * 4));
    EXPECT_EQ(got, want) << size.width << "x" << size.height;
    // The target is switched away before its texture is released, so the device is not left
    // drawing into it.
    ASSERT_TRUE(gpu::SetRenderTarget(gpu::GetBackBuffer()));
    gpu::ReleaseTexture(target);
  }
}

// The texture-stage settings the draw modes use, drawn one after another on
// one device: each draw shows the colour its own setting makes, whatever
// setting drew before it.
TEST_F(Surfaces, EachStageSettingDrawsItsOwnColour) {
  // Half-transparent yellow over opaque cyan. Colour channels are 00 or FF, so multiplying them is
  // exact: red and blue drop to 00, green stays FF, and alpha 80 times FF stays 80, giving
  // 0x8000FF00. The four expected results all differ.
  constexpr uint32_t kDiffuse = 0x80FFFF00u, kTexel = 0xFF00FFFFu;
  struct Setting {
    uint8_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
    uint32_t drawn;
  };
  const Setting settings[] = {
      {gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture,
       kDiffuse},
      {gpu::kOpSelectArg1, gpu::kArgTexture, gpu::kArgTexture, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture,
       0x8000FFFFu},  // the texture's colour, the vertices' alpha
      {gpu::kOpModulate, gpu::kArgDiffuse, gpu::kArgTexture, gpu::kOpModulate, gpu::kArgDiffuse, gpu::kArgTexture,
       0x8000FF00u},
      {gpu::kOpSelectArg2, gpu::kArgDiffuse, gpu::kArgTexture, gpu::kOpSelectArg2, gpu::kArgDiffuse, gpu::kArgTexture,
       kTexel},
  };
  // The four texels are alike, so the result does not depend on filtering or on which texel a
  // pixel samples.
  const std::vector<uint32_t> texels(4, kTexel);
  gpu::Texture* texture = gpu::CreateTexture(2, 2, false);
  ASSERT_NE(texture, nullptr);
  ASSERT_TRUE(gpu::WriteTexture(texture, 0, 0, texels.data(), 2 * 4, 2, 2));
  gpu::Texture* target = gpu::CreateTexture(kW, kH, true);
  ASSERT_NE(target, nullptr);
  // Both orders: a setting drawn first and one drawn after another.
  for (bool reversed : {false, true}) {
    ASSERT_TRUE(gpu::ColorFill(gpu::GetSurfaceLevel(target), nullptr, kGrey));
    ASSERT_TRUE(gpu::SetRenderTarget(gpu::GetSurfaceLevel(target)));
    gpu::BeginScene();
    gpu::SetFvf(gpu::kFvfOneTexture);
    // Without this the half alpha of some settings could mix the drawn colour with the grey
    // beneath instead of being stored as it is.
    gpu::SetBlend(gpu::kBlendOne, gpu::kBlendZero);
    gpu::SetTexture(0, texture);
    for (int i = 0; i < 4; ++i) {
      const Setting& s = settings[reversed ? 3 - i : i];
      // The stage changes between draws inside one scene while the texture stays bound, so a draw
      // that kept the previous setting would show the wrong colour in its strip.
      gpu::SetStageColor(0, s.colourOp, s.colourArg1, s.colourArg2);
      gpu::SetStageAlpha(0, s.alphaOp, s.alphaArg1, s.alphaArg2);
      Vertex v[4];
      // Draw i covers columns 2i and 2i + 1 over the full height, so the four strips fill the
      // 8-pixel width without touching each other's pixels.
      Quad(2 * i, 0, 2 * i + 2, kH, kDiffuse, v);
      ASSERT_TRUE(gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(Vertex)));
    }
    gpu::EndScene();
    const std::vector<uint32_t> got = ReadAll(gpu::GetSurfaceLevel(target));
    for (int i = 0; i < 4; ++i) {
      const int row = reversed ? 3 - i : i;
      // Samples row 1 at the left column of each strip; for i = 3 that is index 14, column 6.
      EXPECT_EQ(got[static_cast<size_t>(kW + 2 * i)], settings[row].drawn)
          << "setting " << row << (reversed ? ", drawn in reverse" : "");
    }
    ASSERT_TRUE(gpu::SetRenderTarget(gpu::GetBackBuffer()));
  }
  // Unbound before its release, so stage 0 does not go on naming a texture that is gone.
  gpu::SetTexture(0, nullptr);
  gpu::ReleaseTexture(target);
  gpu::ReleaseTexture(texture);
}

}  // namespace
