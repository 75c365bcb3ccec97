// Full screen as the X server shows it. Under a desktop with no window
// manager (the test display) nobody carries SDL's full-screen request out:
// the window must still come to cover the desktop, the picture must be
// shown whole, letterboxed in the window it really has, and the pointer
// must land where the picture shows the spot. What a window shows is read back from
// the server, so this program runs on a server of its own: another
// program's window mapped over the one read would hide it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/main_window.h"
#include "core/capacities.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "platform/clock.h"
#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_textures.h"
#include "platform/message_box.h"
#include "platform/pixel_present.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "platform/window_sdl.h"
#include "support/script_harness.h"
#include "system_data/settings.h"

// Last: the X headers define short macros (None, Bool, Status).
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace gpu = platform::gpu;

LRESULT Quiet(platform::WindowHandle, uint32_t, WPARAM, LPARAM) { return 0; }

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

struct XWindow {
  Display* display = nullptr;
  ::Window window = 0;
};

XWindow XOf(platform::WindowHandle w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  XWindow x;
  if (SDL_GetWindowWMInfo(platform::GetSdlWindow(w), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
  }
  return x;
}

// Fills the back buffer red with a blue block at its top-left corner and a
// green one at its bottom-right corner, and presents it, the window raised
// above any this program made before it.
void PresentMarks(const XWindow& x, int width, int height) {
  gpu::Surface* back = gpu::GetBackBuffer();
  ASSERT_TRUE(gpu::ColorFill(back, nullptr, kRed));
  const gpu::GpuRect topLeft{0, 0, 96, 96}, bottomRight{width - 96, height - 96, width, height};
  ASSERT_TRUE(gpu::ColorFill(back, &topLeft, kBlue));
  ASSERT_TRUE(gpu::ColorFill(back, &bottomRight, kGreen));
  XRaiseWindow(x.display, x.window);
  XSync(x.display, False);
  ASSERT_EQ(gpu::Present(), gpu::kOk);
  XSync(x.display, False);
}

// The window's size as the server has it.
bool ServerSize(const XWindow& x, int* width, int* height) {
  ::Window root = 0;
  int px = 0, py = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (XGetGeometry(x.display, x.window, &root, &px, &py, &w, &h, &border, &depth) == 0) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// The window's place on the screen as the server has it.
bool ServerPlace(const XWindow& x, int* left, int* top, int* width, int* height) {
  ::Window child = 0;
  if (!ServerSize(x, width, height)) return false;
  return XTranslateCoordinates(x.display, x.window, DefaultRootWindow(x.display), 0, 0, left, top, &child) != 0;
}

// Lets the server and SDL settle after a change of the window.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();
    SDL_Delay(5);
  }
}

// Opaque 0xAARRGGBB of one pixel of what the window shows.
uint32_t ShownPixel(const XWindow& x, XImage* image, int px, int py) {
  const unsigned long p = XGetPixel(image, px, py);
  Visual* visual = DefaultVisual(x.display, DefaultScreen(x.display));
  auto channel = [&](unsigned long mask) {
    unsigned long v = p & mask;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      v >>= 1;
    }
    return static_cast<uint32_t>(v & 0xFF);
  };
  return 0xFF000000u | channel(visual->red_mask) << 16 | channel(visual->green_mask) << 8 | channel(visual->blue_mask);
}

class FullScreenPresent : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitWindowSystem());
    window_ = platform::CreateMainWindow("full screen", 0, 0, 1280, 720, false, &Quiet);
    ASSERT_NE(window_, 0u);
    platform::ShowWindow(window_, true);
    Settle();
    gpu::SetMainWindow(window_);
    ASSERT_NE(gpu::OpenContext(nullptr), nullptr);
    ASSERT_NE(gpu::CreateDevice(1280, 720), nullptr);
    x_ = XOf(window_);
    ASSERT_NE(x_.display, nullptr) << "the test display is an X server";
  }
  void TearDown() override {
    if (window_ != 0) platform::SetWindowFullscreen(window_, false, 1280, 720);
    gpu::CloseContext();
    gpu::SetMainWindow(0);
    if (window_ != 0) platform::DestroyWindow(window_);
    platform::ShutdownWindowSystem();
  }

  // A red picture with a blue block at its top-left corner and a green one
  // at its bottom-right corner, presented.
  void PresentMarkedPicture(int width, int height) {
    ASSERT_TRUE(gpu::ResetDevice(width, height));
    PresentMarks(x_, width, height);
  }

  platform::WindowHandle window_ = 0;
  XWindow x_;
};

