#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/capacities.h"
#include "platform/clock.h"
#include "platform/display_text.h"
#include "platform/gl_frame_stats.h"
#include "platform/sdl_event_translation.h"
#include "platform/single_instance.h"
#include "platform/window_sdl.h"

namespace platform {
namespace {

struct WindowSlot {
  WindowHandle id = 0;
  SDL_Window* sdl = nullptr;
  WindowProc proc = nullptr;
  bool destroying = false;
};

struct PostedMessage {
  WindowHandle window = 0;
  uint32_t msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool hasText = false;
  std::string text;
};

bool g_VideoUp = false;
std::vector<WindowSlot> g_Windows;
WindowHandle g_LastHandle = 0;
EventTranslationState g_Translation;
int32_t g_CursorCount = 0;
bool g_TextInputOn = false;
int32_t g_BufferWidth = kScreenWidth;
int32_t g_BufferHeight = kScreenHeight;

std::mutex g_QueueLock;
std::deque<PostedMessage> g_Queue;
bool g_QuitPosted = false;
int32_t g_QuitCode = 0;
// Readable while a message or a quit has been posted since the last wait:
// a poll on it wakes for posts from other threads.
int g_PostedFd = -1;

// Each pass looks at the display connection and the instance socket with
// one system call that does not wait. SDL reads the connection only when it
// holds something, when something read from it may sit in a queue, or every
// few passes for the work SDL does on a timer: its reading costs several
// calls that find nothing. A later start is answered when it calls.
constexpr int kDisplayPumpPasses = 6;
int g_PassesToDisplayPump = 0;
uint64_t g_PresentsAtPump = 0;

// Under g_QueueLock.
void SignalPostedLocked() {
  if (g_PostedFd < 0) g_PostedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (g_PostedFd < 0) return;
  const uint64_t one = 1;
  ssize_t ignored = write(g_PostedFd, &one, sizeof one);
  (void)ignored;
}

}  // namespace

void GetShownSize(SDL_Window* w, int* windowWidth, int* windowHeight, int* drawableWidth, int* drawableHeight) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  if (dw <= 0 || dh <= 0) {
    dw = ww;
    dh = wh;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL takes a full-screen window to have the desktop's size at once; with
  // no window manager to carry the request out, the X window keeps its old
  // size, and only the server knows.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0 && ww > 0 && wh > 0 &&
      SDL_GetWindowWMInfo(w, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr) {
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int gw = 0, gh = 0, border = 0, depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &gw, &gh, &border, &depth) != 0 &&
        gw > 0 && gh > 0 && (static_cast<int>(gw) != ww || static_cast<int>(gh) != wh)) {
      dw = static_cast<int>(static_cast<int64_t>(gw) * dw / ww);
      dh = static_cast<int>(static_cast<int64_t>(gh) * dh / wh);
      ww = static_cast<int>(gw);
      wh = static_cast<int>(gh);
    }
  }
#endif
  *windowWidth = ww;
  *windowHeight = wh;
  *drawableWidth = dw;
  *drawableHeight = dh;
}

