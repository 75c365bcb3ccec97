// Placement of the game picture in full screen and the coordinate mappings.
#include "graphics/screen_map.h"

#include "core/capacities.h"
#include "graphics/display_state.h"
#include "system_data/settings.h"

// Until PlaceScreenPicture runs, these map every point to itself.
float g_ScreenScaleX = 1.0f;
float g_ScreenScaleY = 1.0f;
float g_ScreenOffsetX = 0.0f;
float g_ScreenOffsetY = 0.0f;
// Only this many leading entries of g_BorderQuads are valid; the others may be left from an
// earlier placement.
int g_BorderQuadCount = 0;
ScreenVertex g_BorderQuads[4][4];
int g_ScreenMapSuspendCount = 0;

namespace {

constexpr float kGameWidth = static_cast<float>(kScreenWidth);
constexpr float kGameHeight = static_cast<float>(kScreenHeight);

// In a window, or while at least one suspend is open, coordinates pass through unchanged.
bool MappingActive() { return g_ScreenMapSuspendCount == 0 && IsFullScreenSetting(); }

// Corners run top left, top right, bottom left, bottom right, in opaque black.
void SetBorderQuad(int index, float left, float top, float right, float bottom) {
  const float xs[4] = {left, right, left, right};
  const float ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    g_BorderQuads[index][i] = ScreenVertex{xs[i], ys[i], 0.0f, 1.0f, 0xFF000000u, 0, 0.0f, 0.0f};
  }
}

}  // namespace

bool PlaceScreenPicture(int mode, uint32_t width, uint32_t height, PixelRect* clip) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Resetting first means a mode outside 1 to 3 leaves the identity mapping, no borders and a
  // false result.
  g_BorderQuadCount = 0;
  g_ScreenScaleX = g_ScreenScaleY = 1.0f;
  g_ScreenOffsetX = g_ScreenOffsetY = 0.0f;
  PixelRect rect{0, 0, 0, 0};
  bool confine = false;
  if (mode == 1 || mode == 2) {
    float sx = w / kGameWidth, sy = h / kGameHeight;
    // The smaller scale wins, so the whole picture fits undistorted. A 2560 x 1080 buffer gives
    // scales 2 and 1.5: the picture is 1920 wide at offset 320, with bars left and right.
    if (sy < sx) {
      float p = kGameWidth * sy;
      g_ScreenScaleX = g_ScreenScaleY = sy;
      g_ScreenOffsetX = (w - p) / 2.0f;
      // The outer edges reach one unit past the buffer so that the bars cover it to the rim.
      SetBorderQuad(0, -1.0f, -1.0f, g_ScreenOffsetX, h + 1.0f);
      SetBorderQuad(1, g_ScreenOffsetX + p, -1.0f, w + 1.0f, h + 1.0f);
      rect =
          PixelRect{static_cast<int>(g_ScreenOffsetX), 0, static_cast<int>(g_ScreenOffsetX + p), static_cast<int>(h)};
    } else {
      // Bars above and below: 1920 x 1200 gives scale 1.5, height 1080 and offset 60. An exact fit
      // also lands here, with offset 0 and bars that lie outside the buffer.
      float p = kGameHeight * sx;
      g_ScreenScaleX = g_ScreenScaleY = sx;
      g_ScreenOffsetY = (h - p) / 2.0f;
      SetBorderQuad(0, -1.0f, -1.0f, w + 1.0f, g_ScreenOffsetY);
      SetBorderQuad(1, -1.0f, g_ScreenOffsetY + p, w + 1.0f, h + 1.0f);
      rect =
          PixelRect{0, static_cast<int>(g_ScreenOffsetY), static_cast<int>(w), static_cast<int>(g_ScreenOffsetY + p)};
    }
    g_BorderQuadCount = 2;
    confine = true;
  } else if (mode == 3) {
    // Mode 3 centres without scaling. The signed 64-bit difference lets a smaller buffer give a
    // negative offset, such as -128 for width 1024, where unsigned arithmetic would wrap.
    g_ScreenOffsetX = static_cast<float>((static_cast<int64_t>(width) - kScreenWidth) / 2);
    g_ScreenOffsetY = static_cast<float>((static_cast<int64_t>(height) - kScreenHeight) / 2);
    // Each axis gets its bars only where the buffer is larger than the picture, so the count ends
    // as 0, 2 or 4.
    if (width > static_cast<uint32_t>(kScreenWidth)) {
      SetBorderQuad(g_BorderQuadCount++, -1.0f, -1.0f, g_ScreenOffsetX, h + 1.0f);
      SetBorderQuad(g_BorderQuadCount++, g_ScreenOffsetX + kGameWidth, -1.0f, w + 1.0f, h + 1.0f);
    }
    if (height > static_cast<uint32_t>(kScreenHeight)) {
      SetBorderQuad(g_BorderQuadCount++, -1.0f, -1.0f, w + 1.0f, g_ScreenOffsetY);
      SetBorderQuad(g_BorderQuadCount++, -1.0f, g_ScreenOffsetY + kGameHeight, w + 1.0f, h + 1.0f);
    }
    confine = g_BorderQuadCount > 0;
    rect =
        PixelRect{static_cast<int>(g_ScreenOffsetX), static_cast<int>(g_ScreenOffsetY),
                  static_cast<int>(g_ScreenOffsetX) + kScreenWidth, static_cast<int>(g_ScreenOffsetY) + kScreenHeight};
  }
  // An empty rectangle goes with a false result, when there is nothing to confine.
  if (clip) *clip = confine ? rect : PixelRect{0, 0, 0, 0};
  return confine;
}