// Back buffers of the window's size and of the desktop's (a full-screen mode).
TEST_P(FullScreenPresent, ThePictureStaysWholeAndLetterboxedInTheWindowItReallyHas) {
  const int bufferWidth = GetParam(), bufferHeight = bufferWidth * 9 / 16;
  platform::SetWindowFullscreen(window_, true, 1280, 720);
  Settle();
  ASSERT_TRUE(platform::IsWindowFullscreen(window_));
  int shownWidth = 0, shownHeight = 0;
  ASSERT_TRUE(ServerSize(x_, &shownWidth, &shownHeight));
  PresentMarkedPicture(bufferWidth, bufferHeight);

  const platform::Letterbox box = platform::ComputeLetterbox(shownWidth, shownHeight, bufferWidth, bufferHeight);
  ASSERT_GT(box.width, 0);
  XImage* image = XGetImage(x_.display, x_.window, 0, 0, static_cast<unsigned>(shownWidth),
                            static_cast<unsigned>(shownHeight), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  const int right = box.x + box.width - 1, bottom = box.y + box.height - 1;
  struct Spot {
    int x, y;
    uint32_t colour;
  };
  const Spot spots[] = {
      {box.x + 2, box.y + 2, kBlue},    // the picture's top-left corner
      {right - 2, bottom - 2, kGreen},  // its bottom-right corner: nothing cut off
      {box.x + box.width / 2, box.y + box.height / 2, kRed},
  };
  for (const Spot& s : spots) {
    EXPECT_EQ(ShownPixel(x_, image, s.x, s.y), s.colour)
        << "at " << s.x << "," << s.y << " of a " << shownWidth << "x" << shownHeight << " window, buffer "
        << bufferWidth << "x" << bufferHeight;
  }
  // Bars, where the window's shape leaves any, stay black.
  if (box.y > 0) {
    EXPECT_EQ(ShownPixel(x_, image, box.x + box.width / 2, 0), kBlack);
  }
  if (box.x > 0) {
    EXPECT_EQ(ShownPixel(x_, image, 0, box.y + box.height / 2), kBlack);
  }
  XDestroyImage(image);

  // The pointer put on a back-buffer pixel lands where the picture shows it.
  platform::WarpPointer(window_, bufferWidth - 48, bufferHeight - 48);
  XSync(x_.display, False);
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  ASSERT_TRUE(XQueryPointer(x_.display, x_.window, &root, &child, &rootX, &rootY, &winX, &winY, &mask));
  EXPECT_NEAR(winX, box.x + static_cast<int64_t>(bufferWidth - 48) * box.width / bufferWidth, 1);
  EXPECT_NEAR(winY, box.y + static_cast<int64_t>(bufferHeight - 48) * box.height / bufferHeight, 1);
}

INSTANTIATE_TEST_SUITE_P(BackBuffers, FullScreenPresent, ::testing::Values(1280, 1920));

// A window the server resized in one direction only before its first
// picture (full screen fitted by hand on a desktop as wide or as tall as the
// game): the picture is shown whole in the window's new shape, not cut to
// the size the drawing context was made at.
TEST_F(FullScreenPresent, AWindowResizedOneWayBeforeItsFirstPictureShowsItWhole) {
  const struct { int width, height; } shapes[] = {{1920, 720}, {1280, 1024}};
  for (const auto& shape : shapes) {
    XResizeWindow(x_.display, x_.window, static_cast<unsigned>(shape.width), static_cast<unsigned>(shape.height));
    XSync(x_.display, False);
    Settle();
    int shownWidth = 0, shownHeight = 0;
    ASSERT_TRUE(ServerSize(x_, &shownWidth, &shownHeight));
    ASSERT_EQ(shownWidth, shape.width);
    ASSERT_EQ(shownHeight, shape.height);
    PresentMarkedPicture(1280, 720);
    const platform::Letterbox box = platform::ComputeLetterbox(shownWidth, shownHeight, 1280, 720);
    XImage* image = XGetImage(x_.display, x_.window, 0, 0, static_cast<unsigned>(shownWidth),
                              static_cast<unsigned>(shownHeight), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ShownPixel(x_, image, box.x + 2, box.y + 2), kBlue) << shownWidth << "x" << shownHeight;
    EXPECT_EQ(ShownPixel(x_, image, box.x + box.width - 3, box.y + box.height - 3), kGreen)
        << shownWidth << "x" << shownHeight;
    XDestroyImage(image);
    // The next shape from a context made at the game's size again.
    gpu::CloseContext();
    XResizeWindow(x_.display, x_.window, 1280, 720);
    XSync(x_.display, False);
    Settle();
    ASSERT_NE(gpu::OpenContext(nullptr), nullptr);
    ASSERT_NE(gpu::CreateDevice(1280, 720), nullptr);
  }
}

// A still picture, shown, and then the window resized by the server with
// nothing drawn since: the next present shows the picture whole in the new
// shape, in a window on the desktop as in a full screen (whose new size
// SDL may not report).
TEST_F(FullScreenPresent, AStillPictureIsShownAgainWholeAfterTheWindowIsResized) {
  for (const bool fullscreen : {false, true}) {
    SCOPED_TRACE(fullscreen ? "full screen" : "window");
    if (fullscreen) {
      platform::SetWindowFullscreen(window_, true, 1280, 720);
      Settle();
    }
    PresentMarkedPicture(1280, 720);
    // Nothing new: the window is left as it is.
    const uint64_t presents = gpu::GetFrameStats().presents;
    ASSERT_EQ(gpu::Present(), gpu::kOk);
    EXPECT_EQ(gpu::GetFrameStats().presents, presents);

    XResizeWindow(x_.display, x_.window, 1600, 720);
    XSync(x_.display, False);
    Settle();
    int shownWidth = 0, shownHeight = 0;
    ASSERT_TRUE(ServerSize(x_, &shownWidth, &shownHeight));
    ASSERT_EQ(shownWidth, 1600);
    XRaiseWindow(x_.display, x_.window);
    XSync(x_.display, False);
    ASSERT_EQ(gpu::Present(), gpu::kOk);
    XSync(x_.display, False);
    const platform::Letterbox box = platform::ComputeLetterbox(shownWidth, shownHeight, 1280, 720);
    XImage* image = XGetImage(x_.display, x_.window, 0, 0, static_cast<unsigned>(shownWidth),
                              static_cast<unsigned>(shownHeight), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ShownPixel(x_, image, box.x + 2, box.y + 2), kBlue);
    EXPECT_EQ(ShownPixel(x_, image, box.x + box.width - 3, box.y + box.height - 3), kGreen);
    EXPECT_EQ(ShownPixel(x_, image, box.x / 2, shownHeight / 2), kBlack);
    XDestroyImage(image);
    platform::SetWindowFullscreen(window_, false, 1280, 720);
    XResizeWindow(x_.display, x_.window, 1280, 720);
    XSync(x_.display, False);
    Settle();
  }
}

// A texture of opaque pictures (a movie's), copied whole onto the back
// buffer: the window shows what the back buffer holds, through later
// changes of either.
class OpaqueCopyPresent : public FullScreenPresent {
 protected:
  uint32_t Shown(int px, int py) {
    XImage* image = XGetImage(x_.display, x_.window, 0, 0, 1280, 720, AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (!image) return 0;
    const uint32_t colour = ShownPixel(x_, image, px, py);
    XDestroyImage(image);
    return colour;
  }
  void Present() {
    XRaiseWindow(x_.display, x_.window);
    XSync(x_.display, False);
    ASSERT_EQ(gpu::Present(), gpu::kOk);
    XSync(x_.display, False);
  }
};

TEST_F(OpaqueCopyPresent, TheWindowShowsWhatTheBackBufferHolds) {
  ASSERT_TRUE(gpu::ResetDevice(1280, 720));
  std::vector<uint32_t> picture(1280 * 720, kRed);
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) {
      picture[static_cast<size_t>(y) * 1280 + x] = kBlue;
      picture[static_cast<size_t>(719 - y) * 1280 + 1279 - x] = kGreen;
    }
  }
  const std::vector<uint32_t> white(1280 * 720, 0xFFFFFFFFu);
  gpu::Texture* t = gpu::CreateTexture(1280, 720, false);
  ASSERT_NE(t, nullptr);
  gpu::MarkOpaque(t);
  ASSERT_TRUE(gpu::WriteTexture(t, 0, 0, picture.data(), 1280 * 4, 1280, 720));
  gpu::Surface* back = gpu::GetBackBuffer();
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), nullptr, back, nullptr));
  Present();
  EXPECT_EQ(Shown(2, 2), kBlue) << "the picture's top-left corner";
  EXPECT_EQ(Shown(1277, 717), kGreen);
  EXPECT_EQ(Shown(640, 360), kRed);

  // A block filled over the copy is shown with it.
  const gpu::GpuRect block{600, 300, 700, 400};
  ASSERT_TRUE(gpu::ColorFill(back, &block, kBlack));
  Present();
  EXPECT_EQ(Shown(650, 350), kBlack);
  EXPECT_EQ(Shown(2, 2), kBlue);

  // The texture's next upload, before it is copied, is not shown yet.
  ASSERT_TRUE(gpu::WriteTexture(t, 0, 0, picture.data(), 1280 * 4, 1280, 720));
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), nullptr, back, nullptr));
  ASSERT_TRUE(gpu::WriteTexture(t, 0, 0, white.data(), 1280 * 4, 1280, 720));
  Present();
  EXPECT_EQ(Shown(640, 360), kRed);
  EXPECT_EQ(Shown(650, 350), kRed);

  // A part of the texture copied is not the whole back buffer.
  const gpu::GpuRect half{0, 0, 640, 720};
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), &half, back, &half));
  Present();
  EXPECT_EQ(Shown(320, 360), 0xFFFFFFFFu);
  EXPECT_EQ(Shown(960, 360), kRed);
  gpu::ReleaseTexture(t);
}