namespace {

WindowSlot* FindSlot(WindowHandle window) {
  for (WindowSlot& s : g_Windows) {
    if (s.id == window && window != 0) return &s;
  }
  return nullptr;
}

SDL_Window* SdlOf(WindowHandle window) {
  WindowSlot* s = FindSlot(window);
  return s ? s->sdl : nullptr;
}

void MapMouse(SDL_Window* w, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  GetShownSize(w, &ww, &wh, &dw, &dh);
  MapToBackBuffer(x, y, ww, wh, dw, dh, g_BufferWidth, g_BufferHeight, outX, outY);
}

uint64_t g_MessageSerial = 0;

void DispatchSdlEvent(const SDL_Event& e) {
  ++g_MessageSerial;
  if (g_Windows.empty()) return;
  WindowSlot& slot = g_Windows.front();
  // Events of other windows (a message box that has just closed) are not the
  // main window's business.
  const uint32_t mainId = SDL_GetWindowID(slot.sdl);
  if (e.type == SDL_WINDOWEVENT && e.window.windowID != mainId) return;
  if ((e.type == SDL_MOUSEMOTION && e.motion.windowID != mainId) ||
      ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.windowID != mainId) ||
      (e.type == SDL_MOUSEWHEEL && e.wheel.windowID != mainId))
    return;
  int mx = 0, my = 0;
  uint32_t buttons = SDL_GetMouseState(&mx, &my);
  if (e.type == SDL_MOUSEMOTION) {
    mx = e.motion.x;
    my = e.motion.y;
    buttons = e.motion.state;
  } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
    mx = e.button.x;
    my = e.button.y;
  }
  int32_t bx = 0, by = 0;
  MapMouse(slot.sdl, mx, my, &bx, &by);
  TranslatedMessage msgs[4];
  int n = TranslateSdlEvent(e, bx, by, buttons, static_cast<uint16_t>(SDL_GetModState()), &g_Translation, msgs, 4);
  WindowHandle id = slot.id;
  for (int i = 0; i < n; ++i) {
    if (msgs[i].msg == WM_MOUSEACTIVATE) msgs[i].wParam = id;
    SendWindowMessage(id, msgs[i].msg, msgs[i].wParam, msgs[i].lParam);
  }
}

}  // namespace

SDL_Window* GetSdlWindow(WindowHandle window) { return SdlOf(window); }

bool HasVisibleDisplay() {
  // Without a display SDL falls back to drivers that show nothing: a window
  // there plays unseen, a box waits for an answer that can never come.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
}

bool InitWindowSystem() {
  if (g_VideoUp) return true;
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Message boxes draw in software straight to their window. Left to itself
  // SDL would put their pixels through a GL texture and load the GL driver
  // for the rest of the process, whose thread-local storage then trips the
  // leak checker at exit.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  if (!HasVisibleDisplay()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  g_VideoUp = true;
  SDL_StopTextInput();
  return true;
}

void ShutdownWindowSystem() {
  if (!g_VideoUp) return;
  for (WindowSlot& s : g_Windows) {
    if (s.sdl) SDL_DestroyWindow(s.sdl);
  }
  g_Windows.clear();
  // The video subsystem stays up until the process ends: quitting it unloads
  // the display libraries, and what they keep for the process's life would
  // then show as leaks of no known library.
}

WindowHandle CreateMainWindow(const char* caption, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight,
                              bool fullscreen, WindowProc proc) {
  if (!InitWindowSystem()) return 0;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::string title = DisplayTextFromMultibyte(caption);
  SDL_Window* w = SDL_CreateWindow(title.c_str(), x, y, clientWidth, clientHeight, flags);
  if (w == nullptr) return 0;
  WindowSlot slot;
  slot.id = ++g_LastHandle;
  slot.sdl = w;
  slot.proc = proc;
  g_Windows.push_back(slot);
  g_Translation = EventTranslationState{};
  SDL_StopTextInput();
  WindowHandle id = slot.id;
  SendWindowMessage(id, WM_CREATE, 0, 0);
  return IsWindow(id) ? id : 0;
}

void DestroyWindow(WindowHandle window) {
  WindowSlot* s = FindSlot(window);
  if (s == nullptr || s->destroying) return;
  s->destroying = true;
  if (s->proc) s->proc(window, WM_DESTROY, 0, 0);
  s = FindSlot(window);
  if (s == nullptr) return;
  if (s->sdl) SDL_DestroyWindow(s->sdl);
  g_Windows.erase(g_Windows.begin() + (s - g_Windows.data()));
}

WindowHandle NextWindowHandle() { return g_LastHandle + 1; }

bool IsWindow(WindowHandle window) {
  WindowSlot* s = FindSlot(window);
  return s != nullptr && !s->destroying;
}

void ShowWindow(WindowHandle window, bool show) {
  if (SDL_Window* w = SdlOf(window)) show ? SDL_ShowWindow(w) : SDL_HideWindow(w);
}

bool IsWindowShown(WindowHandle window) {
  SDL_Window* w = SdlOf(window);
  return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
}

WindowRect GetFrameInsets(WindowHandle window) {
  WindowRect r;
  SDL_Window* w = SdlOf(window);
  if (w == nullptr || SDL_GetWindowBordersSize(w, &r.top, &r.left, &r.bottom, &r.right) != 0) return WindowRect{};
  return r;
}

