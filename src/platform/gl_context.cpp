// GL context on the main window or on a hidden window, display modes, and
// presentation of the back buffer.
#include "platform/gl_context.h"

#include <SDL.h>

#include <algorithm>

#include "platform/gl_device.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_internal.h"
#include "platform/gl_issue.h"
#include "platform/gl_textures.h"
#include "platform/window.h"
#include "platform/window_sdl.h"

namespace platform::gpu {

GlContext g_Gl;

namespace {

// The tallest band that goes straight to the window (ShowRowsOnWindow): a
// picture given whole is written into its texture instead. Bands gather
// that many rows on their way (some 320 KB at 720p, in a core's cache), so
// that each copy to the window pays its set-up for several.
constexpr int kMaxWindowBandRows = 64;

// Where the back buffer lands in the drawable: scaled to fit, centred (the
// same box through which the window maps mouse positions).
struct PresentBox {
  Letterbox box;
  int drawableWidth = 0, drawableHeight = 0;
};

PresentBox ComputePresentBox() {
  PresentBox p;
  if (!g_Gl.window) return p;
  int windowWidth = 0, windowHeight = 0;
  GetShownSize(g_Gl.window, &windowWidth, &windowHeight, &p.drawableWidth, &p.drawableHeight);
  p.box = ComputeLetterbox(p.drawableWidth, p.drawableHeight, g_Dev.backBuffer.width, g_Dev.backBuffer.height);
  return p;
}

// A window whose contents the system dropped is shown again at the next present.
int WatchWindowEvents(void*, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT && g_Gl.window && e->window.windowID == SDL_GetWindowID(g_Gl.window) &&
      (e->window.event == SDL_WINDOWEVENT_EXPOSED || e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
       e->window.event == SDL_WINDOWEVENT_SHOWN || e->window.event == SDL_WINDOWEVENT_RESTORED)) {
    InvalidatePresent();
  }
  return 0;
}

}  // namespace

GlContext* OpenContext(SDL_Window* window) {
  if (g_Gl.context) return &g_Gl;
  if (!window && g_Gl.mainWindow) window = GetSdlWindow(g_Gl.mainWindow);
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  g_Gl.ownWindow = false;
  if (!window) {
    window = SDL_CreateWindow("kesto", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      CloseContext();
      return nullptr;
    }
    g_Gl.ownWindow = true;
  }
  g_Gl.window = window;
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    CloseContext();
    return nullptr;
  }
  g_Gl.context = ctx;
  if (SDL_GL_MakeCurrent(window, ctx) != 0 || !epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    CloseContext();
    return nullptr;
  }
  SDL_GL_SetSwapInterval(g_Gl.ownWindow ? 0 : 1);
  int windowWidth = 0, windowHeight = 0;
  GetShownSize(window, &windowWidth, &windowHeight, &g_Gl.knownWidth, &g_Gl.knownHeight);
  SDL_AddEventWatch(WatchWindowEvents, nullptr);
  g_Gl.thread = std::this_thread::get_id();
  return &g_Gl;
}

void CloseContext() {
  SDL_DelEventWatch(WatchWindowEvents, nullptr);
  if (g_Dev.created) DestroyDevice();
  ForgetShownTexture(nullptr);
  if (g_Gl.context) {
    SDL_GL_MakeCurrent(g_Gl.window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(g_Gl.context));
    g_Gl.context = nullptr;
  }
  if (g_Gl.ownWindow && g_Gl.window) SDL_DestroyWindow(g_Gl.window);
  g_Gl.window = nullptr;
  g_Gl.ownWindow = false;
  g_Gl.messagesAtPresent = ~0ull;
  // The video subsystem stays up for the process's life: closing it unloads
  // the GL driver, and a later context would load it again.
  g_Gl.thread = std::thread::id();
}

bool HasContext() { return g_Gl.context != nullptr; }

bool IsDrawingThread() { return !g_Gl.context || std::this_thread::get_id() == g_Gl.thread; }

int MaxTextureSize() {
  if (!g_Gl.context) return 0;
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

void SetMainWindow(WindowHandle window) { g_Gl.mainWindow = window; }

static int DisplayIndex() {
  int index = g_Gl.window ? SDL_GetWindowDisplayIndex(g_Gl.window) : 0;
  return index < 0 ? 0 : index;
}

int DisplayModeCount() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  int n = SDL_GetNumDisplayModes(DisplayIndex());
  return n < 0 ? 0 : n;
}

bool GetDisplayMode(int index, uint32_t* width, uint32_t* height, uint32_t* refresh) {
  SDL_DisplayMode mode;
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayMode(DisplayIndex(), index, &mode) != 0) return false;
  if (width) *width = static_cast<uint32_t>(mode.w);
  if (height) *height = static_cast<uint32_t>(mode.h);
  if (refresh) *refresh = static_cast<uint32_t>(mode.refresh_rate);
  return true;
}

