// The mouse cursor controller.
#pragma once

#include <cstdint>

class CMouseCursor {
 public:
  virtual ~CMouseCursor() = default;
  void Shutdown();
  // Shows the system pointer while a modal box is up.
  void SetModalShown(int32_t shown);
};

extern CMouseCursor* g_MouseCursor;