void SetWindowPosition(WindowHandle window, int32_t x, int32_t y) {
  SDL_Window* w = SdlOf(window);
  if (w == nullptr) return;
  WindowRect in = GetFrameInsets(window);
  SDL_SetWindowPosition(w, x + in.left, y + in.top);
}

bool GetWindowPosition(WindowHandle window, int32_t* x, int32_t* y) {
  SDL_Window* w = SdlOf(window);
  if (w == nullptr) return false;
  int cx = 0, cy = 0;
  SDL_GetWindowPosition(w, &cx, &cy);
  WindowRect in = GetFrameInsets(window);
  *x = cx - in.left;
  *y = cy - in.top;
  return true;
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
struct ServerWindow {
  Display* display = nullptr;
  ::Window window = 0;
};

bool ServerWindowOf(SDL_Window* w, ServerWindow* out) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return false;
  }
  out->display = info.info.x11.display;
  out->window = info.info.x11.window;
  return true;
}

// Where the window is on the screen and how big, as the server has it.
bool ServerPlace(const ServerWindow& x, SDL_Rect* out) {
  ::Window root = 0, child = 0;
  int px = 0, py = 0;
  unsigned int gw = 0, gh = 0, border = 0, depth = 0;
  if (XGetGeometry(x.display, x.window, &root, &px, &py, &gw, &gh, &border, &depth) == 0) return false;
  if (XTranslateCoordinates(x.display, x.window, root, 0, 0, &px, &py, &child) == 0) return false;
  *out = SDL_Rect{px, py, static_cast<int>(gw), static_cast<int>(gh)};
  return true;
}

bool ServerPlaceIs(const ServerWindow& x, const SDL_Rect& want, bool withPosition) {
  SDL_Rect r;
  XSync(x.display, False);
  if (!ServerPlace(x, &r) || r.w != want.w || r.h != want.h) return false;
  return !withPosition || (r.x == want.x && r.y == want.y);
}

// A window manager is the client that redirects the root's children.
bool HasWindowManager(Display* display) {
  XWindowAttributes a;
  return XGetWindowAttributes(display, DefaultRootWindow(display), &a) != 0 &&
         (a.all_event_masks & SubstructureRedirectMask) != 0;
}

// A window manager answers requests in its own time, but not in more than this.
constexpr uint32_t kWindowManagerWaitMs = 500;

// Waits a while for a window manager to carry a request out.
bool AwaitServerPlace(const ServerWindow& x, const SDL_Rect& want, bool withPosition) {
  const uint32_t start = SDL_GetTicks();
  for (;;) {
    if (ServerPlaceIs(x, want, withPosition)) return true;
    if (SDL_GetTicks() - start >= kWindowManagerWaitMs) return false;
    SDL_Delay(10);
  }
}
#endif

// SDL takes a full-screen request as done; the server may not have done it.
// Without a window manager nobody carries the request out and the window
// keeps its old size: it is then placed over its display by hand. A
// manager is given a while to do it, and then asked for the place too.
bool FitOverDisplay(SDL_Window* w) {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &bounds) != 0) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  ServerWindow x;
  if (!ServerWindowOf(w, &x)) return true;  // not on X: SDL's word stands
  const bool managed = HasWindowManager(x.display);
  if (managed && AwaitServerPlace(x, bounds, true)) return true;
  if (!managed && ServerPlaceIs(x, bounds, true)) return true;
  XMoveResizeWindow(x.display, x.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                    static_cast<unsigned>(bounds.h));
  return managed ? AwaitServerPlace(x, bounds, true) : ServerPlaceIs(x, bounds, true);
#else
  return true;
#endif
}

// The window back at the client size asked for, where a full screen fitted
// by hand left it larger.
void FitClientSize(SDL_Window* w, int32_t clientWidth, int32_t clientHeight) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ServerWindow x;
  if (!ServerWindowOf(w, &x) || HasWindowManager(x.display)) return;
  const SDL_Rect want{0, 0, clientWidth, clientHeight};
  if (ServerPlaceIs(x, want, false)) return;
  XResizeWindow(x.display, x.window, static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
  XSync(x.display, False);
#else
  (void)w;
  (void)clientWidth;
  (void)clientHeight;
#endif
}

}  // namespace

