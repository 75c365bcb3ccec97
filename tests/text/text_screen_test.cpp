// A message window printed on the real device and read back from the
// screen: glyph pixels where the layout puts them and nothing elsewhere.
#include <gtest/gtest.h>

#include <vector>

#include "support/fake_glyph_source.h"
#include "support/renderer_fixture.h"
#include "support/result_digests.h"
#include "support/text_fixture.h"
#include "system_data/settings.h"
#include "text/glyph_sprites.h"
#include "text/text_hooks.h"
#include "text/text_reveal.h"
#include "text/text_windows.h"

namespace {

class TextOnScreen : public rendertest::Renderer {
 protected:
  void SetUp() override {
    rendertest::Renderer::SetUp();
    if (HasFatalFailure()) return;
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
    fakeglyphs::Install();
    RegisterTextHooks();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  void TearDown() override {
    ShutdownTextSystem();
    fakeglyphs::Uninstall();
    rendertest::Renderer::TearDown();
  }

  static CTextWindow* Window() {
    EXPECT_EQ(CreateTextWindow(texttest::StandardDesc(3), 0), 3);
    return FindTextWindow(3);
  }

  // Covered pixels of the fake glyphs: one pixel in from each cell edge.
  struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
  };
  static bool Inside(const std::vector<Box>& boxes, int x, int y, int grow) {
    for (const Box& b : boxes) {
      if (x >= b.left - grow && x < b.right + grow && y >= b.top - grow && y < b.bottom + grow) return true;
    }
    return false;
  }
  static int Brightness(uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3;
  }
};

TEST_F(TextOnScreen, GlyphsShowWhereTheLayoutPutsThem) {
  CTextWindow* w = Window();
  ASSERT_NE(w, nullptr);
  // 'A' in cell 0, a hanzi in cells 1-2, a second row after the new line.
  ASSERT_EQ(PrintTextWindowString(w, "A\xB0\xA1\\nB", 1), 3);
  RedrawScreen(0);
  const std::vector<Box> boxes = {
      {100 + 1, 50 + 1, 100 + 11, 50 + 23},
      {112 + 1, 50 + 1, 112 + 23, 50 + 23},
      {100 + 1, 80 + 1, 100 + 11, 80 + 23},
  };
  const int x0 = 60, y0 = 20, width = 320, height = 120;
  const std::vector<uint32_t> px = ReadBack(x0, y0, width, height);
  int lit = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = x0 + x, sy = y0 + y;
      const int b = Brightness(px[y * width + x]);
      if (Inside(boxes, sx, sy, -1)) {
        EXPECT_GT(b, 240) << sx << ", " << sy;
        ++lit;
      } else if (!Inside(boxes, sx, sy, 2)) {
        EXPECT_LT(b, 8) << sx << ", " << sy;
      }
    }
  }
  EXPECT_GT(lit, 3 * 150);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/text/screen_digests.txt", "two rows of glyphs"));
}

TEST_F(TextOnScreen, HiddenWindowsAndTransparentGlyphsDrawNothing) {
  CTextWindow* w = Window();
  ASSERT_EQ(PrintTextWindowString(w, "AB", 1), 2);
  SetTextWindowVisible(w, 0);
  RedrawScreen(0);
  for (uint32_t p : ReadBack(90, 40, 60, 40)) ASSERT_LT(Brightness(p), 8);
  SetTextWindowVisible(w, 1);
  SetTextWindowAlpha(w, 0);
  RedrawScreen(0);
  for (uint32_t p : ReadBack(90, 40, 60, 40)) ASSERT_LT(Brightness(p), 8);
  SetTextWindowAlpha(w, 255);
  RedrawScreen(0);
  EXPECT_GT(Brightness(Pixel(106, 62)), 240);
}

TEST_F(TextOnScreen, AGlyphDeletedThisFrameStillShowsInThePreviousFramePicture) {
  CTextWindow* w = Window();
  ASSERT_EQ(PrintTextWindowString(w, "A", 1), 1);
  RedrawScreen(0);  // the collection after the frame makes the glyph old
  TextSprite* old = w->glyphs[0];
  ClearTextWindow(w);
  ASSERT_EQ(PrintTextWindowString(w, "\\nB", 1), 1);
  ASSERT_EQ(old->state & kTextSpriteDeleted, kTextSpriteDeleted);
  // The backup selector draws what existed at the last collection.
  BeginSceneAndClear();
  DrawTextSpritesD3D(0, 0, 1);
  EXPECT_GT(Brightness(Pixel(106, 62)), 240);
  EXPECT_LT(Brightness(Pixel(106, 92)), 8);
  BeginSceneAndClear();
  DrawTextSpritesD3D(0, 1, 1);
  EXPECT_LT(Brightness(Pixel(106, 62)), 8);
  EXPECT_GT(Brightness(Pixel(106, 92)), 240);
}

// Centred rows move the ruby with its base, the first ruby letter too. Two
// hanzi of base start in cells 0 and 2: width 2 x 12 + 24 = 48, so the row
// moves (240 - 48) / 2 = 96 and the letters, of size 12, go from x 118 and
// 166 to 214 and 262, 14 above the row.
TEST_F(TextOnScreen, RubyOfACentredRowShowsAboveItsCentredBase) {
  TextWindowDesc d = texttest::StandardDesc(3);
  d.flags = kTextWindowCentreRows;
  d.rubyOn = 1;
  d.rubySize = 12;
  d.rubyOffset = 14;
  ASSERT_EQ(CreateTextWindow(d, 0), 3);
  CTextWindow* w = FindTextWindow(3);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(PrintTextWindowString(w, "\\{\xB0\xA1\xB0\xA1|ab}", 1), 2);
  RedrawScreen(0);
  for (int x : {214, 262}) EXPECT_GT(Brightness(Pixel(x + 3, 36 + 6)), 240) << x;
  for (int x : {118, 166}) EXPECT_LT(Brightness(Pixel(x + 3, 36 + 6)), 8) << x;
}

TEST_F(TextOnScreen, GlyphsComeBackAfterADeviceReset) {
  CTextWindow* w = Window();
  ASSERT_EQ(PrintTextWindowString(w, "A", 1), 1);
  RedrawScreen(0);
  ReleaseGlyphAtlasTextures();
  ASSERT_TRUE(RestoreGlyphAtlasTextures());
  RedrawScreen(0);
  EXPECT_GT(Brightness(Pixel(106, 62)), 240);
}

}  // namespace