// A movie's next picture shown as the whole window goes to the window band
// by band and into its texture only when something reads it: the window
// shows every row the right way up, and the texture and the back buffer
// hold the picture whenever they are read.
class RowsOnWindow : public OpaqueCopyPresent {
 protected:
  // Rows of 16 in turn red, green, blue, with a white last band, each row's
  // first pixel black: the picture `shade` makes darker as a whole.
  static std::vector<uint32_t> Picture(uint32_t shade) {
    std::vector<uint32_t> p(1280 * 720);
    const uint32_t colours[3] = {kRed, kGreen, kBlue};
    for (int y = 0; y < 720; ++y) {
      const uint32_t c = y >= 704 ? 0xFFFFFFFFu : colours[(y / 16) % 3];
      for (int x = 0; x < 1280; ++x) p[static_cast<size_t>(y) * 1280 + x] = x == 0 ? kBlack : (c & ~shade);
    }
    return p;
  }
  static void Fill(void* context, gpu::TextureRowSink sink, void* sinkContext) {
    auto* self = static_cast<RowsOnWindow*>(context);
    ++self->fills_;
    for (int top = 0; top < 720; top += 16) {
      sink(sinkContext, reinterpret_cast<const uint8_t*>(self->picture_.data() + top * 1280), 1280 * 4, top, 16);
    }
  }
  // The picture's bands offered to the window; how many it took.
  int Offer(gpu::Texture* t) {
    int taken = 0;
    for (int top = 0; top < 720; top += 16) {
      const auto* band = reinterpret_cast<const uint8_t*>(picture_.data() + top * 1280);
      if (gpu::ShowRowsOnWindow(t, band, 1280 * 4, top, 16, &Fill, this)) {
        ++taken;
      } else {
        EXPECT_TRUE(gpu::WriteTexture(t, 0, top, band, 1280 * 4, 1280, 16));
      }
    }
    return taken;
  }
  // Rows at each band's edges and the last, on the window and as the back buffer holds them.
  void ExpectShown(const char* what) {
    std::vector<uint32_t> back(1280 * 720);
    if (readBack_) {
      gpu::Surface* cpu = gpu::CreateOffscreenSurface(1280, 720, false);
      ASSERT_NE(cpu, nullptr);
      ASSERT_TRUE(gpu::GetRenderTargetData(gpu::GetBackBuffer(), cpu));
      int pitch = 0;
      const uint32_t* pixels = gpu::LockSurface(cpu, &pitch);
      ASSERT_NE(pixels, nullptr);
      for (int y = 0; y < 720; ++y)
        std::memcpy(&back[static_cast<size_t>(y) * 1280], pixels + y * (pitch / 4), 1280 * 4);
      gpu::ReleaseSurface(cpu);
    }
    XImage* image = XGetImage(x_.display, x_.window, 0, 0, 1280, 720, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int y : {0, 15, 16, 31, 32, 47, 48, 703, 704, 719}) {
      for (int x : {0, 1, 640, 1279}) {
        const uint32_t want = picture_[static_cast<size_t>(y) * 1280 + x];
        EXPECT_EQ(ShownPixel(x_, image, x, y), want) << what << ": window row " << y << ", column " << x;
        if (readBack_) {
          EXPECT_EQ(back[static_cast<size_t>(y) * 1280 + x] | 0xFF000000u, want) << what << ": back row " << y;
        }
      }
    }
    XDestroyImage(image);
  }
  std::vector<uint32_t> picture_;
  int fills_ = 0;
  bool readBack_ = false;
};