bool SetWindowFullscreen(WindowHandle window, bool fullscreen, int32_t clientWidth, int32_t clientHeight) {
  SDL_Window* w = SdlOf(window);
  if (w == nullptr) return false;
  if (fullscreen) {
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    return FitOverDisplay(w);
  }
  SDL_SetWindowFullscreen(w, 0);
  SDL_SetWindowSize(w, clientWidth, clientHeight);
  FitClientSize(w, clientWidth, clientHeight);
  return true;
}

bool IsWindowFullscreen(WindowHandle window) {
  SDL_Window* w = SdlOf(window);
  return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
}

void MinimiseWindow(WindowHandle window) {
  if (SDL_Window* w = SdlOf(window)) SDL_MinimizeWindow(w);
}

void RestoreAndRaiseWindow(WindowHandle window) {
  if (SDL_Window* w = SdlOf(window)) {
    SDL_ShowWindow(w);
    SDL_RestoreWindow(w);
    SDL_RaiseWindow(w);
  }
}

void SetForegroundWindow(WindowHandle window) {
  if (SDL_Window* w = SdlOf(window)) SDL_RaiseWindow(w);
}

void SetWindowCaption(WindowHandle window, const char* caption) {
  if (SDL_Window* w = SdlOf(window)) SDL_SetWindowTitle(w, DisplayTextFromMultibyte(caption).c_str());
}

const char* GetWindowCaption(WindowHandle window) {
  SDL_Window* w = SdlOf(window);
  return w != nullptr ? SDL_GetWindowTitle(w) : "";
}

WindowRect GetDesktopRect(WindowHandle window) {
  WindowRect r{0, 0, kScreenWidth, kScreenHeight};
  // The desktop is known before any window is: a first run's default
  // position is taken from it while the system data loads.
  if (!InitWindowSystem()) return r;
  int index = 0;
  if (SDL_Window* w = SdlOf(window)) index = std::max(0, SDL_GetWindowDisplayIndex(w));
  SDL_Rect b;
  if (SDL_GetDisplayBounds(index, &b) == 0) r = WindowRect{b.x, b.y, b.x + b.w, b.y + b.h};
  return r;
}

void SetBackBufferSize(int32_t width, int32_t height) {
  if (width > 0 && height > 0) {
    g_BufferWidth = width;
    g_BufferHeight = height;
  }
}

Letterbox ComputeLetterbox(int32_t drawableWidth, int32_t drawableHeight, int32_t bufferWidth, int32_t bufferHeight) {
  Letterbox box;
  if (drawableWidth <= 0 || drawableHeight <= 0 || bufferWidth <= 0 || bufferHeight <= 0) return box;
  // Compare the aspects in integers: whichever side is the tighter fit decides.
  int64_t byWidth = static_cast<int64_t>(drawableWidth) * bufferHeight;
  int64_t byHeight = static_cast<int64_t>(drawableHeight) * bufferWidth;
  if (byWidth <= byHeight) {
    box.width = drawableWidth;
    box.height = static_cast<int32_t>(byWidth / bufferWidth);
  } else {
    box.height = drawableHeight;
    box.width = static_cast<int32_t>(byHeight / bufferHeight);
  }
  box.x = (drawableWidth - box.width) / 2;
  box.y = (drawableHeight - box.height) / 2;
  return box;
}

