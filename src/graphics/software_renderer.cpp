#include "graphics/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/capacities.h"
#include "graphics/graphic_object.h"
#include "graphics/graphic_pool.h"
#include "graphics/image_border.h"
#include "graphics/layer_animation.h"
#include "graphics/object_table.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/render_hooks.h"
#include "graphics/render_state.h"
#include "graphics/software_blend.h"
#include "platform/pixel_present.h"
#include "system_data/settings.h"

PixelSurface* g_SoftwareFrame = nullptr;
int g_SoftwareReady = 0;
int g_HasMmx = 0;

namespace {

platform::WindowHandle g_SoftwareWindow = 0;
CDisplayMode* g_DisplayMode = nullptr;

void ReadDesktopFromPlatform(DisplayModeRecord* desktop) {
  uint32_t w = 0, h = 0, bpp = 0, hz = 0;
  if (!platform::GetDesktopDisplayMode(g_SoftwareWindow, &w, &h, &bpp, &hz)) return;
  desktop->pelsWidth = w;
  desktop->pelsHeight = h;
  desktop->bitsPerPel = bpp;
  desktop->displayFrequency = hz;
}

// Full screen is the desktop's full-screen window with the frame scaled
// into it: a mode the desktop can hold is granted, and the desktop's own
// mode is the way back to a window.
int ChangeThroughPlatform(const DisplayModeRecord& mode, bool testOnly) {
  DisplayModeRecord desktop{};
  ReadDesktopFromPlatform(&desktop);
  const bool isDesktop = mode.pelsWidth == desktop.pelsWidth && mode.pelsHeight == desktop.pelsHeight &&
                         (mode.fields & kDmDisplayFrequency) != 0;
  if (!isDesktop && desktop.pelsWidth && (mode.pelsWidth > desktop.pelsWidth || mode.pelsHeight > desktop.pelsHeight))
    return kDispChangeBadMode;
  if (testOnly) return 0;
  platform::SetWindowFullscreen(g_SoftwareWindow, !isDesktop, kScreenWidth, kScreenHeight);
  return 0;
}

constexpr int kSizePairs[][2] = {{320, 240},  {640, 480},   {800, 600},  {1024, 768},
                                 {1152, 870}, {1280, 1024}, {1600, 1200}};

}  // namespace

DisplayModeSystem g_DisplayModeSystem = {&ReadDesktopFromPlatform, &ChangeThroughPlatform};

CDisplayMode::CDisplayMode() : desktop_{}, requested_{} {
  desktop_.size = requested_.size = kDisplayModeRecordSize;
  if (g_DisplayModeSystem.readDesktop) g_DisplayModeSystem.readDesktop(&desktop_);
  desktop_.fields = 0;
}

int CDisplayMode::SetMode(int width, int height, int bitsPerPixel) {
  if (InForce()) return kDispChangeBadParam;
  if (width == 0 && height == 0) {
    width = static_cast<int>(desktop_.pelsWidth);
    height = static_cast<int>(desktop_.pelsHeight);
  } else if (width == 0 || height == 0) {
    bool found = false;
    for (const auto& pair : kSizePairs) {
      if (width == 0 && pair[1] == height) {
        width = pair[0];
        found = true;
        break;
      }
      if (height == 0 && pair[0] == width) {
        height = pair[1];
        found = true;
        break;
      }
    }
    if (!found) return kDispChangeBadMode;
  }
  desktop_.fields = kDmPelsWidth | kDmPelsHeight;
  if (desktop_.displayFrequency) desktop_.fields |= kDmDisplayFrequency;
  requested_.fields = kDmPelsWidth | kDmPelsHeight;
  requested_.pelsWidth = static_cast<uint32_t>(width);
  requested_.pelsHeight = static_cast<uint32_t>(height);
  if (bitsPerPixel) {
    requested_.fields |= kDmBitsPerPel;
    requested_.bitsPerPel = static_cast<uint32_t>(bitsPerPixel);
    desktop_.fields |= kDmBitsPerPel;
  }
  if (!g_DisplayModeSystem.change) return kDispChangeBadMode;
  const int tested = g_DisplayModeSystem.change(requested_, true);
  if (tested != 0) return tested;
  return g_DisplayModeSystem.change(requested_, false);
}