TEST_F(RowsOnWindow, APictureShownWholeGoesToTheWindowRowForRow) {
  ASSERT_TRUE(gpu::ResetDevice(1280, 720));
  gpu::Texture* t = gpu::CreateTexture(1280, 720, false);
  ASSERT_NE(t, nullptr);
  gpu::MarkOpaque(t);
  gpu::Surface* back = gpu::GetBackBuffer();
  // The window has not shown the texture yet: the first picture is written into it.
  picture_ = Picture(0);
  EXPECT_EQ(Offer(t), 0);
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), nullptr, back, nullptr));
  Present();
  ExpectShown("first picture");

  // Shown whole: the next ones go to the window alone, presented as they are.
  for (uint32_t shade : {0x00808080u, 0x00404040u}) {
    picture_ = Picture(shade);
    EXPECT_EQ(Offer(t), 45);
    ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), nullptr, back, nullptr));
    Present();
    EXPECT_EQ(fills_, 0);
    ExpectShown("a later picture");
  }
  // Read back, the back buffer holds the picture: the texture is filled once for it.
  readBack_ = true;
  ExpectShown("read back");
  EXPECT_EQ(fills_, 1);

  // Something drawn over the picture before the present is shown over it.
  picture_ = Picture(0x00101010u);
  EXPECT_EQ(Offer(t), 45);
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), nullptr, back, nullptr));
  const gpu::GpuRect block{600, 300, 700, 400};
  ASSERT_TRUE(gpu::ColorFill(back, &block, kBlack));
  Present();
  EXPECT_EQ(fills_, 2);
  ExpectShown("under a block");
  EXPECT_EQ(Shown(650, 350), kBlack);

  // The window showed the back buffer's own picture: the next one is written into the texture.
  picture_ = Picture(0x00202020u);
  EXPECT_EQ(Offer(t), 0);
  ASSERT_TRUE(gpu::StretchRect(gpu::GetSurfaceLevel(t), nullptr, back, nullptr));
  Present();
  ExpectShown("after the block");
  EXPECT_EQ(fills_, 2);
  gpu::ReleaseTexture(t);
}

