/*
 * Drives the real window layer under a test display and checks what comes out at the window
 * procedure. TestProc writes each message it gets into g_seen, and the tests clear that list,
 * cause something, pump, and then search it. Messages get in through posts from other threads,
 * through a second X connection acting as another client, and through a second request for the
 * instance lock. The letterbox and pointer tests instead compare computed boxes and points, or
 * cursor pixels read back from the server. Tests that make a window end with ShutdownWindowSystem,
 * since the queue, the window system and g_seen are shared by the whole process.
 */
#include "platform/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/single_instance.h"
#include "platform/window_sdl.h"

// Last: the X headers define short macros (None, Bool, Status).
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

// One call of TestProc. lParam is not kept: only message 0x601 uses it here, as a pointer to text,
// and that is stored as a string.
struct Seen {
  uint32_t msg;
  WPARAM wParam;
  std::string text;
};
std::vector<Seen> g_seen;
// Used as a flag despite its type: TestProc asks only whether it is nonzero, and destroys
// whichever window is being created.
platform::WindowHandle g_destroyOnCreate = 0;

// The text is copied during the call, so g_seen stays valid after the message is gone. Destroying
// the window posts quit code 3, which PumpMessages later hands back through its code argument.
LRESULT TestProc(platform::WindowHandle window, uint32_t msg, WPARAM w, LPARAM l) {
  std::string text;
  if (msg == 0x601 && l != 0) text = reinterpret_cast<const char*>(l);
  g_seen.push_back(Seen{msg, w, text});
  if (msg == WM_CREATE && g_destroyOnCreate) platform::DestroyWindow(window);
  if (msg == WM_DESTROY) platform::PostQuitMessage(3);
  return 0;
}

// Shows the window and reads what the window system says of it.
void ShowOnX(platform::WindowHandle w, SDL_SysWMinfo* info) {
  // SDL_GetWindowWMInfo checks the version in the struct, so it must be filled in before the call.
  // The ASSERT only leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  platform::ShowWindow(w, true);
  SDL_VERSION(&info->version);
  ASSERT_EQ(SDL_GetWindowWMInfo(platform::GetSdlWindow(w), info), SDL_TRUE);
}

// Searches everything since g_seen was last cleared, so a test that cares about one step must
// clear the list just before it.
bool SawMessage(uint32_t msg) {
  for (const Seen& s : g_seen) {
    if (s.msg == msg) return true;
  }
  return false;
}

TEST(Window, LetterboxAndMouseMapping) {
  struct Case {
    // In order: window size, drawable size, back buffer size, the point in window coordinates, and
    // the back buffer point expected for it.
    int32_t ww, wh, dw, dh, bw, bh, x, y, outX, outY;
  };
  // The picture takes the smaller of the two scales. For 1920x1200 and a 1280x720 buffer that is
  // 1.5 (not 1.67), so it is 1080 high with bars of 60, and y 0 becomes (0 - 60) / 1.5 = -40. For
  // 2560x1080 the side bars are 320 and x 0 gives -213.3, which must round down to -214 and not
  // towards zero.
  const Case cases[] = {
      {1280, 720, 1280, 720, 1280, 720, 100, 200, 100, 200},    // windowed: unchanged
      {1280, 720, 2560, 1440, 1280, 720, 100, 200, 100, 200},   // HiDPI drawable
      {1920, 1080, 1920, 1080, 1280, 720, 960, 540, 640, 360},  // scaled up
      {1920, 1200, 1920, 1200, 1280, 720, 0, 60, 0, 0},         // bars above and below
      {1920, 1200, 1920, 1200, 1280, 720, 0, 0, 0, -40},        // in the bar: keeps its sign
      {1600, 1200, 1600, 1200, 800, 600, 1599, 1199, 799, 599},
      {2560, 1080, 2560, 1080, 1280, 720, 320, 0, 0, 0},  // bars left and right
      {2560, 1080, 2560, 1080, 1280, 720, 2239, 1079, 1279, 719},
      {2560, 1080, 2560, 1080, 1280, 720, 0, 0, -214, 0},  // left of the picture: rounds away from it
      {640, 360, 0, 0, 1280, 720, 100, 50, 200, 100},      // no drawable size: the window's
      {0, 720, 1280, 720, 1280, 720, 100, 50, 100, 50},    // no window size: as it came
      {1280, 0, 1280, 720, 1280, 720, 100, 50, 100, 50},
      {1280, 720, 1280, 720, 0, 720, 100, 50, 100, 50},  // no back buffer: as it came
  };
  for (const Case& c : cases) {
    int32_t x = 0, y = 0;
    platform::MapToBackBuffer(c.x, c.y, c.ww, c.wh, c.dw, c.dh, c.bw, c.bh, &x, &y);
    EXPECT_EQ(x, c.outX) << c.ww << "x" << c.wh << " at " << c.x << "," << c.y;
    EXPECT_EQ(y, c.outY) << c.ww << "x" << c.wh << " at " << c.x << "," << c.y;
  }
  platform::Letterbox box = platform::ComputeLetterbox(1920, 1200, 1280, 720);
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 60);
  EXPECT_EQ(box.width, 1920);
  EXPECT_EQ(box.height, 1080);
  struct BoxCase {
    int32_t dw, dh, bw, bh, x, y, width, height;
  };
  // A drawable one pixel too wide or too high keeps scale 1, and half of the single spare pixel
  // rounds down to an offset of 0. A zero in any size gives an empty box at the origin.
  const BoxCase boxes[] = {
      {2560, 1080, 1280, 720, 320, 0, 1920, 1080},
      {1280, 720, 1280, 720, 0, 0, 1280, 720},
      {1281, 720, 1280, 720, 0, 0, 1280, 720},
      {1280, 721, 1280, 720, 0, 0, 1280, 720},
      {0, 720, 1280, 720, 0, 0, 0, 0},
      {1280, 0, 1280, 720, 0, 0, 0, 0},
      {1280, 720, 0, 720, 0, 0, 0, 0},
      {1280, 720, 1280, 0, 0, 0, 0, 0},
  };
  for (const BoxCase& c : boxes) {
    const platform::Letterbox b = platform::ComputeLetterbox(c.dw, c.dh, c.bw, c.bh);
    EXPECT_EQ(b.x, c.x) << c.dw << "x" << c.dh;
    EXPECT_EQ(b.y, c.y) << c.dw << "x" << c.dh;
    EXPECT_EQ(b.width, c.width) << c.dw << "x" << c.dh;
    EXPECT_EQ(b.height, c.height) << c.dw << "x" << c.dh;
  }
}