float MapXToScreen(float x) {
  if (!MappingActive()) return x;
  // The mode comes from g_FullscreenMode, while the scale and offset come from the last
  // PlaceScreenPicture call, so both must refer to the same mode.
  if (g_FullscreenMode == 1 || g_FullscreenMode == 2) return x * g_ScreenScaleX + g_ScreenOffsetX;
  if (g_FullscreenMode == 3) return x + g_ScreenOffsetX;
  return x;
}

float MapYToScreen(float y) {
  if (!MappingActive()) return y;
  if (g_FullscreenMode == 1 || g_FullscreenMode == 2) return y * g_ScreenScaleY + g_ScreenOffsetY;
  if (g_FullscreenMode == 3) return y + g_ScreenOffsetY;
  return y;
}

// Changes the vertices in place, so the same array must be mapped only once; a second pass would
// scale and shift it again.
void MapVerticesToScreen(ScreenVertex* v, size_t n) {
  if (!MappingActive()) return;
  if (g_FullscreenMode == 1 || g_FullscreenMode == 2) {
    for (size_t i = 0; i < n; ++i) {
      v[i].x = v[i].x * g_ScreenScaleX + g_ScreenOffsetX;
      v[i].y = v[i].y * g_ScreenScaleY + g_ScreenOffsetY;
    }
  } else if (g_FullscreenMode == 3) {
    for (size_t i = 0; i < n; ++i) {
      v[i].x = v[i].x + g_ScreenOffsetX;
      v[i].y = v[i].y + g_ScreenOffsetY;
    }
  }
}

void MapPointToScreen(float* x, float* y) {
  *x = MapXToScreen(*x);
  *y = MapYToScreen(*y);
}

// The half unit is taken off after mapping, so it is not scaled, and it applies in a window as
// well.
float MapPixelXToScreen(int x) { return MapXToScreen(static_cast<float>(x)) - 0.5f; }
float MapPixelYToScreen(int y) { return MapYToScreen(static_cast<float>(y)) - 0.5f; }

// The span is centred in game coordinates before mapping: width 400 runs from 440 to 840.
void GetCenteredSpanX(float* left, float* right, float width) {
  float l = (kGameWidth - width) / 2.0f;
  float r = kGameWidth - l;
  *left = MapXToScreen(l);
  *right = MapXToScreen(r);
}

void GetCenteredSpanY(float* top, float* bottom, float height) {
  float t = (kGameHeight - height) / 2.0f;
  float b = kGameHeight - t;
  *top = MapYToScreen(t);
  *bottom = MapYToScreen(b);
}

void MapMouseToGame(uint32_t position, int* x, int* y) {
  // The position packs x in the low 16 bits and y in the high 16.
  uint32_t lowBits = position & 0xFFFFu, highBits = (position >> 16) & 0xFFFFu;
  int mx, my;
  // Undoes MapXToScreen and MapYToScreen: with offset 320 and scale 1.5, x 1070 becomes 500. It
  // tests the setting directly, so suspending the map does not affect the mouse.
  if (IsFullScreenSetting() && (g_FullscreenMode == 1 || g_FullscreenMode == 2)) {
    mx = static_cast<int>((static_cast<float>(lowBits) - g_ScreenOffsetX) / g_ScreenScaleX);
    my = static_cast<int>((static_cast<float>(highBits) - g_ScreenOffsetY) / g_ScreenScaleY);
  } else if (IsFullScreenSetting() && g_FullscreenMode == 3) {
    mx = static_cast<int>(static_cast<float>(lowBits) - g_ScreenOffsetX);
    my = static_cast<int>(static_cast<float>(highBits) - g_ScreenOffsetY);
  } else {
    // Sign extension keeps positions left of or above the window negative: 0xFFFF becomes -1.
    mx = static_cast<int16_t>(lowBits);
    my = static_cast<int16_t>(highBits);
  }
  if (x) *x = mx;
  if (y) *y = my;
}

bool IsPointOnScreen(PixelPoint point) {
  int w = kScreenWidth, h = kScreenHeight;
  // While mapping is active the point is measured against the back buffer, otherwise against the
  // game picture.
  if (MappingActive() && g_FullscreenMode >= 1 && g_FullscreenMode <= 3) {
    w = static_cast<int>(g_BackBufferWidth);
    h = static_cast<int>(g_BackBufferHeight);
  }
  return point.x >= 0 && point.x < w && point.y >= 0 && point.y < h;
}

// Suspends nest: mapping returns only after as many ResumeScreenMap calls.
void SuspendScreenMap() { ++g_ScreenMapSuspendCount; }

void ResumeScreenMap() {
  // A surplus resume is ignored, since a negative count would keep MappingActive false.
  if (g_ScreenMapSuspendCount > 0) --g_ScreenMapSuspendCount;
}