// A picture of another shape than the last one shown: the window's bars are
// black, not what the last picture left there.
TEST_F(OpaqueCopyPresent, APictureOfANewShapeLeavesBlackBars) {
  struct Shape {
    int width, height, barX, barY;
  };
  const Shape shapes[] = {
      {1280, 600, 640, 10},  // as wide as the window: bars above and below
      {1000, 720, 10, 360},  // as tall: bars left and right
      {1280, 719, 640, 0},   // one row short: a bar one pixel high
  };
  for (const Shape& s : shapes) {
    ASSERT_TRUE(gpu::ResetDevice(1280, 720));
    // Both of the window's buffers red.
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(gpu::ColorFill(gpu::GetBackBuffer(), nullptr, kRed));
      Present();
    }
    ASSERT_TRUE(gpu::ResetDevice(s.width, s.height));
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(gpu::ColorFill(gpu::GetBackBuffer(), nullptr, kGreen));
      Present();
      EXPECT_EQ(Shown(s.barX, s.barY), kBlack) << s.width << "x" << s.height << ", present " << i;
      EXPECT_EQ(Shown(640, 360), kGreen);
    }
  }
}

// The software back-end's frame, shown through the window's own surface.
TEST(FullScreenPixelPresent, TheFrameStaysWholeInTheWindowItReallyHas) {
  ASSERT_TRUE(platform::InitWindowSystem());
  const platform::WindowHandle w = platform::CreateMainWindow("full screen", 0, 0, 1280, 720, false, &Quiet);
  ASSERT_NE(w, 0u);
  platform::ShowWindow(w, true);
  platform::SetWindowFullscreen(w, true, 1280, 720);
  Settle();
  const XWindow x = XOf(w);
  ASSERT_NE(x.display, nullptr);
  int shownWidth = 0, shownHeight = 0;
  ASSERT_TRUE(ServerSize(x, &shownWidth, &shownHeight));
  constexpr int kW = 320, kH = 180;
  std::vector<uint32_t> frame(kW * kH, kRed);
  for (int y = kH - 8; y < kH; ++y) {
    for (int i = kW - 8; i < kW; ++i) frame[static_cast<size_t>(y * kW + i)] = kGreen;
  }
  XRaiseWindow(x.display, x.window);
  XSync(x.display, False);
  ASSERT_TRUE(platform::PresentPixelFrame(w, frame.data(), kW, kH));
  XSync(x.display, False);
  const platform::Letterbox box = platform::ComputeLetterbox(shownWidth, shownHeight, kW, kH);
  XImage* image = XGetImage(x.display, x.window, 0, 0, static_cast<unsigned>(shownWidth),
                            static_cast<unsigned>(shownHeight), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ShownPixel(x, image, box.x + box.width - 3, box.y + box.height - 3), kGreen);
  EXPECT_EQ(ShownPixel(x, image, box.x + box.width / 2, box.y + box.height / 2), kRed);
  XDestroyImage(image);
  platform::SetWindowFullscreen(w, false, 1280, 720);
  platform::DestroyWindow(w);
  platform::ShutdownWindowSystem();
}

