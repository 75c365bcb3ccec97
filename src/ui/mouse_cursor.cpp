/*
 * Turns pointer moves and button changes into idle counts, scroll-thumb captures and the pointer's
 * visibility, and can glide the pointer by itself. The input handlers store the last position and
 * the button states; Update then advances a running glide, counts the frame as idle and posts a
 * visibility change when one is due. The wait icon is an object owned by the controller, made and
 * destroyed as the idle count runs and drawn by DrawLayers.
 */
#include "ui/mouse_cursor.h"

#include <new>

#include "core/window_messages.h"
#include "graphics/object_creation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/screen_map.h"
#include "ui/hit_regions.h"
#include "ui/scroll_bar.h"

CMouseCursor* g_MouseCursor = nullptr;

namespace {

constexpr float kGlideScale = 5000.0f;
constexpr float kGlideControl = 0.7f;
constexpr uint32_t kWaitIconAtPointer = 0x1;

}  // namespace

void DeleteMouseCursor() {
  if (!g_MouseCursor) return;
  g_MouseCursor->Shutdown();
  delete g_MouseCursor;
  g_MouseCursor = nullptr;
}

CMouseCursor* NewMouseCursor() {
  // The old controller goes first, so a failed allocation leaves the global null.
  DeleteMouseCursor();
  g_MouseCursor = new (std::nothrow) CMouseCursor;
  return g_MouseCursor;
}

CMouseCursor::~CMouseCursor() { Release(); }

void CMouseCursor::SetGlideSpeed(int32_t value) {
  glideValue = static_cast<float>(value);
  if (value == 0) return;
  // Value 1000 gives 5 frames, and 5000 or more gives 1. Zero returns above with the frame count
  // kept, so it blocks new glides while a running one finishes.
  if (value > 5000) {
    glideValue = kGlideScale;
    glideFrames = 1.0f;
  } else {
    glideFrames = kGlideScale / glideValue;
  }
}

void CMouseCursor::SetWaitIcon(const char* name, int32_t delayFrames, int32_t flags) {
  waitIconName = name;
  waitDelay = delayFrames;
  waitFlags = flags;
  // An icon on screen is rebuilt at once with the new name, or removed when the name is null or
  // empty.
  if (waitIcon != nullptr) ShowWaitIcon(true);
}

void CMouseCursor::CountIdle(bool activity) {
  // Nothing is counted or reset while a button is held.
  if (leftState != 0 || rightState != 0) return;
  if (idleLimit != 0) {
    if (activity) {
      idleHidden = false;
      idleCount = 0;
    } else if (!idleHidden && ++idleCount == idleLimit) {
      idleHidden = true;
    }
  }
  if (waitDelay != 0) {
    if (activity) {
      ShowWaitIcon(false);
      waitCount = 0;
      waitShown = false;
    } else if (!waitShown && ++waitCount == waitDelay) {
      ShowWaitIcon(true);
      waitShown = true;
    }
  }
}

void CMouseCursor::ShowWaitIcon(bool on) {
  if (waitIcon != nullptr) {
    DestroyObjectRecord(waitIcon, 1);
    waitIcon = nullptr;
  }
  if (!on || waitIconName == nullptr || waitIconName[0] == '\0') return;
  waitIcon = CreateObjectFromName(waitIconName, -1, nullptr, 0, 1, nullptr);
  // The controller has no pointer picture of its own: bit 0 puts the icon
  // where the pointer is.
  if (waitIcon != nullptr && (static_cast<uint32_t>(waitFlags) & kWaitIconAtPointer)) {
    SetObjectPosition(waitIcon, static_cast<float>(lastX), static_cast<float>(lastY), 0);
  }
}

void CMouseCursor::UpdateVisibility() {
  const bool hide = !modalShown && !forceVisible && idleHidden;
  // True when the pointer is already in the wanted state, so a message is posted only on a change.
  if (hide == !systemCursorShown) return;
  platform::PostWindowMessage(window, WM_KESTO_CURSOR_VISIBILITY, hide ? 0 : 1, 0);
  systemCursorShown = !hide;
}