void CDisplayMode::Revert() {
  if (InForce() && g_DisplayModeSystem.change) g_DisplayModeSystem.change(desktop_, false);
}

void CDisplayMode::RevertAndDisarm() {
  Revert();
  desktop_.fields = 0;
}

CDisplayMode* SoftwareDisplayMode() { return g_DisplayMode; }

// CPU features are not consulted by the blitters; the flag is kept for
// what reads it.
void DetectMmx() {
#if defined(__x86_64__) || defined(__i386__) || defined(__MMX__)
  g_HasMmx = 1;
#else
  g_HasMmx = 0;
#endif
}

namespace {

void DropDisplayMode() {
  if (!g_DisplayMode) return;
  g_DisplayMode->RevertAndDisarm();
  delete g_DisplayMode;
  g_DisplayMode = nullptr;
}

}  // namespace

PixelSurface* CreateWindowSurface(platform::WindowHandle) {
  // Shown by copying to the window, so plain memory serves.
  return CreateMemorySurface(0, 0, kScreenWidth, kScreenHeight);
}

int InitSoftwareRenderer(int fullscreen, platform::WindowHandle window) {
  if (g_SoftwareReady) RestoreDisplaySoftware();
  g_SoftwareWindow = window;
  if (fullscreen) {
    g_DisplayMode = new (std::nothrow) CDisplayMode();
    if (!g_DisplayMode || g_DisplayMode->SetMode(kScreenWidth, kScreenHeight, 0) != 0) {
      SetFullScreenSetting(false);
      DropDisplayMode();
    }
  }
  g_SoftwareFrame = CreateWindowSurface(window);
  BuildSoftMultiplyTable();
  g_SoftwareReady = 1;
  return 1;
}

void RestoreDisplaySoftware() {
  if (g_RenderHooks.shutdownTextSprites) g_RenderHooks.shutdownTextSprites();
  FreeSurface(g_SoftwareFrame);
  g_SoftwareFrame = nullptr;
  DropDisplayMode();
  g_SoftwareReady = 0;
}

void EnterFullscreenSoftware(int flag) {
  if (!flag || !IsFullScreenSetting()) return;
  if (!g_DisplayMode) g_DisplayMode = new (std::nothrow) CDisplayMode();
  if (g_DisplayMode) g_DisplayMode->SetMode(kScreenWidth, kScreenHeight, 0);
}

void LeaveFullscreenSoftware(int flag) {
  if (!flag || !IsFullScreenSetting()) return;
  if (g_DisplayMode) g_DisplayMode->RevertAndDisarm();
}

void ResetDisplayModeSoftware() {
  if (!IsFullScreenSetting()) return;
  if (g_DisplayMode) g_DisplayMode->RevertAndDisarm();
  EnterFullscreenSoftware(1);
}