// Full screen on a desktop with no window manager (the test display): the
// window really covers the desktop, so a desktop-sized picture is shown at
// its own size, pixel for pixel, not shrunk into the old window.
TEST(FullScreenWindow, ARequestNoWindowManagerCarriesOutStillCoversTheDesktop) {
  ASSERT_TRUE(platform::InitWindowSystem());
  for (bool atStart : {false, true}) {
    // A window going full screen, or one made full screen and then shown.
    const platform::WindowHandle w = platform::CreateMainWindow("full screen", 200, 150, 1280, 720, atStart, &Quiet);
    ASSERT_NE(w, 0u);
    platform::ShowWindow(w, true);
    Settle();
    const XWindow x = XOf(w);
    ASSERT_NE(x.display, nullptr);
    const platform::WindowRect desktop = platform::GetDesktopRect(w);
    const int dw = desktop.right - desktop.left, dh = desktop.bottom - desktop.top;
    ASSERT_GT(dw, 1280) << "the test display is larger than the game";
    EXPECT_TRUE(platform::SetWindowFullscreen(w, true, 1280, 720)) << atStart;
    Settle();
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_TRUE(ServerPlace(x, &left, &top, &width, &height));
    EXPECT_EQ(left, desktop.left) << atStart;
    EXPECT_EQ(top, desktop.top) << atStart;
    EXPECT_EQ(width, dw) << atStart;
    EXPECT_EQ(height, dh) << atStart;

    gpu::SetMainWindow(w);
    ASSERT_NE(gpu::OpenContext(nullptr), nullptr);
    ASSERT_TRUE(gpu::CreateDevice(dw, dh));
    PresentMarks(x, dw, dh);
    if (::testing::Test::HasFatalFailure()) return;
    XImage* image = XGetImage(x.display, DefaultRootWindow(x.display), 0, 0, static_cast<unsigned>(dw),
                              static_cast<unsigned>(dh), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    struct Spot {
      int x, y;
      uint32_t colour;
    };
    // The blocks' edges where the picture puts them: shown at its own size.
    const Spot spots[] = {{0, 0, kBlue},           {95, 95, kBlue},          {96, 96, kRed},
                          {dw / 2, dh / 2, kRed},  {dw - 97, dh - 97, kRed}, {dw - 96, dh - 96, kGreen},
                          {dw - 1, dh - 1, kGreen}};
    for (const Spot& spot : spots) {
      EXPECT_EQ(ShownPixel(x, image, spot.x, spot.y), spot.colour)
          << "at " << spot.x << "," << spot.y << (atStart ? ", full screen from the start" : "");
    }
    XDestroyImage(image);
    gpu::CloseContext();
    gpu::SetMainWindow(0);

    // Back to a window of the game's size.
    EXPECT_TRUE(platform::SetWindowFullscreen(w, false, 1280, 720));
    Settle();
    ASSERT_TRUE(ServerSize(x, &width, &height));
    EXPECT_EQ(width, 1280) << atStart;
    EXPECT_EQ(height, 720) << atStart;
    platform::DestroyWindow(w);
  }
  platform::ShutdownWindowSystem();
}

// The game in full screen, by Alt+Enter and from a start with the setting
// saved: the whole desktop shows the whole picture, scaled 1.5 times.
class FullScreenGame : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    platform::ResetPlatformState();
    platform::UseManualClock(true, 0);
    platform::UseRecordingMessageBoxes(true);
    ASSERT_TRUE(harness_.Install(testing_support::ScenarioAssembler().ClickWait(testing_support::Imm(0)).End()));
    mode_ = g_FullscreenMode;
    g_FullscreenMode = 2;
  }
  void TearDown() override {
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    SetFullScreenSetting(false);
    g_FullscreenMode = mode_;
    platform::ShutdownWindowSystem();
    platform::ResetPlatformState();
  }
  void Start() {
    window_ = platform::CreateMainWindow("KESTO", 200, 150, kScreenWidth, kScreenHeight, IsFullScreenSetting(),
                                         &MainWindowProc);
    ASSERT_NE(window_, 0u);
    platform::ShowWindow(window_, true);
    Settle();
  }
  // A scene of the game's size: red, a blue block at its top-left corner and
  // a green one at its bottom-right corner, drawn and presented.
  void ShowMarkedScene() {
    std::vector<uint32_t> scene(static_cast<size_t>(kScreenWidth * kScreenHeight), kRed);
    for (int y = 0; y < 64; ++y) {
      for (int i = 0; i < 64; ++i) {
        scene[static_cast<size_t>(y * kScreenWidth + i)] = kBlue;
        scene[static_cast<size_t>((kScreenHeight - 1 - y) * kScreenWidth + kScreenWidth - 1 - i)] = kGreen;
      }
    }
    ASSERT_NE(CreatePixelObject(scene.data(), kScreenWidth, kScreenHeight, 5, 7), 0u);
    GraphicObject* layer = FindObjectById(7);
    ASSERT_NE(layer, nullptr);
    SetObjectPosition(layer, 0, 0, 0);
    const XWindow x = XOf(window_);
    XRaiseWindow(x.display, x.window);
    XSync(x.display, False);
    RedrawScreen(0);
    PresentScreen(window_);
    XSync(x.display, False);
  }
  void ExpectTheDesktopShowsTheWholePicture(const char* how) {
    const XWindow x = XOf(window_);
    ASSERT_NE(x.display, nullptr);
    const platform::WindowRect desktop = platform::GetDesktopRect(window_);
    const int dw = desktop.right - desktop.left, dh = desktop.bottom - desktop.top;
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_TRUE(ServerPlace(x, &left, &top, &width, &height));
    EXPECT_EQ(width, dw) << how;
    EXPECT_EQ(height, dh) << how;
    ShowMarkedScene();
    XImage* image = XGetImage(x.display, DefaultRootWindow(x.display), 0, 0, static_cast<unsigned>(dw),
                              static_cast<unsigned>(dh), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // 1280x720 scaled to fill 1920x1080: the 64-pixel blocks are 96 wide.
    const float scale = static_cast<float>(dw) / kScreenWidth;
    const int block = static_cast<int>(64 * scale);
    struct Spot {
      int x, y;
      uint32_t colour;
    };
    const Spot spots[] = {
        {2, 2, kBlue},           {block - 3, block - 3, kBlue},          {block + 3, block + 3, kRed},
        {dw / 2, dh / 2, kRed},  {dw - block - 3, dh - block - 3, kRed}, {dw - block + 3, dh - block + 3, kGreen},
        {dw - 3, dh - 3, kGreen}};
    for (const Spot& s : spots) {
      const uint32_t seen = ShownPixel(x, image, s.x, s.y);
      EXPECT_EQ(seen, s.colour) << how << " at " << s.x << "," << s.y;
    }
    XDestroyImage(image);
  }
  testing_support::ScriptHarness harness_;
  platform::WindowHandle window_ = 0;
  int32_t mode_ = 0;
};

