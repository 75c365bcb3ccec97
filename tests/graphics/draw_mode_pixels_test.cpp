// Draw modes on real GL: each blend pair over a known destination, each
// shader with chosen texels and vertex colours, filtering and wrapping.
// Expected values come from the formulas of the modes.
#include <algorithm>
#include <cmath>
#include <functional>

#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"
#include "support/gl_test_support.h"

namespace {

using namespace gltest;

// Channels run from 0 to 1, though sums may go beyond that until Pack clamps them.
struct Rgba {
  float r, g, b, a;
};

Rgba Unpack(uint32_t argb) {
  return Rgba{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
              (argb >> 24) / 255.0f};
}

// Clamping and rounding to the nearest step mirror what an 8-bit target does with a shader's
// output, so 1.75 becomes 255.
uint32_t Pack(Rgba c) {
  auto q = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return q(c.a) << 24 | q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

// The function is applied to alpha exactly as to the colours.
Rgba PerChannel(Rgba a, Rgba b, const std::function<float(float, float)>& f) {
  return Rgba{f(a.r, b.r), f(a.g, b.g), f(a.b, b.b), f(a.a, b.a)};
}

constexpr uint32_t kDest = 0xFF4080C0;
constexpr uint32_t kSource = 0x802090F0;

// The blend number is the low byte of the mode word. For blend 0 the red channel is 32 * 128/255 +
// 64 * 127/255, about 48; for blend 1 it is 32 * 64 / 255, about 8.
TEST_F(DisplayTest, EveryBlendPairOverAKnownDestination) {
  const Rgba d = Unpack(kDest), s = Unpack(kSource);
  const float sa = s.a;
  struct Case {
    uint32_t blend;
    std::function<float(float, float)> f;  // (source, destination) channel
  } cases[] = {
      {0, [&](float x, float y) { return x * sa + y * (1 - sa); }},
      {1, [](float x, float y) { return y * x; }},
      {2, [](float x, float y) { return x * (1 - y) + y; }},
      {3, [](float x, float y) { return x * y + y; }},
      {4, [&](float x, float y) { return x * (1 - y) + y * (1 - sa); }},
      {5, [](float x, float y) { return x + y * (1 - x); }},
      {6, [](float x, float y) { return y * (1 - x); }},
      {7, [](float x, float y) { return x + y; }},
      {8, [](float x, float) { return x; }},
      {17, [](float x, float) { return x; }},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh clear, since the quad before it has changed the destination.
    gpu::Clear(kDest);
    SetDrawMode(c.blend);
    BindTexture(nullptr);  // samples opaque white: the quad is its vertex colour
    DrawQuad(8, 8, 24, 24, kSource);
    Rgba expected = PerChannel(s, d, c.f);
    EXPECT_TRUE(NearColour(ReadPixel(16, 16), Pack(expected), 1, false)) << "blend " << c.blend;
  }
}

// Draws one 16 x 16 quad into a cleared render-target texture and reads the
// centre pixel back with its alpha.
class ShaderPixels : public DisplayTest {
 protected:
  // The base class goes first because the creators return null until a device exists.
  void SetUp() override {
    DisplayTest::SetUp();
    target_ = CreateRenderTargetTexture(16, 16);
    ASSERT_NE(target_, nullptr);
    cpu_ = CreateOffscreenSurface(16, 16, 0);
    ASSERT_NE(cpu_, nullptr);
  }
  // All four stages are emptied before the textures are released, as some tests bind stages
  // directly, and the base class comes last so that the device outlives every resource freed here.
  void TearDown() override {
    BindTexture(nullptr);
    for (int i = 0; i < 4; ++i) gpu::SetTexture(i, nullptr);
    for (DisplayTexture* t : textures_) ReleaseDisplayTexture(t);
    ReleaseDisplaySurface(cpu_);
    ReleaseDisplayTexture(target_);
    DisplayTest::TearDown();
  }
  // With one colour throughout, the result does not depend on filtering or texture coordinates.
  // The texture is recorded for release in TearDown, so callers must not release it.
  DisplayTexture* Solid(uint32_t argb) {
    std::vector<uint32_t> px(16 * 16, argb);
    DisplayTexture* t = TextureOf(16, 16, px);
    textures_.push_back(t);
    return t;
  }
  void Begin(uint32_t clear) {
    gpu::SetRenderTarget(gpu::GetSurfaceLevel(target_));
    gpu::Clear(clear);
  }
  // Rendering is switched back to the back buffer before the target is copied to the CPU surface.
  // The centre pixel, (8, 8), keeps clear of the quad's edges.
  uint32_t End() {
    gpu::SetRenderTarget(gpu::GetBackBuffer());
    EXPECT_TRUE(gpu::GetRenderTargetData(gpu::GetSurfaceLevel(target_), cpu_));
    return gpu::LockSurface(cpu_, nullptr)[8 * 16 + 8];
  }
  uint32_t DrawOne(uint32_t word, DisplayTexture* texture, uint32_t diffuse, uint32_t clear = 0) {
    Begin(clear);
    SetDrawMode(word);
    BindTexture(texture);
    DrawQuad(0, 0, 16, 16, diffuse);
    return End();
  }
  DisplayTexture* target_ = nullptr;
  DisplaySurface* cpu_ = nullptr;
  std::vector<DisplayTexture*> textures_;
};

constexpr uint32_t kTexel = 0x80C06030;
constexpr uint32_t kVertex = 0xC0FF8040;

// The low byte 8 selects the blend that copies the source, so the target holds the shader's output
// unchanged, alpha included. Here a is 128/255 * 192/255, about 0.378. Premultiplied red is then
// 192 * 0.378, about 73, and white-filled red is 255 - 63 * 0.378, about 231. The luma y is about
// 0.468, giving a sepia red of 155. The additive red passes 1 and is clamped to 255.
TEST_F(ShaderPixels, SingleTextureShaders) {
  const Rgba t = Unpack(kTexel), v = Unpack(kVertex);
  const float a = t.a * v.a;
  const float y = std::clamp(0.299f * t.r + 0.587f * t.g + 0.114f * t.b, 0.0f, 1.0f);
  struct Case {
    uint32_t word;
    Rgba expected;
  } cases[] = {
      {0x108, {t.r * a, t.g * a, t.b * a, t.a * a}},                          // premultiply
      {0x308, {t.r * a, t.g * a, t.b * a, t.a * a}},                          // premultiply, other byte
      {0x208, {1 - (1 - t.r) * a, 1 - (1 - t.g) * a, 1 - (1 - t.b) * a, a}},  // white fill
      {0x508, {y, y, y, t.a}},                                                // grey
      {0x60508, {y, y, y, t.a}},                                              // grey colour filter
      {0x608, {y + 0.1402f, y - 0.0026f, y - 0.3444f, y}},                    // sepia
      {0x60608, {y + 0.1402f, y - 0.0026f, y - 0.3444f, y}},                  // sepia colour filter
      {0x708, {t.r + v.r, t.g + v.g, t.b + v.b, t.a}},                        // additive
      {0x408, {t.r * v.r, t.g * v.g, t.b * v.b, t.a * v.a}},                  // no such shader: stages
  };
  DisplayTexture* tex = Solid(kTexel);
  for (const Case& c : cases) {
    // Setting the reset word first keeps a case from leaning on the mode left by the one before
    // it.
    SetDrawMode(kDrawModeReset);
    EXPECT_TRUE(NearColour(DrawOne(c.word, tex, kVertex), Pack(c.expected), 1, true)) << std::hex << c.word;
  }
}

TEST_F(ShaderPixels, StageSetsWithoutShader) {
  const Rgba t = Unpack(kTexel), v = Unpack(kVertex);
  // Over a zero destination blend 0 leaves source times source alpha, and alpha itself gets
  // squared: a vertex alpha of 192 reads back as 192 * 192 / 255, about 145.
  auto over0 = [](Rgba s) { return Rgba{s.r * s.a, s.g * s.a, s.b * s.a, s.a * s.a}; };  // blend 0 over 0
  DisplayTexture* tex = Solid(kTexel);
  struct Case {
    uint32_t word;
    Rgba source;
  } cases[] = {
      {0x13010000, v},                                          // vertex colour only
      {0x30000, {t.r, t.g, t.b, v.a}},                          // texture colour, vertex alpha
      {0x20000, {t.r * v.r, t.g * v.g, t.b * v.b, t.a * v.a}},  // modulate
  };
  for (const Case& c : cases) {
    SetDrawMode(kDrawModeReset);
    EXPECT_TRUE(NearColour(DrawOne(c.word, tex, kVertex), Pack(over0(c.source)), 1, true)) << std::hex << c.word;
  }
}

// Each channel of the vertex colour is its own weight: the result is v * t0 + (1 - v) * t1. Red is
// 0.753 * 32 + 0.247 * 224, about 79, while blue has weight 0 and comes wholly from the second
// texture. Blend 17 copies this to the target unchanged.
TEST_F(ShaderPixels, CrossFadeLerpsPerChannel) {
  const uint32_t t0c = 0xFF2040F0, t1c = 0x40E0A010, vc = 0x40C08000;
  DisplayTexture* t0 = Solid(t0c);
  DisplayTexture* t1 = Solid(t1c);
  Begin(0);
  SetDrawMode(0x148011);
  gpu::SetTexture(0, t0);
  gpu::SetTexture(1, t1);
  // Corners are moved by half a pixel because Direct3D 9 puts pixel centres on whole coordinates,
  // so the quad covers pixels 0 to 15 exactly. The order is that of a strip: top left, top right,
  // bottom left, bottom right. Two pairs of texture coordinates follow, one for each stage.
  ScreenVertex2 q[4] = {
      {-0.5f, -0.5f, 0, 1, vc, 0, 0, 0, 0, 0},
      {15.5f, -0.5f, 0, 1, vc, 0, 1, 0, 1, 0},
      {-0.5f, 15.5f, 0, 1, vc, 0, 0, 1, 0, 1},
      {15.5f, 15.5f, 0, 1, vc, 0, 1, 1, 1, 1},
  };
  gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, q, sizeof(ScreenVertex2));
  gpu::SetTexture(1, nullptr);
  const uint32_t got = End();
  Rgba expected = PerChannel(Unpack(vc), Unpack(t0c), [](float v, float a) { return v * a; });
  Rgba rest = PerChannel(Unpack(vc), Unpack(t1c), [](float v, float b) { return (1 - v) * b; });
  expected = PerChannel(expected, rest, [](float x, float y) { return x + y; });
  EXPECT_TRUE(NearColour(got, Pack(expected), 1, true));
}

// The first alpha counts in full, the other three are scaled by the vertex alpha, and the sum
// stops at 1. In steps of 255 that is 48 + 0.627 * (80 + 112 + 32), about 189. The vertex alpha
// then multiplies the sum once more, giving about 118, and blend 0 squares this to an alpha of
// about 55.
TEST_F(ShaderPixels, GlyphOutlineSumsFourAlphas) {
  const uint32_t alphas[4] = {0x30000000, 0x50000000, 0x70000000, 0x20000000};
  const uint32_t vc = 0xA0FF8040;
  DisplayTexture* t[4];
  for (int i = 0; i < 4; ++i) t[i] = Solid(alphas[i] | 0x00FFFFFF);
  Begin(0);
  SetDrawMode(0x358100);
  for (int i = 0; i < 4; ++i) gpu::SetTexture(i, t[i]);
  ScreenVertex4 q[4];
  const float xs[4] = {-0.5f, 15.5f, -0.5f, 15.5f}, ys[4] = {-0.5f, -0.5f, 15.5f, 15.5f};
  for (int k = 0; k < 4; ++k) {
    // Bit 0 of k selects the right edge and bit 1 the bottom one, matching the strip order of xs
    // and ys.
    float u = k & 1 ? 1.0f : 0.0f, v = k & 2 ? 1.0f : 0.0f;
    q[k] = ScreenVertex4{xs[k], ys[k], 0, 1, vc, 0, u, v, u, v, u, v, u, v};
  }
  gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, q, sizeof(ScreenVertex4));
  for (int i = 1; i < 4; ++i) gpu::SetTexture(i, nullptr);
  const uint32_t got = End();
  const Rgba v = Unpack(vc);
  float a = (alphas[0] >> 24) / 255.0f;
  for (int i = 1; i < 4; ++i) a = std::min(1.0f, a + (alphas[i] >> 24) / 255.0f * v.a);
  const float sa = a * v.a;  // then blend 0 over transparent black
  EXPECT_TRUE(NearColour(got, Pack(Rgba{v.r * sa, v.g * sa, v.b * sa, sa * sa}), 1, true));
}