namespace {

constexpr int32_t kSoftBandLimits[2] = {40, 80};

// A scaled buffer carries its size in its first two words and the image's
// write count it was made from in the third.
constexpr size_t kScaledHeader = 3;
uint32_t* NewScaledBuffer(int width, int height, uint32_t writes) {
  uint32_t* b = new (std::nothrow) uint32_t[kScaledHeader + static_cast<size_t>(width) * height];
  if (b) {
    b[0] = static_cast<uint32_t>(width);
    b[1] = static_cast<uint32_t>(height);
    b[2] = writes;
  }
  return b;
}

int ImageBorder(const GraphicImage* image) { return image->stride > image->width ? 1 : 0; }

bool HasDrawablePixels(const GraphicObject* o) {
  const GraphicImage* image = o->image;
  return image && image->pixels && !(image->flags & (kImageMask | kImageRenderTarget)) && o->drawKind == kDrawTiles;
}

// The image pixel at (x, y) of the unbordered image, 0 outside it.
uint32_t ImagePixel(const GraphicImage* image, int x, int y) {
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  const int b = ImageBorder(image);
  return image->pixels[static_cast<size_t>(y + b) * image->stride + x + b];
}

// The first pixel whose centre lies at or past an edge, as the device
// rasterises: 300.6 starts at 301, 300.5 at 300.
int64_t PixelOf(double v) {
  const double r = std::ceil(v - 0.5);
  if (!(r > -1.0e9)) return static_cast<int64_t>(-1.0e9);
  if (r > 1.0e9) return static_cast<int64_t>(1.0e9);
  return static_cast<int64_t>(r);
}

// Where a zoomed picture's left and top edges land (its right and bottom
// ones when mirrored): the turned picture's left and top on the frame.
void ZoomedOrigin(const GraphicObject* o, const ObjectState& s, double* ox, double* oy) {
  const double zx = static_cast<double>(s.zoomX) / 100.0, zy = static_cast<double>(s.zoomY) / 100.0;
  *ox = static_cast<double>(s.x) + s.pivotX - zx * s.pivotX;
  *oy = static_cast<double>(s.y) + s.pivotY - zy * s.pivotY;
  if (zx < 0.0) *ox += zx * o->width;
  if (zy < 0.0) *oy += zy * o->height;
}

// The pixels a zoomed run of source pixels covers from its first edge at
// `origin`: those whose centres lie inside it, as the device rasterises the
// quad. A mirrored zoom scales by its size; the buffer is then turned.
int ScaledSpan(double origin, int size, float zoom) {
  const double v = static_cast<double>(size) * std::fabs(static_cast<double>(zoom)) / 100.0;
  if (!(v > 0.0) || v > 16384.0) return 0;
  return static_cast<int>(PixelOf(origin + v) - PixelOf(origin));
}

// The scaled buffer's size for the state, as drawn where it is now.
void ScaledSizes(const GraphicObject* o, const ObjectState& s, int* width, int* height) {
  double ox = 0.0, oy = 0.0;
  ZoomedOrigin(o, s, &ox, &oy);
  *width = ScaledSpan(ox, o->width, s.zoomX);
  *height = ScaledSpan(oy, o->height, s.zoomY);
}

// Resamples the source rectangle into the state's scaled buffer, turned for
// a negative zoom; at 100 % the buffer is dropped. Only the part of the
// rectangle inside the picture is resampled, so that its edges repeat the
// picture's edge pixels as the device's filter does; the rest stays clear.
void ScaleObjectSoftware(GraphicObject* o, ObjectState& s) {
  delete[] s.softwarePixels;
  s.softwarePixels = nullptr;
  if (s.zoomX == 100.0f && s.zoomY == 100.0f) return;
  if (!HasDrawablePixels(o) || o->width <= 0 || o->height <= 0 || !ImageSizeAllowed(o->width, o->height)) return;
  int sw = 0, sh = 0;
  ScaledSizes(o, s, &sw, &sh);
  if (sw <= 0 || sh <= 0 || !ImageSizeAllowed(sw, sh)) return;
  const GraphicImage* image = o->image;
  uint32_t* scaled = NewScaledBuffer(sw, sh, image->writes);
  if (!scaled) return;
  uint32_t* out = scaled + kScaledHeader;
  std::fill(out, out + static_cast<size_t>(sw) * sh, 0u);
  const int64_t x0 = std::max<int64_t>(0, -static_cast<int64_t>(s.sourceX));
  const int64_t x1 = std::min<int64_t>(o->width, static_cast<int64_t>(image->width) - s.sourceX);
  const int64_t y0 = std::max<int64_t>(0, -static_cast<int64_t>(s.sourceY));
  const int64_t y1 = std::min<int64_t>(o->height, static_cast<int64_t>(image->height) - s.sourceY);
  const int64_t dx0 = x0 * sw / o->width, dx1 = x1 * sw / o->width;
  const int64_t dy0 = y0 * sh / o->height, dy1 = y1 * sh / o->height;
  if (x0 < x1 && y0 < y1 && dx0 < dx1 && dy0 < dy1) {
    const int iw = static_cast<int>(x1 - x0), ih = static_cast<int>(y1 - y0);
    const int dw = static_cast<int>(dx1 - dx0), dh = static_cast<int>(dy1 - dy0);
    std::vector<uint32_t> source(static_cast<size_t>(iw) * ih);
    for (int y = 0; y < ih; ++y) {
      for (int x = 0; x < iw; ++x) {
        source[static_cast<size_t>(y) * iw + x] =
            ImagePixel(image, static_cast<int>(s.sourceX + x0 + x), static_cast<int>(s.sourceY + y0 + y));
      }
    }
    std::vector<uint32_t> part(static_cast<size_t>(dw) * dh);
    ResamplePixels32(source.data(), iw, ih, part.data(), dw, dh);
    const bool turnX = s.zoomX < 0.0f, turnY = s.zoomY < 0.0f;
    for (int y = 0; y < dh; ++y) {
      const int64_t row = turnY ? sh - 1 - (dy0 + y) : dy0 + y;
      for (int x = 0; x < dw; ++x) {
        const int64_t column = turnX ? sw - 1 - (dx0 + x) : dx0 + x;
        out[row * sw + column] = part[static_cast<size_t>(y) * dw + x];
      }
    }
  }
  s.softwarePixels = scaled;
}

bool Zoomed(const ObjectState& s) { return s.zoomX != 100.0f || s.zoomY != 100.0f; }

// What of an object reaches the frame: the source pixels with their pitch,
// the first of them, the frame position and the size.
struct SoftwareClip {
  const uint32_t* source;
  int64_t pitch;
  int64_t frameX, frameY;
  int width, height;
};

// The view rectangle (scaled by the zoom when zoomed) at the (scaled)
// position, clipped to the source pixels and to 0..1280 x 0..720. False
// when nothing is left.
bool ClipObjectSoftware(const GraphicObject* o, const ObjectState& s, SoftwareClip* out) {
  int64_t left = s.viewLeft > 0 ? s.viewLeft : 0, top = s.viewTop > 0 ? s.viewTop : 0;
  int64_t right = s.viewRight < o->width ? s.viewRight : o->width;
  int64_t bottom = s.viewBottom < o->height ? s.viewBottom : o->height;
  int64_t dx, dy, pitch, sourceLeft, sourceTop, limitW, limitH;
  const uint32_t* source;
  if (Zoomed(s)) {
    const uint32_t* scaled = s.softwarePixels;
    if (!scaled) return false;
    limitW = scaled[0];
    limitH = scaled[1];
    // The view is taken in the turned buffer's terms, and its edges cover
    // the pixels whose centres they enclose, as the picture's do.
    const double zx = static_cast<double>(s.zoomX) / 100.0, zy = static_cast<double>(s.zoomY) / 100.0;
    double ox = 0.0, oy = 0.0;
    ZoomedOrigin(o, s, &ox, &oy);
    if (zx < 0.0) {
      const int64_t l = left;
      left = o->width - right;
      right = o->width - l;
    }
    if (zy < 0.0) {
      const int64_t t = top;
      top = o->height - bottom;
      bottom = o->height - t;
    }
    dx = PixelOf(ox);
    dy = PixelOf(oy);
    left = PixelOf(ox + static_cast<double>(left) * std::fabs(zx)) - dx;
    right = PixelOf(ox + static_cast<double>(right) * std::fabs(zx)) - dx;
    top = PixelOf(oy + static_cast<double>(top) * std::fabs(zy)) - dy;
    bottom = PixelOf(oy + static_cast<double>(bottom) * std::fabs(zy)) - dy;
    source = scaled + kScaledHeader;
    pitch = limitW;
    sourceLeft = sourceTop = 0;
  } else {
    const GraphicImage* image = o->image;
    const int b = ImageBorder(image);
    dx = PixelOf(s.x);
    dy = PixelOf(s.y);
    source = image->pixels + static_cast<size_t>(b) * image->stride + b;
    pitch = image->stride;
    sourceLeft = s.sourceX;
    sourceTop = s.sourceY;
    limitW = image->width;
    limitH = image->height;
  }
  // Inside the source pixels...
  if (sourceLeft + left < 0) left = -sourceLeft;
  if (sourceTop + top < 0) top = -sourceTop;
  if (sourceLeft + right > limitW) right = limitW - sourceLeft;
  if (sourceTop + bottom > limitH) bottom = limitH - sourceTop;
  // ...and inside the frame.
  if (dx + left < 0) left = -dx;
  if (dy + top < 0) top = -dy;
  if (dx + right > kScreenWidth) right = kScreenWidth - dx;
  if (dy + bottom > kScreenHeight) bottom = kScreenHeight - dy;
  if (left >= right || top >= bottom) return false;
  out->source = source + static_cast<size_t>(sourceTop + top) * pitch + (sourceLeft + left);
  out->pitch = pitch;
  out->frameX = dx + left;
  out->frameY = dy + top;
  out->width = static_cast<int>(right - left);
  out->height = static_cast<int>(bottom - top);
  return true;
}

// Blends the visible part by the kind of the object's word.
void BlendObjectSoftware(GraphicObject* o, ObjectState& s) {
  const int kind = SoftBlendKindOf(o->drawMode);
  if (kind < 0 || !g_SoftwareFrame || !g_SoftwareFrame->pixels || !HasDrawablePixels(o)) return;
  SoftwareClip c;
  if (!ClipObjectSoftware(o, s, &c)) return;
  uint32_t* target = g_SoftwareFrame->pixels + static_cast<size_t>(c.frameY) * kScreenWidth + c.frameX;
  BlendRectSoftware(kind, target, kScreenWidth, c.source, static_cast<int>(c.pitch), c.width, c.height, s.alpha);
}

void DrawTextBand(int band, int sel) {
  if (g_RenderHooks.drawTextSprites) g_RenderHooks.drawTextSprites(band, sel, 0);
}

}  // namespace

