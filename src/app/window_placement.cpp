/*
 * Moves a window corner that lies off the desktop to a centred place, held at 0 when the desktop
 * is smaller than the window.
 */
#include "app/window_placement.h"

#include "core/capacities.h"

namespace {

int32_t NotNegative(int32_t v) { return v < 0 ? 0 : v; }

}  // namespace

bool PlaceStartupWindow(const platform::WindowRect& desktop, int32_t* x, int32_t* y) {
  // On a 1920-wide desktop x = 1919 stays, while 1920 becomes (1920 - 1280) / 2 = 320.
  if (*x >= 0 && *y >= 0 && *x < desktop.right && *y < desktop.bottom) return false;
  *x = NotNegative((desktop.right - kScreenWidth) / 2);
  *y = NotNegative((2 * desktop.bottom - 2 * kScreenHeight) / 5);
  return true;
}

bool PlaceAfterFullscreen(const platform::WindowRect& desktop, int32_t* x, int32_t* y) {
  if (*x >= -kScreenWidth && *y >= 0 && *x < desktop.right && *y < desktop.bottom) return false;
  *x = NotNegative((desktop.right - kScreenWidth) / 2);
  *y = NotNegative((desktop.bottom - kScreenHeight) / 2);
  return true;
}
