// The mouse cursor controller. The pointer is always the system's; the
// controller tracks the two buttons (and starts scroll-thumb drags), hides the
// pointer after frames without input, shows a wait icon after frames without
// input, glides the pointer to a point and chooses its shape. Window thread
// only; positions are game-space unless said otherwise.
#pragma once

#include <cstdint>

#include "platform/window.h"

struct GraphicObject;

class CMouseCursor {
 public:
  CMouseCursor() = default;
  virtual ~CMouseCursor();
  CMouseCursor(const CMouseCursor&) = delete;
  CMouseCursor& operator=(const CMouseCursor&) = delete;

  void SetWindow(platform::WindowHandle w) { window = w; }
  // 0: never hide.
  void SetIdleFrames(int32_t frames) { idleLimit = frames; }
  // 0 switches gliding off; values above 5000 glide in one step.
  void SetGlideSpeed(int32_t value);
  // The name stays owned by the scenario's file-name table. 0 frames: never.
  void SetWaitIcon(const char* name, int32_t delayFrames, int32_t flags);
  // While set, the idle hide does not hide the pointer (choices offered).
  void SetForceVisible(int32_t on) { forceVisible = on != 0; }
  // Shows the system pointer while a modal box is up.
  void SetModalShown(int32_t shown) { modalShown = shown != 0; }

  void OnMove(int32_t x, int32_t y);
  void OnLeftDown(int32_t level);
  // True when a left press was in progress.
  bool OnLeftUp();
  void OnRightDown();
  // True when a right press was in progress.
  bool OnRightUp();

  // Glides the system pointer to a game-space point over several frames.
  void GlideTo(int32_t x, int32_t y);
  // Once per drawn frame: the glide step, the idle count, the pointer's visibility.
  void Update();
  // The last overlay of a frame: the wait icon.
  void DrawLayers();
  // 0 the system arrow, 1 the engine's own pointer; false for other kinds.
  bool SetSystemCursor(int32_t kind);
  // Destroys the wait icon at once and forgets its name.
  void Release();
  void Shutdown() { Release(); }

  platform::WindowHandle window = 0;
  bool idleHidden = false;
  bool modalShown = false;
  bool forceVisible = false;
  bool glideActive = false;
  bool systemCursorShown = true;
  int32_t idleCount = 0;
  int32_t idleLimit = 0;
  float glideValue = 0.0f;
  float glideStep = 0.0f;
  float glideFrames = 0.0f;
  float controlX = 0.0f, controlY = 0.0f;
  float startX = 0.0f, startY = 0.0f;
  float deltaX = 0.0f, deltaY = 0.0f;
  int32_t leftState = 0;  // 0 up, 1 pressed, 2 pressed on a scroll thumb (capture held)
  int32_t rightState = 0;
  int32_t lastX = 0, lastY = 0;
  const char* waitIconName = nullptr;
  GraphicObject* waitIcon = nullptr;
  int32_t waitDelay = 0;
  int32_t waitCount = 0;
  bool waitShown = false;
  int32_t waitFlags = 0;

 private:
  void CountIdle(bool activity);
  void ShowWaitIcon(bool on);
  void UpdateVisibility();
  void StepGlide();
};

extern CMouseCursor* g_MouseCursor;
// Shuts the controller down and deletes it; nothing without one.
void DeleteMouseCursor();
// A new controller in place of the old one, which is deleted first; null
// when there is no memory for it.
CMouseCursor* NewMouseCursor();