void MapToBackBuffer(int32_t x, int32_t y, int32_t windowWidth, int32_t windowHeight, int32_t drawableWidth,
                     int32_t drawableHeight, int32_t bufferWidth, int32_t bufferHeight, int32_t* outX, int32_t* outY) {
  *outX = x;
  *outY = y;
  if (windowWidth <= 0 || windowHeight <= 0) return;
  if (drawableWidth <= 0 || drawableHeight <= 0) {
    drawableWidth = windowWidth;
    drawableHeight = windowHeight;
  }
  Letterbox box = ComputeLetterbox(drawableWidth, drawableHeight, bufferWidth, bufferHeight);
  if (box.width <= 0 || box.height <= 0) return;
  // Points to drawable pixels, then into the letterboxed picture. Positions
  // outside it keep their sign (during capture the engine sees them).
  int64_t px = static_cast<int64_t>(x) * drawableWidth / windowWidth - box.x;
  int64_t py = static_cast<int64_t>(y) * drawableHeight / windowHeight - box.y;
  auto scale = [](int64_t v, int64_t to, int64_t from) {
    int64_t n = v * to;
    return static_cast<int32_t>(n >= 0 ? n / from : -((-n + from - 1) / from));
  };
  *outX = scale(px, bufferWidth, box.width);
  *outY = scale(py, bufferHeight, box.height);
}

bool PostWindowMessage(WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam, const char* text) {
  if (window == 0) return false;
  PostedMessage m;
  m.window = window;
  m.msg = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  if (text != nullptr) {
    m.hasText = true;
    m.text = text;
  }
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.push_back(std::move(m));
  SignalPostedLocked();
  return true;
}

LRESULT SendWindowMessage(WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  ++g_MessageSerial;
  WindowSlot* s = FindSlot(window);
  if (s == nullptr || s->proc == nullptr) return 0;
  return s->proc(window, msg, wParam, lParam);
}

uint64_t WindowMessageSerial() { return g_MessageSerial; }

void PostQuitMessage(int32_t exitCode) {
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_QuitPosted = true;
  g_QuitCode = exitCode;
  SignalPostedLocked();
}

void ResetMessageQueue() {
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.clear();
  g_QuitPosted = false;
  g_QuitCode = 0;
  g_PassesToDisplayPump = 0;
}

namespace {

// The display connection's descriptor; -1 when the window is not on X, -2
// when Xlib still holds events that SDL has not taken.
int DisplayWaitDescriptor() {
  if (g_Windows.empty() || g_Windows.front().sdl == nullptr) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(g_Windows.front().sdl, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
    if (QLength(info.info.x11.display) > 0) return -2;
    return ConnectionNumber(info.info.x11.display);
  }
#endif
  return -1;
}

struct Readiness {
  bool display = false;
  bool instance = false;
};

// The display connection (when there is one) and the instance socket, as
// they are now.
Readiness LookWithoutWaiting(int displayFd) {
  constexpr int kMaxFds = 16;
  pollfd fds[kMaxFds];
  int n = 0;
  if (displayFd >= 0) fds[n++] = pollfd{displayFd, POLLIN, 0};
  const int first = n;
  int instance[kMaxFds];
  const int instanceCount = InstanceWaitDescriptors(instance, kMaxFds - n);
  for (int i = 0; i < instanceCount; ++i) fds[n++] = pollfd{instance[i], POLLIN, 0};
  Readiness r;
  if (n == 0) return r;
  if (poll(fds, static_cast<nfds_t>(n), 0) < 0) return Readiness{true, instanceCount > 0};
  r.display = first > 0 && fds[0].revents != 0;
  for (int i = first; i < n; ++i) r.instance = r.instance || fds[i].revents != 0;
  return r;
}

// Whether SDL must read the connection this pass. A present may have let
// the GL driver read events off it into a queue of its own.
bool DisplayNeedsReading(int displayFd, bool displayReady) {
  const uint64_t presents = gpu::GetFrameStats().presents;
  const bool presented = presents != g_PresentsAtPump;
  g_PresentsAtPump = presents;
  if (--g_PassesToDisplayPump <= 0 || displayFd < 0 || displayReady || presented || SDL_IsTextInputActive() ||
      SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    g_PassesToDisplayPump = kDisplayPumpPasses;
    return true;
  }
  return false;
}

}  // namespace

