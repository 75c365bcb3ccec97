// Script-made scroll bars.
#pragma once

#include <cstdint>

class CScrollBar {
 public:
  virtual ~CScrollBar() = default;
  // Line and page steps; 1 when steps were set.
  int GetSteps(int32_t* line, int32_t* page);
  // Moves the thumb to value (clamped to the range).
  void SetValue(int32_t value);
  int SetSteps(int32_t line, int32_t page);
  // Range from the minimum to the maximum; 0 when it cannot be set.
  int32_t SetRange(int32_t minimum, int32_t maximum);
  void SetLevel(int32_t level);
  void Show(int32_t show);
  void Hide();
  int32_t value = 0;  // 0 .. range; the value sent out is base + value
  int32_t base = 0;
};

constexpr int kMaxScrollBars = 16;
extern CScrollBar* g_ScrollBars[kMaxScrollBars];