TEST_F(FullScreenGame, AltEnterFillsTheDesktop) {
  Start();
  MainWindowProc(window_, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
  Settle();
  ASSERT_TRUE(IsFullScreenSetting());
  ExpectTheDesktopShowsTheWholePicture("after Alt+Enter");
  // And back: a window of the game's size again.
  MainWindowProc(window_, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
  Settle();
  ASSERT_FALSE(IsFullScreenSetting());
  int width = 0, height = 0;
  ASSERT_TRUE(ServerSize(XOf(window_), &width, &height));
  EXPECT_EQ(width, kScreenWidth);
  EXPECT_EQ(height, kScreenHeight);
}

TEST_F(FullScreenGame, AStartWithTheSettingSavedFillsTheDesktop) {
  SetFullScreenSetting(true);
  Start();
  ASSERT_TRUE(IsFullScreenSetting());
  ExpectTheDesktopShowsTheWholePicture("from the start");
}

// A desktop that grants no full screen (a window manager that answers no
// request: this test holds the manager's place on the root and does
// nothing): Alt+Enter leaves the game a window of its own size with the
// setting cleared, and the window shows the whole picture unscaled.
TEST_F(FullScreenGame, ADesktopThatRefusesFullScreenKeepsTheGameInAWindow) {
  Start();
  // Closed on every way out: a later case's windows would never be mapped.
  struct Manager {
    Display* display = XOpenDisplay(nullptr);
    ~Manager() {
      if (display) XCloseDisplay(display);
    }
  } manager;
  ASSERT_NE(manager.display, nullptr);
  XSelectInput(manager.display, DefaultRootWindow(manager.display), SubstructureRedirectMask);
  XSync(manager.display, False);
  MainWindowProc(window_, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
  Settle();
  EXPECT_FALSE(IsFullScreenSetting());
  EXPECT_EQ(gpu::BackBufferWidth(), kScreenWidth);
  const XWindow x = XOf(window_);
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(ServerPlace(x, &left, &top, &width, &height));
  EXPECT_EQ(width, kScreenWidth);
  EXPECT_EQ(height, kScreenHeight);
  ShowMarkedScene();
  XImage* image = XGetImage(x.display, x.window, 0, 0, static_cast<unsigned>(kScreenWidth),
                            static_cast<unsigned>(kScreenHeight), AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ShownPixel(x, image, 2, 2), kBlue);
  EXPECT_EQ(ShownPixel(x, image, 63, 63), kBlue);
  EXPECT_EQ(ShownPixel(x, image, 64, 64), kRed);
  EXPECT_EQ(ShownPixel(x, image, kScreenWidth - 65, kScreenHeight - 65), kRed);
  EXPECT_EQ(ShownPixel(x, image, kScreenWidth - 64, kScreenHeight - 64), kGreen);
  EXPECT_EQ(ShownPixel(x, image, kScreenWidth - 1, kScreenHeight - 1), kGreen);
  XDestroyImage(image);
}

}  // namespace
