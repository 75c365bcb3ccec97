#include "platform/drawn_message_box.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

using platform::BoxButton;

const std::vector<BoxButton> kOkCancel = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};

// Pixels darker than the face colour: ink of text or frames.
int InkIn(const std::vector<uint32_t>& pixels, int width, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((pixels[static_cast<size_t>(y * width + x)] & 0xFF) < 0x80) ++ink;
  return ink;
}

TEST(DrawnMessageBox, ChineseTextGetsInk) {
  // "要结束游戏吗？"
  std::u32string text = platform::MultibyteToUtf32("\xD2\xAA\xBD\xE1\xCA\xF8\xD3\xCE\xCF\xB7\xC2\xF0\xA3\xBF");
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::PaintMessageBox(text, kOkCancel, 0, &pixels, &w, &h)) << "no CJK font";
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
  EXPECT_GE(w, 260);
  // Seven full-width characters leave plenty of ink on the text line.
  EXPECT_GT(InkIn(pixels, w, 0, 0, w, 48), 7 * 20);
}

TEST(DrawnMessageBox, LongTextWrapsIntoMoreLines) {
  std::vector<uint32_t> pixels;
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  ASSERT_TRUE(platform::PaintMessageBox(U"short", kOkCancel, 0, &pixels, &w1, &h1));
  ASSERT_TRUE(platform::PaintMessageBox(std::u32string(400, U'm'), kOkCancel, 0, &pixels, &w2, &h2));
  EXPECT_LE(w2, 560 + 2 * 24);  // the width stays bounded
  EXPECT_GT(h2, h1 + 3 * 16);
  ASSERT_TRUE(platform::PaintMessageBox(U"a\r\nb\r\nc", kOkCancel, 0, &pixels, &w2, &h2));
  EXPECT_GT(h2, h1);  // line breaks count, carriage returns do not draw
}

TEST(DrawnMessageBox, KeysAnswerTheBox) {
  ASSERT_TRUE(platform::InitWindowSystem());
  struct Case {
    SDL_Keycode key;
    int answer;
  };
  const Case cases[] = {{SDLK_RETURN, IDOK}, {SDLK_ESCAPE, IDCANCEL}};
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = c.key;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Through the engine's own entry, as the game shows its boxes.
    EXPECT_EQ(platform::MessageBox(0, "\xD2\xAA", "KESTO", MB_OKCANCEL), c.answer);
  }
  platform::ShutdownWindowSystem();
}

}  // namespace
