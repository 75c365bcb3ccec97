// The mouse cursor controller: button state, idle hiding and the start of
// scroll-thumb drags.
#pragma once

#include <cstdint>

class CMouseCursor {
 public:
  virtual ~CMouseCursor() = default;
  void Shutdown();
  // Shows the system pointer while a modal box is up.
  void SetModalShown(int32_t shown);
  void OnMove(int32_t x, int32_t y);
  void OnLeftDown(int32_t level);
  // 1 when a left press was in progress.
  int OnLeftUp();
  void OnRightDown();
  void OnRightUp();
};

extern CMouseCursor* g_MouseCursor;
// Shuts the controller down and deletes it; nothing without one.
void DeleteMouseCursor();