void DrawObjectSoftware(GraphicObject* o, int sel) {
  if (!o) return;
  ObjectState& s = ObjectStateOf(o, sel);
  if (s.flags & (kStateDeleted | kStateNew)) return;
  if ((s.bits & kStateBitsDrawn) != kStateBitsDrawn) return;
  for (uint32_t i = 0; i < o->childCount; ++i) {
    if (o->children[i]->inheritFlags & kInheritDrawnBefore) DrawObjectSoftware(o->children[i], sel);
  }
  // The saved copy keeps no buffer of its own between frames: it is scaled
  // when drawn, and the frame end frees it.
  // The size follows where the edges fall, so a move can make it stale, as
  // can a write into the image.
  int sw = 0, sh = 0;
  if (Zoomed(s)) ScaledSizes(o, s, &sw, &sh);
  const bool scaledStale = Zoomed(s) && (!s.softwarePixels || s.softwarePixels[0] != static_cast<uint32_t>(sw) ||
                                         s.softwarePixels[1] != static_cast<uint32_t>(sh) ||
                                         (o->image && s.softwarePixels[2] != o->image->writes));
  if ((sel && (o->dirty & (kDirtyTransform | kDirtyTexCoords))) || scaledStale || (!Zoomed(s) && s.softwarePixels))
    ScaleObjectSoftware(o, s);
  if (sel) o->dirty = 0;
  if (s.alpha > 0) BlendObjectSoftware(o, s);
  for (uint32_t i = 0; i < o->childCount; ++i) {
    if (!(o->children[i]->inheritFlags & kInheritDrawnBefore)) DrawObjectSoftware(o->children[i], sel);
  }
}