TEST(Window, PostedMessagesReachTheWindowAndDieWithIt) {
  g_seen.clear();
  platform::ResetMessageQueue();
  platform::WindowHandle w = platform::CreateMainWindow("KESTO", 10, 10, 1280, 720, false, &TestProc);
  ASSERT_NE(w, 0u) << "no window under the test display";
  EXPECT_TRUE(SawMessage(WM_CREATE));

  // The string belongs to the posting thread and is destroyed before the pump below, so finding
  // all 400 characters shows that the queue holds its own copy.
  std::thread poster([w] {
    std::string name(400, 'n');  // longer than any fixed buffer of the original
    platform::PostWindowMessage(w, 0x601, 5, 0, name.c_str());
  });
  // Joining first guarantees that the message is queued, so one pump must deliver it.
  poster.join();
  // Starts at a value other than the 3 that TestProc posts, so the check for 3 further down cannot
  // pass on a code that was never written.
  int32_t code = -1;
  EXPECT_EQ(platform::PumpMessages(&code), 1);
  bool found = false;
  for (const Seen& s : g_seen) {
    if (s.msg == 0x601) {
      found = true;
      EXPECT_EQ(s.wParam, 5u);
      EXPECT_EQ(s.text, std::string(400, 'n'));
    }
  }
  EXPECT_TRUE(found);

  // Posted while the window still exists and left unpumped, so that the destroy finds it in the
  // queue. The list is cleared after the destroy, leaving only what the last pump delivers.
  platform::PostWindowMessage(w, 0x505, 1, 0);
  platform::DestroyWindow(w);
  EXPECT_FALSE(platform::IsWindow(w));
  g_seen.clear();
  // PumpMessages returns 1 while the program should go on and 0 once it meets the quit.
  EXPECT_EQ(platform::PumpMessages(&code), 0);
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(SawMessage(0x505));  // dropped: its window is gone
  platform::ShutdownWindowSystem();
}