void WaitForMessages(uint32_t timeoutMs) {
  constexpr int kMaxFds = 16;
  pollfd fds[kMaxFds];
  int n = 0;
  {
    std::lock_guard<std::mutex> lock(g_QueueLock);
    if (!g_Queue.empty() || g_QuitPosted) return;
    if (g_PostedFd < 0) g_PostedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (g_PostedFd >= 0) {
      // Posts taken already leave the count set: clear it, so that only a
      // post from now on wakes the poll.
      uint64_t count = 0;
      ssize_t ignored = read(g_PostedFd, &count, sizeof count);
      (void)ignored;
      fds[n++] = pollfd{g_PostedFd, POLLIN, 0};
    }
  }
  // Pumping reads the display connection dry and sends what SDL queued, so
  // a poll on the connection then wakes only for something new.
  int displayFd = -1;
  if (g_VideoUp) {
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  }
  if (IsManualClock()) {
    // Tests' time moves only when told: nothing arrives, the time passes.
    SleepMs(timeoutMs);
    return;
  }
  if (g_VideoUp) {
    displayFd = DisplayWaitDescriptor();
    if (displayFd == -2) return;
    if (displayFd < 0) {
      // Not on X: SDL's own wait, which watches the display but nothing else.
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(timeoutMs, 10)));
      return;
    }
    fds[n++] = pollfd{displayFd, POLLIN, 0};
  }
  int instance[kMaxFds];
  const int instanceCount = InstanceWaitDescriptors(instance, kMaxFds - n);
  for (int i = 0; i < instanceCount; ++i) fds[n++] = pollfd{instance[i], POLLIN, 0};
  const int timeout = static_cast<int>(std::min<uint32_t>(timeoutMs, 1000));
  poll(fds, static_cast<nfds_t>(n), timeout);
}

int PumpMessages(int32_t* exitCode) {
  const int displayFd = g_VideoUp ? DisplayWaitDescriptor() : -1;
  const Readiness ready = LookWithoutWaiting(displayFd);
  if (ready.instance && TakeRaiseRequests() > 0 && !g_Windows.empty()) {
    SendWindowMessage(g_Windows.front().id, kMsgRaiseWindow, 0, 0);
  }
  if (g_VideoUp && DisplayNeedsReading(displayFd, ready.display)) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) DispatchSdlEvent(e);
  }
  // A deque allocates even when empty: one is made only for posts to send.
  bool posted = false;
  {
    std::lock_guard<std::mutex> lock(g_QueueLock);
    posted = !g_Queue.empty();
  }
  if (posted) {
    std::deque<PostedMessage> batch;
    {
      std::lock_guard<std::mutex> lock(g_QueueLock);
      batch.swap(g_Queue);
    }
    for (PostedMessage& m : batch) {
      // Messages for a window that is gone are dropped, as the system does.
      if (!IsWindow(m.window)) continue;
      LPARAM l = m.hasText ? reinterpret_cast<LPARAM>(m.text.c_str()) : m.lParam;
      SendWindowMessage(m.window, m.msg, m.wParam, l);
    }
  }
  std::lock_guard<std::mutex> lock(g_QueueLock);
  if (g_QuitPosted) {
    g_QuitPosted = false;
    if (exitCode) *exitCode = g_QuitCode;
    return 0;
  }
  return 1;
}

