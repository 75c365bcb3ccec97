/*
 * Draws glyph sprites into the software renderer's frame and checks the pixels left there. The
 * fixture starts graphics in mode 3 with the text system on fake glyphs and stops them in reverse
 * order after each test, because the settings, hooks and frame are globals that outlive a test.
 * The blending and clipping tests build small glyphs by hand and blend them directly; the others
 * get theirs from a window or from CreateTextSprite. The last test does without the fixture, since
 * it has to start and stop modes 1 and 3 in turn to compare their pictures.
 */
#include "text/text_sprites_soft.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/glyph_fonts.h"
#include "core/capacities.h"
#include "graphics/frame_renderer.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/software_blend.h"
#include "graphics/software_renderer.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/text_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"
#include "text/glyph_sprites.h"
#include "text/text_hooks.h"
#include "text/text_windows.h"

namespace {

constexpr int kW = kScreenWidth;

// The text system on the software renderer, glyphs from the fake source.
class SoftwareGlyphs : public ::testing::Test {
 protected:
  void SetUp() override { Start(3); }
  void TearDown() override { Stop(); }

  static void Start(uint32_t mode) {
    // The final 0 keeps a thread count that the environment already has. This comes before
    // InitGraphics so that a GL driver loaded there can see it.
    setenv("LP_NUM_THREADS", "0", 0);
    ReleaseSystemData();
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
    g_PConfigFlags = kPConfigPlainGlyphs | 0x40;
    fakeglyphs::Install();
    // A failed ASSERT returns from Start only, leaving the text system unstarted; gtest then skips
    // the test body but still runs TearDown.
    ASSERT_EQ(InitGraphics(0, "test", mode), 1);
    RegisterTextHooks();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  static void Stop() {
    ShutdownTextSystem();
    ShutdownGraphics();
    fakeglyphs::Uninstall();
    g_RenderHooks = {};
    g_PConfigFlags = 0;
    g_RenderBackend = 0;
  }
  static uint32_t At(int x, int y) { return g_SoftwareFrame->pixels[static_cast<size_t>(y) * kW + x]; }
  static void Fill(uint32_t argb) {
    for (size_t i = 0; i < static_cast<size_t>(kW) * kScreenHeight; ++i) g_SoftwareFrame->pixels[i] = argb;
  }
  // A glyph of side 4 with the given coverage, its colour and top-left alpha.
  static TextSpriteSoft Glyph4(const uint8_t (&coverage)[16], uint32_t colour, uint32_t alpha, int x, int y) {
    // Static because the sprite holds only a pointer to it. Glyphs made here share this buffer, so
    // a second call replaces the coverage of the first.
    static uint8_t bitmap[64];
    std::copy(std::begin(coverage), std::end(coverage), bitmap);
    TextSpriteSoft g{};
    g.visible = 1;
    g.textColours[0] = colour;
    g.side = 4;
    g.size = 4;
    // The top byte is the top-left alpha, so 128 becomes 0x80000000. The other bytes stay 0, and a
    // blend that mixed them in would come out too faint.
    g.cornerAlphas = alpha << 24;
    g.bitmap = bitmap;
    // Must follow the side: the clip box and x2 that the clipping test reads depend on both
    // position and side.
    SetTextSpriteSoftPosition(&g, x, y);
    return g;
  }
};

TEST_F(SoftwareGlyphs, BlendUsesCoverageTimesTheTopLeftAlpha) {
  const uint8_t coverage[16] = {0, 64, 128, 255, 255, 255, 255, 255, 0, 0, 0, 0, 10, 20, 30, 40};
  for (uint32_t alpha : {255u, 128u}) {
    Fill(0xFF204060u);
    const TextSpriteSoft g = Glyph4(coverage, 0xFFC08040u, alpha, 10, 20);
    BlendTextSpriteSoft(&g);
    for (int i = 0; i < 16; ++i) {
      // The division truncates: coverage 64 at alpha 128 gives 8192 / 255 = 32.
      const uint32_t a = coverage[i] * alpha / 255;
      const uint32_t got = At(10 + i % 4, 20 + i / 4);
      // A pixel without alpha keeps even its top byte; the formula below would expect 0 there
      // instead of 0xFF.
      if (a == 0) {
        EXPECT_EQ(got, 0xFF204060u) << i;
        continue;
      }
      const auto& m = g_SoftMultiplyTable;
      // Glyph colour weighted by a plus background weighted by 255 - a, channel by channel. The
      // top byte becomes a itself, not the background's 0xFF.
      const uint32_t want = (a << 24) | (static_cast<uint32_t>(m[a][0xC0] + m[255 - a][0x20]) << 16) |
                            (static_cast<uint32_t>(m[a][0x80] + m[255 - a][0x40]) << 8) |
                            static_cast<uint32_t>(m[a][0x40] + m[255 - a][0x60]);
      EXPECT_EQ(got, want) << "pixel " << i << " alpha " << alpha;
    }
  }
}

TEST_F(SoftwareGlyphs, GlyphsAreClippedToTheFrame) {
  const uint8_t full[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  struct Case {
    int x, y;
    int clip[4];
    int litX, litY;  // a frame pixel the glyph covers, or -1
  };
  // The clip is left, top, right, bottom inside the glyph. At -2, -2 the first two columns and
  // rows fall outside, so glyph pixel 2, 2 lands on frame pixel 0, 0.
  const Case cases[] = {{-2, -2, {2, 2, 4, 4}, 0, 0},
                        {1278, 718, {0, 0, 2, 2}, 1279, 719},
                        {2000, 0, {0, 0, 0, 0}, -1, -1},
                        {5, 5, {0, 0, 4, 4}, 8, 8}};
  for (const Case& c : cases) {
    Fill(0xFF000000u);
    TextSpriteSoft g = Glyph4(full, 0xFFFFFFFFu, 255, c.x, c.y);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g.clip[k], c.clip[k]) << c.x << "," << c.y;
    BlendTextSpriteSoft(&g);
    int lit = 0;
    for (size_t i = 0; i < static_cast<size_t>(kW) * kScreenHeight; ++i)
      lit += g_SoftwareFrame->pixels[i] != 0xFF000000u;
    // The number of changed pixels must equal the clip's area, 4, 4, 0 and 16, so nothing spills
    // into a neighbouring row.
    EXPECT_EQ(lit, (c.clip[2] - c.clip[0]) * (c.clip[3] - c.clip[1])) << c.x << "," << c.y;
    if (c.litX >= 0) {
      // Full white comes out as 0xFE: the table gives 255 * 255 >> 8 = 254.
      EXPECT_EQ(At(c.litX, c.litY), 0xFFFEFEFEu) << c.x << "," << c.y;
    }
    MoveTextSpriteSoft(&g, 1, 0);
    // x2 is the unclipped right edge: x + 4, plus the move of 1.
    EXPECT_EQ(g.x2, c.x + 5);
  }
}

// The second argument of DrawTextSpritesSoft picks the frame: 0 is the old one, which leaves out
// new glyphs, and 1 the current one, which leaves out deleted glyphs.
TEST_F(SoftwareGlyphs, TheSelectorSkipsNewOrDeletedGlyphs) {
  ASSERT_EQ(CreateTextWindow(texttest::StandardDesc(1), 0), 1);
  ASSERT_NE(FindTextWindow(1), nullptr);
  PrintTextWindowString(FindTextWindow(1), "A", 1);
  TextSprite* sprite = FindTextWindow(1)->glyphs[0];
  ASSERT_NE(sprite, nullptr);
  ASSERT_TRUE(IsTextSpriteSoft(sprite));
  const TextSpriteSoft* g = reinterpret_cast<const TextSpriteSoft*>(sprite);
  EXPECT_EQ(g->side, 32);  // the smallest power of two of at least 24
  int32_t x = 0, y = 0;
  GetTextSpritePosition(sprite, &x, &y);
  EXPECT_EQ(g->x2 - g->x1, 32);
  const int px = x + 3, py = y + 10;  // inside the fake glyph's block
  Fill(0);
  DrawTextSpritesSoft(0, 0);  // new since the last collection: not in the old frame
  EXPECT_EQ(At(px, py), 0u);
  DrawTextSpritesSoft(0, 1);
  EXPECT_EQ(At(px, py), 0xFFFEFEFEu);
  Fill(0);
  DrawTextSpritesSoft(1, 1);  // another layer value
  EXPECT_EQ(At(px, py), 0u);
  SetTextSpriteAlpha(sprite, 0, 0, 0, 0);
  DrawTextSpritesSoft(0, 1);
  EXPECT_EQ(At(px, py), 0u);
  SetTextSpriteAlpha(sprite, 255, 255, 255, 255);
  // The collection also clears the new mark of surviving glyphs; without it the old-frame draw
  // below would skip this one.
  FreeDeletedTextSprites();
  EXPECT_EQ(g->state & kTextSpriteNew, 0u);
  // This only marks the sprite, which stays readable until the next collection.
  DestroyTextSprite(sprite);
  DrawTextSpritesSoft(0, 1);
  EXPECT_EQ(At(px, py), 0u);
  DrawTextSpritesSoft(0, 0);  // the old frame still has it
  EXPECT_EQ(At(px, py), 0xFFFEFEFEu);
  // The window must let go of its pointer before the collection frees the sprite.
  FindTextWindow(1)->glyphs[0] = nullptr;
  FreeDeletedTextSprites();
  EXPECT_FALSE(IsTextSpriteSoft(sprite));
}

// A glyph without a context (a choice's text) is drawn in the game's default
// font at the size the game chose for it.
TEST_F(SoftwareGlyphs, AGlyphWithoutAContextTakesTheDefaultFontAsSet) {
  ASSERT_EQ(SetDefaultGlyphFont(1, 40), 1);
  const uint32_t c[4] = {0xFFFFFFFFu};
  TextSprite* sprite = CreateTextSprite('A', c, c, nullptr, 0, 0, 0);
  ASSERT_NE(sprite, nullptr);
  ASSERT_TRUE(IsTextSpriteSoft(sprite));
  const TextSpriteSoft* g = reinterpret_cast<const TextSpriteSoft*>(sprite);
  EXPECT_EQ(g->size, 40);
  EXPECT_EQ(g->side, 64);
  EXPECT_EQ(g_DefaultGlyphFont.size, 40);
  DestroyTextSprite(sprite);
  // No window owns this sprite, so the test destroys and collects it itself.
  FreeDeletedTextSprites();
}

// The same white text on both back-ends, the device's glyphs without their
// outline: the pictures agree but for the software table's >> 8.
TEST(SoftwareGlyphsBothBackEnds, PrintedTextMatches) {
  auto draw = [](uint32_t mode) {
    std::vector<uint32_t> frame;
    setenv("LP_NUM_THREADS", "0", 0);
    ReleaseSystemData();
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
    g_PConfigFlags = kPConfigPlainGlyphs | 0x40;
    fakeglyphs::Install();
    RegisterTextHooks();
    if (InitGraphics(0, "test", mode) != 1 || InitTextSystem() != 1) {
      ADD_FAILURE() << "mode " << mode;
      return frame;
    }
    const int32_t id = CreateTextWindow(texttest::StandardDesc(1), 0);
    PrintTextWindowString(FindTextWindow(id), "Ab\xD5\xC5", 1);
    RedrawScreen(0);  // the glyphs are new in this frame's old copy only
    RedrawScreen(0);
    if (mode == 1) {
      frame = gltest::ReadBack(0, 0, kW, kScreenHeight);
    } else {
      frame.assign(g_SoftwareFrame->pixels, g_SoftwareFrame->pixels + static_cast<size_t>(kW) * kScreenHeight);
    }
    ShutdownTextSystem();
    ShutdownGraphics();
    fakeglyphs::Uninstall();
    g_RenderHooks = {};
    g_RenderBackend = 0;
    return frame;
  };
  const std::vector<uint32_t> device = draw(1);
  const std::vector<uint32_t> software = draw(3);
  g_PConfigFlags = 0;
  ASSERT_EQ(device.size(), software.size());
  int lit = 0, worst = 0;
  for (size_t i = 0; i < device.size(); ++i) {
    // Only the three colour bytes are compared, as the software blend stores the glyph's alpha in
    // the top one.
    for (int c = 0; c < 24; c += 8) {
      const int d = std::abs(static_cast<int>((device[i] >> c) & 0xFF) - static_cast<int>((software[i] >> c) & 0xFF));
      worst = std::max(worst, d);
    }
    // Counting bright pixels keeps two blank pictures from passing as equal.
    if ((software[i] & 0xFF) > 200) ++lit;
  }
  EXPECT_GT(lit, 300);  // four glyphs' blocks
  EXPECT_LE(worst, 2);
}

}  // namespace
