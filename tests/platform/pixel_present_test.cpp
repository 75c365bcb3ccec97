#include "platform/pixel_present.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/window.h"
#include "platform/window_sdl.h"

namespace {

LRESULT Quiet(platform::WindowHandle, uint32_t, WPARAM, LPARAM) { return 0; }

uint32_t SurfacePixel(SDL_Surface* s, int x, int y) {
  uint32_t p = 0;
  SDL_LockSurface(s);
  const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
  std::memcpy(&p, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  SDL_UnlockSurface(s);
  uint8_t r = 0, g = 0, b = 0;
  SDL_GetRGB(p, s->format, &r, &g, &b);
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// A CPU frame reaches the window's own surface, letterboxed like the GL
// presenter when the window is not the frame's size.
TEST(PixelPresent, TheFrameFillsTheWindowLetterboxed) {
  ASSERT_TRUE(platform::InitWindowSystem());
  const platform::WindowHandle w = platform::CreateMainWindow("present", 0, 0, 160, 120, false, &Quiet);
  ASSERT_NE(w, 0u);
  std::vector<uint32_t> frame(64 * 36, 0xFFFF0000u);
  for (int x = 0; x < 64; ++x) frame[x] = 0xFF00FF00u;  // a green first row
  ASSERT_TRUE(platform::PresentPixelFrame(w, frame.data(), 64, 36));
  SDL_Surface* s = SDL_GetWindowSurface(platform::GetSdlWindow(w));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, 160);
  // 160 x 90 of picture, 15 rows of black above and below.
  EXPECT_EQ(SurfacePixel(s, 80, 5), 0u);
  EXPECT_EQ(SurfacePixel(s, 80, 15), 0x00FF00u);
  EXPECT_EQ(SurfacePixel(s, 80, 60), 0xFF0000u);
  EXPECT_EQ(SurfacePixel(s, 80, 114), 0u);
  EXPECT_FALSE(platform::PresentPixelFrame(0, frame.data(), 64, 36));
  EXPECT_FALSE(platform::PresentPixelFrame(w, nullptr, 64, 36));
  // A frame of no width or height is refused, and the last one stays shown.
  EXPECT_FALSE(platform::PresentPixelFrame(w, frame.data(), 0, 36));
  EXPECT_FALSE(platform::PresentPixelFrame(w, frame.data(), 64, 0));
  EXPECT_EQ(SurfacePixel(s, 80, 60), 0xFF0000u);
  platform::DestroyWindow(w);
  platform::ShutdownWindowSystem();
}

TEST(PixelPresent, DesktopModeIsKnown) {
  ASSERT_TRUE(platform::InitWindowSystem());
  uint32_t width = 0, height = 0, bpp = 0, hz = 0;
  ASSERT_TRUE(platform::GetDesktopDisplayMode(0, &width, &height, &bpp, &hz));
  EXPECT_GT(width, 0u);
  EXPECT_GT(height, 0u);
  EXPECT_GT(bpp, 0u);
  platform::ShutdownWindowSystem();
}

}  // namespace