void ComposeFrameSoftware(int advance, int sel) {
  if (!g_SoftwareFrame) return;
  ClearSurface(g_SoftwareFrame);
  if (advance) {
    RunAnimations(0);
    if (g_RenderHooks.updateTextReveals) g_RenderHooks.updateTextReveals();
  }
  GraphicObject* const* table = sel ? g_ObjectTable : g_BackupObjectTable;
  const int count = sel ? g_ObjectCount : g_BackupObjectCount;
  int band = 0;
  for (int i = 0; i < count && i < kMaxGraphicObjects; ++i) {
    GraphicObject* o = table[i];
    if (!o) break;
    while (band < 2 && o->priority >= kSoftBandLimits[band]) DrawTextBand(band++, sel);
    DrawObjectSoftware(o, sel);
  }
  while (band < 2) DrawTextBand(band++, sel);
}

void DrawObjectRangeSoftware(int32_t low, int32_t high) {
  if (!g_SoftwareFrame) return;
  ClearSurface(g_SoftwareFrame);
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (o->priority >= low && o->priority < high && (o->current.bits & kStateBitsDrawn) == kStateBitsDrawn)
      DrawObjectSoftware(o, 1);
  }
}

void PresentScreenSoftware(platform::WindowHandle window) {
  if (!g_SoftwareFrame || !g_SoftwareFrame->pixels) return;
  platform::PresentPixelFrame(window ? window : g_SoftwareWindow, g_SoftwareFrame->pixels, kScreenWidth, kScreenHeight);
}

void RepaintSoftware(int, const Rect&) { PresentScreenSoftware(0); }