// The wait sleeps its whole time when nothing comes, and wakes for a message
// posted from another thread, a window event and a second start's request.
TEST(Window, WaitForMessagesSleepsUntilSomethingArrives) {
  using Clock = std::chrono::steady_clock;
  // Runs the given call and returns its length in whole milliseconds, rounded down, on a clock
  // that does not jump when the system time is set.
  auto waitedMs = [](auto&& during) {
    const Clock::time_point t0 = Clock::now();
    during();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  };
  g_seen.clear();
  platform::ResetMessageQueue();
  // The waits are measured against real time, so the manual clock must be off.
  platform::UseManualClock(false);
  // The process id keeps test runs going on side by side from holding each other's lock.
  const std::string lock = "kesto-test-wait-" + std::to_string(getpid());
  ASSERT_EQ(platform::AcquireInstanceLock(lock.c_str()), platform::kInstanceLockHeld);
  platform::WindowHandle w = platform::CreateMainWindow("KESTO", 10, 10, 1280, 720, false, &TestProc);
  ASSERT_NE(w, 0u) << "no window under the test display";
  int32_t code = 0;
  // The new window's own events end waits early until they stop coming;
  // then a wait runs its whole time.
  bool quiet = false;
  // Each round pumps what has come, then tries a wait of 60 ms; 55 or more counts as a full one,
  // which leaves room for rounding. After 50 rounds it gives up and the check below fails.
  for (int i = 0; i < 50 && !quiet; ++i) {
    platform::PumpMessages(&code);
    quiet = waitedMs([] { platform::WaitForMessages(60); }) >= 55;
  }
  EXPECT_TRUE(quiet);

  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform::PostWindowMessage(w, 0x505, 1, 0);
  });
  // The post comes after about 30 ms. A bound of half the timeout tolerates a slow machine yet
  // fails if only the timeout ends the wait. Nothing is pumped before the next wait, so the
  // message is still queued for it.
  EXPECT_LT(waitedMs([] { platform::WaitForMessages(5000); }), 2500);
  poster.join();
  // A message already waiting returns at once.
  EXPECT_LT(waitedMs([] { platform::WaitForMessages(5000); }), 1000);
  platform::PumpMessages(&code);
  EXPECT_TRUE(SawMessage(0x505));

  // A later start asks the holder to raise its window.
  std::thread starter([&lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(platform::AcquireInstanceLock(lock.c_str()), platform::kInstanceRaisedOther);
  });
  EXPECT_LT(waitedMs([] { platform::WaitForMessages(5000); }), 2500);
  starter.join();
  g_seen.clear();
  // An unrelated event may have ended the wait above, so the request gets up to 100 further short
  // rounds to arrive.
  for (int i = 0; i < 100 && !SawMessage(platform::kMsgRaiseWindow); ++i) {
    platform::PumpMessages(&code);
    platform::WaitForMessages(20);
  }
  EXPECT_TRUE(SawMessage(platform::kMsgRaiseWindow));

  // The pump after the destroy takes up the quit that TestProc posts on WM_DESTROY.
  platform::DestroyWindow(w);
  platform::PumpMessages(&code);
  platform::ReleaseInstanceLock();
  platform::ShutdownWindowSystem();
}

