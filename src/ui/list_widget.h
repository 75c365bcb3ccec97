// The list widget: a column of entries with look states. Only the pointer
// dispatch reaches it.
#pragma once

#include <cstdint>

class CListWidget {
 public:
  virtual ~CListWidget() = default;
  int HasHover();
  void SetHover(int32_t index);
  int32_t DecideHover(int32_t index);
  int32_t hover = -1;
};