int32_t ShowCursor(bool show) {
  g_CursorCount += show ? 1 : -1;
  if (g_VideoUp) SDL_ShowCursor(g_CursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_CursorCount;
}

void SetCapture(WindowHandle /*window*/) {
  if (g_VideoUp) SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture() {
  if (g_VideoUp) SDL_CaptureMouse(SDL_FALSE);
}

void ClipCursorToWindow(WindowHandle window, bool clip) {
  SDL_Window* w = SdlOf(window);
  if (w == nullptr) return;
  if (clip) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_Rect r{0, 0, ww, wh};
    SDL_SetWindowMouseRect(w, &r);
  } else {
    SDL_SetWindowMouseRect(w, nullptr);
  }
}

void SetScreenSaverEnabled(bool enabled) {
  if (!g_VideoUp) return;
  enabled ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver();
}

void SetTextInputEnabled(bool enabled) {
  g_TextInputOn = enabled;
  if (!g_VideoUp) return;
  enabled ? SDL_StartTextInput() : SDL_StopTextInput();
}

bool IsTextInputEnabled() { return g_VideoUp ? SDL_IsTextInputActive() == SDL_TRUE : g_TextInputOn; }

bool IsCtrlKeyDown() { return g_VideoUp && (SDL_GetModState() & KMOD_CTRL) != 0; }

namespace {

bool g_ManualPointer = false;
int32_t g_ManualX = 0;
int32_t g_ManualY = 0;
int32_t g_ManualShape = 0;
SDL_Cursor* g_ArrowCursor = nullptr;
SDL_Cursor* g_OwnCursor = nullptr;

// The engine's own pointer: a 12x19 arrow, white with a dark outline, its
// hot spot at the tip.
SDL_Cursor* MakeOwnCursor() {
  constexpr int kW = 12, kH = 19;
  uint32_t pixels[kW * kH] = {};
  for (int y = 0; y < kH; ++y) {
    const int width = y < 12 ? y + 1 : 12 - (y - 11);
    for (int x = 0; x < width && x < kW; ++x) {
      const bool edge = x == 0 || x == width - 1 || y == kH - 1 || (y == 11 && x > 6);
      pixels[y * kW + x] = edge ? 0xFF202020u : 0xFFF8F0D8u;
    }
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, kW, kH, 32, kW * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);
  SDL_FreeSurface(surface);
  return cursor;
}

}  // namespace

bool GetPointerPosition(WindowHandle window, int32_t* x, int32_t* y) {
  if (g_ManualPointer) {
    *x = g_ManualX;
    *y = g_ManualY;
    return true;
  }
  SDL_Window* w = SdlOf(window);
  if (w == nullptr || !g_VideoUp) return false;
  int mx = 0, my = 0;
  SDL_GetMouseState(&mx, &my);
  MapMouse(w, mx, my, x, y);
  return true;
}

void WarpPointer(WindowHandle window, int32_t x, int32_t y) {
  if (g_ManualPointer) {
    g_ManualX = x;
    g_ManualY = y;
    return;
  }
  SDL_Window* w = SdlOf(window);
  if (w == nullptr || !g_VideoUp) return;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  GetShownSize(w, &ww, &wh, &dw, &dh);
  Letterbox box = ComputeLetterbox(dw, dh, g_BufferWidth, g_BufferHeight);
  if (box.width <= 0 || box.height <= 0 || dw <= 0 || dh <= 0) return;
  // Back-buffer pixels into the letterboxed picture, then drawable pixels to points.
  const int64_t px = box.x + static_cast<int64_t>(x) * box.width / g_BufferWidth;
  const int64_t py = box.y + static_cast<int64_t>(y) * box.height / g_BufferHeight;
  // A window that confines the pointer does not take a warp (SDL 2.26 on X
  // leaves the pointer where it is): the confinement is lifted around it.
  const SDL_Rect* confined = SDL_GetWindowMouseRect(w);
  const SDL_Rect kept = confined != nullptr ? *confined : SDL_Rect{};
  if (confined != nullptr) SDL_SetWindowMouseRect(w, nullptr);
  SDL_WarpMouseInWindow(w, static_cast<int>(px * ww / dw), static_cast<int>(py * wh / dh));
  if (confined != nullptr) SDL_SetWindowMouseRect(w, &kept);
}

bool SetPointerShape(int32_t shape) {
  if (shape != 0 && shape != 1) return false;
  if (g_ManualPointer || !g_VideoUp) {
    g_ManualShape = shape;
    return true;
  }
  SDL_Cursor*& cursor = shape == 0 ? g_ArrowCursor : g_OwnCursor;
  if (cursor == nullptr) cursor = shape == 0 ? SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW) : MakeOwnCursor();
  // Without its picture the engine's pointer falls back to the arrow.
  if (cursor == nullptr && shape == 1) cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (cursor != nullptr) SDL_SetCursor(cursor);
  g_ManualShape = shape;
  return true;
}

void UseManualPointer(bool enabled) {
  g_ManualPointer = enabled;
  g_ManualX = g_ManualY = 0;
  g_ManualShape = 0;
}

void SetManualPointer(int32_t x, int32_t y) {
  g_ManualX = x;
  g_ManualY = y;
}

int32_t ManualPointerShape() { return g_ManualShape; }

}  // namespace platform