TEST_F(DisplayTest, FilteringAndWrapping) {
  const std::vector<uint32_t> texels = {0xFF000000, 0xFFFFFFFF};
  DisplayTexture* t = CreateSquareTexture(2, 1);
  // Both rows are the same, so the vertical position has no influence on the expected values.
  std::vector<uint32_t> square = {texels[0], texels[1], texels[0], texels[1]};
  UploadPixels(square.data(), t, PixelRect{0, 0, 2, 2}, PixelPoint{0, 0}, 8);
  struct Case {
    uint32_t word;
    int width;
    float maxU;
    std::vector<int> reds;
  } cases[] = {
      {0, 4, 1, {0, 64, 191, 255}},                              // bilinear, clamped at the edges
      {0x03000000, 4, 1, {0, 0, 255, 255}},                      // point
      {0x03000000, 8, 2, {0, 0, 255, 255, 255, 255, 255, 255}},  // clamp beyond 1
      {0x07000000, 8, 2, {0, 0, 255, 255, 0, 0, 255, 255}},      // wrap
  };
  for (const Case& c : cases) {
    gpu::Clear(0xFF808080);
    SetDrawMode(c.word);
    BindTexture(t);
    // Four pixels over two texels sample at 0.25, 0.75, 1.25 and 1.75 texels. Texel centres are at
    // 0.5 and 1.5, so bilinear weights for white are 0, 0.25, 0.75 and 1, which gives 0, 64, 191
    // and 255. With maxU 2 over eight pixels the spacing stays the same and the second half lies
    // outside the texture.
    DrawQuad(0, 0, static_cast<float>(c.width), 1, 0xFFFFFFFF, 0, 0.25f, c.maxU, 0.25f);
    std::vector<uint32_t> row = ReadBack(0, 0, c.width, 1);
    for (int i = 0; i < c.width; ++i) {
      EXPECT_NEAR(Channel(row[i], 16), c.reds[i], 2) << std::hex << c.word << std::dec << " pixel " << i;
    }
  }
  BindTexture(nullptr);
  ReleaseDisplayTexture(t);
}

