#include "platform/drawn_message_box.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "support/thread_count.h"

namespace {

using platform::BoxButton;

const std::vector<BoxButton> kOkCancel = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};

// A GL driver mapped into the process. One loaded for a box would stay to the
// exit, where its thread-local storage trips the leak checker.
bool GlDriverLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libGLX") != std::string::npos || line.find("_dri.so") != std::string::npos) return true;
  }
  return false;
}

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
  const int threads = testing_support::ProcessThreadCount();
  const bool glBefore = GlDriverLoaded();  // other tests of the process may draw with GL
  ASSERT_TRUE(platform::InitWindowSystem());
  struct Case {
    std::vector<SDL_Keycode> keys;
    int answer;
  };
  const Case cases[] = {
      {{SDLK_RETURN}, IDOK},
      {{SDLK_ESCAPE}, IDCANCEL},
      {{SDLK_TAB, SDLK_RETURN}, IDCANCEL},
      {{SDLK_KP_ENTER}, IDOK},
      {{SDLK_RIGHT, SDLK_SPACE}, IDCANCEL},
      {{SDLK_TAB, SDLK_LEFT, SDLK_SPACE}, IDOK},
      {{SDLK_LEFT, SDLK_KP_ENTER}, IDCANCEL},
      // Keys the box does not use leave the focus where it was.
      {{SDLK_a, SDLK_RETURN}, IDOK},
      {{SDLK_LSHIFT, SDLK_RETURN}, IDOK},
  };
  for (const Case& c : cases) {
    for (SDL_Keycode key : c.keys) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = key;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Through the engine's own entry, as the game shows its boxes.
    EXPECT_EQ(platform::MessageBox(0, "\xD2\xAA", "KESTO", MB_OKCANCEL), c.answer) << c.keys.front();
  }
  platform::ShutdownWindowSystem();
  // A box draws in software: no GL driver, no thread that could outlive it.
  if (!glBefore) {
    EXPECT_FALSE(GlDriverLoaded());
  }
  EXPECT_TRUE(testing_support::WaitForThreadCount(threads, 10000));
}

}  // namespace