// Passes that find nothing on the display may leave SDL's reading of it
// out; pointer moves made by another client while a frame sleeps, after any
// number of quiet passes, and a later start still reach the window by the
// next pass.
TEST(Window, InputBetweenQuietPassesIsDeliveredByTheNextPass) {
  g_seen.clear();
  platform::ResetMessageQueue();
  platform::UseManualClock(false);
  const std::string lock = "kesto-test-quiet-" + std::to_string(getpid());
  ASSERT_EQ(platform::AcquireInstanceLock(lock.c_str()), platform::kInstanceLockHeld);
  platform::WindowHandle w = platform::CreateMainWindow("KESTO", 0, 0, 640, 480, false, &TestProc);
  ASSERT_NE(w, 0u) << "no window under the test display";
  SDL_SysWMinfo info;
  ASSERT_NO_FATAL_FAILURE(ShowOnX(w, &info));
  // The x11 member of the info union, used below for the window id, is only meaningful when SDL
  // runs on X11.
  if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "not on X";
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  int32_t code = 0;
  // A frame's pass: the messages, then the sleep to the next frame.
  auto pass = [&] {
    platform::PumpMessages(&code);
    platform::SleepMs(16);
  };
  auto moves = [] {
    int n = 0;
    for (const Seen& s : g_seen) n += s.msg == WM_MOUSEMOVE;
    return n;
  };
  // The new window's own events first, until passes stay quiet.
  for (int i = 0, quiet = 0; i < 200 && quiet < 12; ++i) {
    // Any message at all resets the count, so twelve passes in a row must bring nothing.
    const size_t before = g_seen.size();
    pass();
    quiet = g_seen.size() == before ? quiet + 1 : 0;
  }
  // Each round shifts the target by 37, because a warp to where the pointer already stands makes
  // no motion event. Eight rounds end at 396, still inside the 640 wide window.
  int x = 100;
  for (int quietPasses : {1, 2, 3, 4, 5, 6, 7, 11}) {
    for (int i = 0; i < quietPasses; ++i) pass();
    const int before = moves();
    x += 37;
    std::thread mover([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // With no source window the warp is unconditional, and the target is relative to the
      // destination window. XSync waits until the server has handled it, so the move is done
      // before the thread ends.
      XWarpPointer(other, 0, info.info.x11.window, 0, 0, 0, 0, x, 120);
      XSync(other, False);
    });
    platform::SleepMs(40);
    // The join also keeps the second connection to one thread at a time.
    mover.join();
    platform::PumpMessages(&code);
    EXPECT_GT(moves(), before) << "after " << quietPasses << " quiet passes";
  }
  // Keys and buttons come the same way: each sent while a frame sleeps, after
  // quiet passes, is a message of the next pass.
  auto sendInput = [&](int type, unsigned int detail) {
    // XEvent is a union: the fields set through xany are the common head of the key and button
    // events filled in below.
    XEvent ev{};
    ev.xany.type = type;
    ev.xany.display = other;
    ev.xany.window = info.info.x11.window;
    if (type == KeyPress || type == KeyRelease) {
      ev.xkey.root = DefaultRootWindow(other);
      ev.xkey.x = x;
      ev.xkey.y = 120;
      ev.xkey.same_screen = True;
      ev.xkey.keycode = detail;
      ev.xkey.time = CurrentTime;
    } else {
      ev.xbutton.root = DefaultRootWindow(other);
      ev.xbutton.x = 200;
      ev.xbutton.y = 150;
      ev.xbutton.same_screen = True;
      ev.xbutton.button = detail;
      ev.xbutton.time = CurrentTime;
      // X reports the buttons held just before an event, so a release carries its own button's
      // mask.
      if (type == ButtonRelease) ev.xbutton.state = detail == Button1 ? Button1Mask : Button3Mask;
    }
    // XSendEvent delivers to clients that selected this kind of event on the window, so the mask
    // has to match the type.
    const long mask = type == KeyPress      ? KeyPressMask
                      : type == KeyRelease  ? KeyReleaseMask
                      : type == ButtonPress ? ButtonPressMask
                                            : ButtonReleaseMask;
    XSendEvent(other, info.info.x11.window, True, mask, &ev);
    XSync(other, False);
  };
  // Keycodes depend on the server's keyboard map, so the one for Return is looked up; 0 means that
  // no key has it.
  const unsigned int enter = XKeysymToKeycode(other, XK_Return);
  ASSERT_NE(enter, 0u);
  struct InputCase {
    int quietPasses;
    int type;
    unsigned int detail;
    uint32_t msg;
  };
  // Every press is followed by its release, so no key or button is left down for the next case.
  const InputCase inputs[] = {
      {3, KeyPress, enter, WM_KEYDOWN},          {5, KeyRelease, enter, WM_KEYUP},
      {2, ButtonPress, Button1, WM_LBUTTONDOWN}, {7, ButtonRelease, Button1, WM_LBUTTONUP},
      {4, ButtonPress, Button3, WM_RBUTTONDOWN}, {11, ButtonRelease, Button3, WM_RBUTTONUP},
  };
  for (const InputCase& c : inputs) {
    for (int i = 0; i < c.quietPasses; ++i) pass();
    g_seen.clear();
    std::thread sender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      sendInput(c.type, c.detail);
    });
    platform::SleepMs(40);
    sender.join();
    platform::PumpMessages(&code);
    // Points into g_seen, so nothing may be pumped or cleared while it is in use.
    const Seen* got = nullptr;
    for (const Seen& s : g_seen) {
      if (s.msg == c.msg) got = &s;
    }
    if (got == nullptr) {
      ADD_FAILURE() << "no message " << c.msg << " after " << c.quietPasses << " quiet passes";
      continue;
    }
    if (c.msg == WM_KEYDOWN || c.msg == WM_KEYUP) {
      EXPECT_EQ(got->wParam, VK_RETURN);
    }
  }
  XCloseDisplay(other);
  // The 0 covers a request that arrives right after a pass which did deliver something.
  for (int quietPasses : {4, 0, 2}) {
    for (int i = 0; i < quietPasses; ++i) pass();
    g_seen.clear();
    std::thread starter([&lock] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(platform::AcquireInstanceLock(lock.c_str()), platform::kInstanceRaisedOther);
    });
    platform::SleepMs(40);
    starter.join();
    platform::PumpMessages(&code);
    EXPECT_TRUE(SawMessage(platform::kMsgRaiseWindow)) << "after " << quietPasses << " quiet passes";
  }
  platform::DestroyWindow(w);
  platform::PumpMessages(&code);
  platform::ReleaseInstanceLock();
  platform::ShutdownWindowSystem();
}