void CMouseCursor::GlideTo(int32_t x, int32_t y) {
  if (glideValue == 0.0f) return;
  // The platform places the pointer in back-buffer pixels, so the target is
  // the point mapped to the screen, whatever display the window is on.
  float tx = static_cast<float>(x);
  float ty = static_cast<float>(y);
  MapPointToScreen(&tx, &ty);
  int32_t px = static_cast<int32_t>(tx);
  int32_t py = static_cast<int32_t>(ty);
  platform::GetPointerPosition(window, &px, &py);
  // The glide starts two thirds of the way through its frames. With 10 frames the step starts at
  // 6.67, and the fourth StepGlide passes 10 and lands. With 1 frame the first call lands.
  glideStep = glideFrames * 2.0f / 3.0f;
  glideActive = true;
  startX = static_cast<float>(px);
  startY = static_cast<float>(py);
  deltaX = tx - startX;
  deltaY = ty - startY;
  controlX = deltaX * kGlideControl;
  controlY = deltaY * kGlideControl;
}

void CMouseCursor::StepGlide() {
  glideStep += 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  if (glideStep >= glideFrames) {
    glideActive = false;
    // The last step uses the full distance, so it ends on the target whatever fraction glideStep
    // has.
    x = startX + deltaX;
    y = startY + deltaY;
  } else {
    // A quadratic curve whose control point lies 70 % along the line.
    const float t = glideStep / glideFrames;
    x = startX + t * (2.0f * (1.0f - t) * controlX + t * deltaX);
    y = startY + t * (2.0f * (1.0f - t) * controlY + t * deltaY);
  }
  platform::WarpPointer(window, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void CMouseCursor::Update() {
  if (glideActive) StepGlide();
  // Counted before the visibility check, so the pointer hides in the same frame that reaches the
  // limit.
  CountIdle(false);
  UpdateVisibility();
}

void CMouseCursor::DrawLayers() {
  if (waitIcon != nullptr) DrawGraphicObject(waitIcon, kCurrentState, kMapped);
}

bool CMouseCursor::SetSystemCursor(int32_t kind) { return platform::SetPointerShape(kind); }

void CMouseCursor::Release() {
  if (waitIcon != nullptr) DestroyObjectRecord(waitIcon, 1);
  waitIcon = nullptr;
  // Without a name a later idle count cannot make the icon again.
  waitIconName = nullptr;
}

void CMouseCursor::OnMove(int32_t x, int32_t y) {
  // A repeated position is not input.
  if (x == lastX && y == lastY) return;
  lastX = x;
  lastY = y;
  CountIdle(true);
}

void CMouseCursor::OnLeftDown(int32_t level) {
  if (leftState != 0) return;
  // The press counts at the last moved-to position.
  HitRegion* region = FindRegionAt(lastX, lastY, level);
  if (region != nullptr && region->kind == kOwnerScrollBar && region->owner != 0 &&
      reinterpret_cast<CScrollBar*>(region->owner)->focusEntry == kScrollThumbEntry) {
    BeginRegionCapture(region, lastX, lastY);
    // State 2 records that this press began a capture, so OnLeftUp ends one only then.
    leftState = 2;
  } else {
    leftState = 1;
  }
}

bool CMouseCursor::OnLeftUp() {
  if (leftState == 0) return false;
  if (leftState == 2) EndRegionCapture();
  leftState = 0;
  // The state is cleared first because CountIdle returns at once while a button is held.
  CountIdle(true);
  return true;
}

void CMouseCursor::OnRightDown() {
  if (rightState == 0) rightState = 1;
}

bool CMouseCursor::OnRightUp() {
  if (rightState == 0) return false;
  rightState = 0;
  CountIdle(true);
  return true;
}