bool GetDesktopSize(uint32_t* width, uint32_t* height) {
  SDL_DisplayMode mode;
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0) return false;
  *width = static_cast<uint32_t>(mode.w);
  *height = static_cast<uint32_t>(mode.h);
  return true;
}

int32_t Present() {
  if (!g_Dev.created) return kErrInvalidCall;
  if (g_Dev.lostState) return kErrDeviceLost;
  DrainQueue();
  FlushPending();
  FrameStats& stats = g_Dev.frame.stats;
  // Nothing drawn and no message since the window was last found to show
  // the back buffer: an idle game's pass asks the window for nothing.
  if (g_Gl.messagesAtPresent == WindowMessageSerial() &&
      PresentIsCurrent(g_Dev.frame.presentedWidth, g_Dev.frame.presentedHeight)) {
    ++stats.presentsSkipped;
    return kOk;
  }
  PresentBox p = ComputePresentBox();
  const Letterbox& box = p.box;
  // The window keeps showing what it was last given.
  if (PresentIsCurrent(p.drawableWidth, p.drawableHeight)) {
    g_Gl.messagesAtPresent = WindowMessageSerial();
    ++stats.presentsSkipped;
    return kOk;
  }
  ++stats.presents;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  SetAlphaWrites(true);
  // A window the server resized since the last present (a full screen
  // fitted by hand): the software drivers learn the new size only at a
  // swap, and would show this frame cut to the old one. One black swap
  // first; the window goes black for that moment anyway.
  if (p.drawableWidth != g_Gl.knownWidth || p.drawableHeight != g_Gl.knownHeight) {
    glViewport(0, 0, p.drawableWidth, p.drawableHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(g_Gl.window);
  }
  glViewport(0, 0, p.drawableWidth, p.drawableHeight);
  // Only the bars of a letterboxed picture need clearing: a picture that
  // fills the drawable covers every pixel the clear would.
  const bool fills = box.x == 0 && box.y == 0 && box.width == p.drawableWidth && box.height == p.drawableHeight;
  if (!fills) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  const bool exact = box.width == g_Dev.backBuffer.width && box.height == g_Dev.backBuffer.height;
  Texture* whole = fills && exact ? g_Dev.backAlias : nullptr;
  // The window's buffer already holds every row of the picture (ShowRowsOnWindow).
  const bool rowsThere = whole && whole == g_Gl.rowsOf && g_Gl.rowsDone == whole->height &&
                         g_Gl.rowsStorage == whole->id && g_Gl.rowsWrites == whole->writes &&
                         p.drawableWidth == g_Gl.knownWidth && p.drawableHeight == g_Gl.knownHeight;
  if (box.width > 0 && box.height > 0 && !rowsThere) {
    if (g_Dev.backAlias) FillDeferredTexture(g_Dev.backAlias);
    // A back buffer that is a copy of a texture not yet made shows the texture.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_Dev.backAlias ? g_Dev.backAlias->fbo : g_Dev.backTexture.fbo);
    // Rows are stored top-down; the window's rows run bottom-up. The back
    // buffer has the window's byte order, so an unscaled blit is a copy.
    glBlitFramebuffer(0, 0, g_Dev.backBuffer.width, g_Dev.backBuffer.height, box.x, box.y + box.height,
                      box.x + box.width, box.y, GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
  }
  g_Dev.boundDrawFbo = ~0u;
  SDL_GL_SwapWindow(g_Gl.window);
  g_Gl.knownWidth = p.drawableWidth;
  g_Gl.knownHeight = p.drawableHeight;
  // After a swap the window's buffer holds nothing known.
  g_Gl.rowsOf = nullptr;
  g_Gl.shownWhole = whole;
  g_Gl.messagesAtPresent = WindowMessageSerial();
  NotePresented(p.drawableWidth, p.drawableHeight);
  return kOk;
}

namespace {

// The band's own small texture, in which it stays in the cache on its way.
bool FitBandTexture(int width, int rows) {
  if (g_Dev.bandTexture && g_Dev.bandWidth == width && g_Dev.bandHeight >= rows) return true;
  if (!g_Dev.bandTexture) glGenTextures(1, &g_Dev.bandTexture);
  if (!g_Dev.bandFbo) glGenFramebuffers(1, &g_Dev.bandFbo);
  glActiveTexture(GL_TEXTURE0 + kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, g_Dev.bandTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, kPixelFormat, width, rows, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, g_Dev.bandFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_Dev.bandTexture, 0);
  g_Dev.boundDrawFbo = ~0u;
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  g_Dev.bandWidth = ok ? width : 0;
  g_Dev.bandHeight = ok ? rows : 0;
  return ok;
}

// The rows gathered since the last copy, to their place in the window.
void CopyBandsToWindow(int width, int height) {
  const int from = g_Gl.rowsCopied, to = g_Gl.rowsDone;
  if (to <= from) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g_Dev.bandFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  SetAlphaWrites(true);
  // As the present copies the back buffer: rows top-down into the window's bottom-up ones.
  glBlitFramebuffer(0, 0, width, to - from, 0, height - from, width, height - to, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  g_Dev.boundDrawFbo = ~0u;
  g_Gl.rowsCopied = to;
}

}  // namespace

bool ShowRowsOnWindow(Texture* t, const uint8_t* pixels, int pitch, int top, int rows, TextureFill fill,
                      void* fillContext) {
  const int width = g_Dev.backBuffer.width, height = g_Dev.backBuffer.height;
  if (!t || !pixels || !fill || pitch != width * 4 || (reinterpret_cast<uintptr_t>(pixels) & 3) != 0 ||
      !IsDrawingThread() || !g_Dev.created || g_Dev.lostState || rows <= 0 || rows > kMaxWindowBandRows || top < 0 ||
      rows > height - top) {
    return false;
  }
  if (top == 0) {
    if (t != g_Gl.shownWhole || t->pending || !t->id || t->width != width || t->height != height ||
        g_Gl.knownWidth != width || g_Gl.knownHeight != height) {
      return false;
    }
    // Draws still waiting may sample the texture's last picture.
    FlushPending();
    NoteContentChange();
    ++t->writes;
    t->fill = fill;
    t->fillContext = fillContext;
    g_Gl.rowsOf = t;
    g_Gl.rowsStorage = t->id;
    g_Gl.rowsDone = g_Gl.rowsCopied = 0;
    g_Gl.rowsWrites = t->writes;
  } else if (g_Gl.rowsOf != t || g_Gl.rowsStorage != t->id || g_Gl.rowsDone != top || g_Gl.rowsWrites != t->writes ||
             t->fill != fill || t->fillContext != fillContext) {
    // The texture's fill still holds the whole picture for the rows given before.
    return false;
  }
  if (!FitBandTexture(width, kMaxWindowBandRows)) {
    g_Gl.rowsOf = nullptr;
    return false;
  }
  if (top + rows - g_Gl.rowsCopied > g_Dev.bandHeight) CopyBandsToWindow(width, height);
  glActiveTexture(GL_TEXTURE0 + kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, g_Dev.bandTexture);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top - g_Gl.rowsCopied, width, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  g_Gl.rowsDone = top + rows;
  // Copied when the picture is whole or a band as tall would not fit.
  if (g_Gl.rowsDone == height || g_Gl.rowsDone + rows - g_Gl.rowsCopied > g_Dev.bandHeight) {
    CopyBandsToWindow(width, height);
  }
  return true;
}

void ForgetShownTexture(Texture* t) {
  if (!t || g_Gl.shownWhole == t) g_Gl.shownWhole = nullptr;
  if (!t || g_Gl.rowsOf == t) g_Gl.rowsOf = nullptr;
}

void ClipCursor(const GpuRect* rect) {
  if (!g_Gl.window || g_Gl.ownWindow) return;
  if (!rect) {
    SDL_SetWindowMouseRect(g_Gl.window, nullptr);
    return;
  }
  PresentBox p = ComputePresentBox();
  const Letterbox& box = p.box;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  GetShownSize(g_Gl.window, &ww, &wh, &dw, &dh);
  int bw = g_Dev.backBuffer.width, bh = g_Dev.backBuffer.height;
  if (p.drawableWidth <= 0 || p.drawableHeight <= 0 || bw <= 0 || bh <= 0) return;
  // Back-buffer pixels to drawable pixels to window points.
  auto mapX = [&](int v) {
    int64_t d = box.x + static_cast<int64_t>(v) * box.width / bw;
    return static_cast<int>(d * ww / p.drawableWidth);
  };
  auto mapY = [&](int v) {
    int64_t d = box.y + static_cast<int64_t>(v) * box.height / bh;
    return static_cast<int>(d * wh / p.drawableHeight);
  };
  SDL_Rect r;
  r.x = mapX(rect->left);
  r.y = mapY(rect->top);
  r.w = std::max(1, mapX(rect->right) - r.x);
  r.h = std::max(1, mapY(rect->bottom) - r.y);
  SDL_SetWindowMouseRect(g_Gl.window, &r);
}

}  // namespace platform::gpu