TEST(Window, WindowDestroyedDuringCreationIsNoWindow) {
  g_seen.clear();
  platform::ResetMessageQueue();
  // Any nonzero value will do. It is reset straight after the call, or the windows of later tests
  // would be destroyed at birth too.
  g_destroyOnCreate = 1;
  platform::WindowHandle w = platform::CreateMainWindow("KESTO", 0, 0, 1280, 720, false, &TestProc);
  g_destroyOnCreate = 0;
  EXPECT_EQ(w, 0u);
  EXPECT_TRUE(SawMessage(WM_DESTROY));
  platform::ShutdownWindowSystem();
}

TEST(Window, CursorCountShowsWhileNotNegative) {
  // ShowCursor returns the count after its change, so base is the count before the test. From 0
  // the calls give 1, 0, -1 and 0, which leaves the count as it was found.
  int32_t base = platform::ShowCursor(true) - 1;
  EXPECT_EQ(platform::ShowCursor(false), base);
  EXPECT_EQ(platform::ShowCursor(false), base - 1);
  EXPECT_EQ(platform::ShowCursor(true), base);
}

// The engine's own pointer as the server shows it over the window: a light
// arrow, its tip the hot spot, closed all round by a dark outline.
TEST(Window, TheOwnPointerIsALightArrowWithAClosedDarkOutline) {
  platform::WindowHandle w = platform::CreateMainWindow("KESTO", 0, 0, 320, 240, false, &TestProc);
  ASSERT_NE(w, 0u) << "no window under the test display";
  SDL_SysWMinfo info;
  ASSERT_NO_FATAL_FAILURE(ShowOnX(w, &info));
  if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "not on X";
  Display* x = info.info.x11.display;
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(x, &eventBase, &errorBase)) GTEST_SKIP() << "no XFIXES";
  // The server hands out the cursor it is showing at that moment, so the window must be on top and
  // the pointer inside it before the image is read.
  XRaiseWindow(x, info.info.x11.window);
  XWarpPointer(x, 0, info.info.x11.window, 0, 0, 0, 0, 160, 120);
  XSync(x, False);
  ASSERT_TRUE(platform::SetPointerShape(1));
  XSync(x, False);
  XFixesCursorImage* image = XFixesGetCursorImage(x);
  ASSERT_NE(image, nullptr);
  const int width = image->width, height = image->height;
  // Pixels outside the image read as transparent, so an arrow pixel at the image's rim counts as
  // edge. The cast keeps the low 32 bits, which hold ARGB, since XFixes stores each pixel in an
  // unsigned long.
  auto at = [&](int px, int py) -> uint32_t {
    if (px < 0 || py < 0 || px >= width || py >= height) return 0;
    return static_cast<uint32_t>(image->pixels[py * width + px]);
  };
  auto opaque = [&](int px, int py) { return (at(px, py) >> 24) == 0xFF; };
  auto dark = [&](uint32_t c) { return ((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80; };
  EXPECT_EQ(width, 12);
  EXPECT_EQ(height, 19);
  EXPECT_EQ(image->xhot, 0);
  EXPECT_EQ(image->yhot, 0);
  EXPECT_TRUE(opaque(0, 0)) << "the tip is where the pointer points";
  int inside = 0, light = 0;
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      if (!opaque(px, py)) continue;
      // Only the four direct neighbours count, not the diagonal ones. The tip at 0,0 has nothing
      // to its left, so it is border and must be dark.
      const bool border = !opaque(px - 1, py) || !opaque(px + 1, py) || !opaque(px, py - 1) || !opaque(px, py + 1);
      if (border) {
        EXPECT_TRUE(dark(at(px, py))) << "a light pixel on the arrow's edge at " << px << "," << py;
      } else {
        ++inside;
        light += !dark(at(px, py));
      }
    }
  }
  // Without a minimum, an arrow with no inside would pass the next check as 0 >= 0. That check
  // asks for nine tenths in whole numbers: 50 inside pixels need at least 45 light ones.
  EXPECT_GT(inside, 40);
  EXPECT_GE(light * 10, inside * 9) << "the arrow's inside is light but for the head's lower edge";
  // The pixels are part of the same allocation, so at, opaque and the image fields must not be
  // used after this.
  XFree(image);
  ASSERT_TRUE(platform::SetPointerShape(0));
  platform::DestroyWindow(w);
  int32_t code = 0;
  platform::PumpMessages(&code);
  platform::ShutdownWindowSystem();
}

}  // namespace