TEST_F(DisplayTest, BordersCoverTheLetterbox) {
  ShutdownDirect3D();
  g_SettingsFlags = 0x80000000u;
  g_FullscreenMode = 3;
  ASSERT_EQ(InitDirect3D(1), 0);
  const int w = static_cast<int>(g_BackBufferWidth), h = static_cast<int>(g_BackBufferHeight);
  gpu::Clear(0xFFFFFFFF);
  DrawScreenBorders();
  // What to expect depends on the screen. At 1920 x 1080 both are true and the corner and right
  // edge turn black; at 1280 x 720 there is no border and the corner keeps the white of the clear.
  const bool wider = w > 1280, taller = h > 720;
  EXPECT_EQ(ReadPixel(0, 0), (wider || taller) ? 0xFF000000u : 0xFFFFFFFFu);
  EXPECT_EQ(ReadPixel(w / 2, h / 2), 0xFFFFFFFFu);
  if (wider) {
    EXPECT_EQ(ReadPixel(w - 1, h / 2), 0xFF000000u);
  }
  g_SettingsFlags = 0;
}

// One draw of many one-pixel cells, from a few quads up to the most one draw
// may carry, each sent twice in a row: every cell lands, the first and the
// last included, and nothing beyond the last.
TEST_F(DisplayTest, LargeDrawsLandWhole) {
  constexpr int kColumns = 128;
  constexpr uint32_t kColours[2] = {0xFFFF0000u, 0xFF00FF00u};
  for (int cells : {16, 1500, 5461}) {
    std::vector<ScreenVertex> list;
    for (int i = 0; i < cells; ++i) {
      ScreenVertex q[4];
      const float x = static_cast<float>(i % kColumns), y = static_cast<float>(i / kColumns);
      Quad(q, x, y, x + 1, y + 1, 0);
      // The strip corners become two separate triangles that share the diagonal from corner 1 to
      // corner 2. A cell thus takes six vertices, and 5461 cells take 32766.
      for (int k : {0, 1, 2, 1, 3, 2}) list.push_back(q[k]);
    }
    for (uint32_t colour : kColours) {
      // The second pass sends the same number of vertices with another colour, so data left over
      // from the first draw would be noticed.
      for (ScreenVertex& v : list) v.diffuse = colour;
      gpu::Clear(0xFF000000u);
      SetDrawMode(0x13010000);
      BindTexture(nullptr);
      ASSERT_TRUE(gpu::DrawPrimitiveUP(gpu::kTriangleList, static_cast<uint32_t>(cells * 2), list.data(),
                                       sizeof(ScreenVertex)));
      const int last = cells - 1;
      EXPECT_TRUE(NearColour(ReadPixel(0, 0), colour, 1, false)) << cells << " cells";
      EXPECT_TRUE(NearColour(ReadPixel(last % kColumns, last / kColumns), colour, 1, false)) << cells << " cells";
      // This is the first cell past the list: for 5461 cells the last one is (84, 42) and this one
      // (85, 42), which must keep the clear colour.
      EXPECT_TRUE(NearColour(ReadPixel(cells % kColumns, cells / kColumns), 0xFF000000u, 1, false))
          << cells << " cells";
    }
  }
}

}  // namespace
