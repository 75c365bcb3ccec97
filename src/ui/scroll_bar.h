// Script-made scroll bars.
#pragma once

#include <cstdint>

#include "core/rect.h"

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
  // index: an entry, -2 entry 0 when nothing has the focus, -1 none.
  void SetFocusEntry(int32_t index);
  int HasFocusEntry();
  // index -2 presses the focused entry; 0, 0x800000 for the special button, -1 nothing.
  int32_t ClickFocusEntry(int32_t index);
  void BeginDrag(int32_t x, int32_t y);
  Rect DragTo(int32_t x, int32_t y);
  Rect EndDrag();
  // A press on the track: centres the thumb on the pointer. False when nothing moved.
  bool JumpToPointer(int32_t x, int32_t y, Rect* thumb);
  // Sends base + value to the bar's target.
  void ApplyValue();
  // Moves by a key or a wheel message word; returns base + value (-1 for
  // another key, 0 for less than a notch).
  int32_t OnKey(uint32_t key);
  int32_t OnWheel(uint32_t word);
  // Nonzero when the bar takes keys and the wheel.
  int TakesKeys();
  // Stores the rectangle that clips the bar's drawing: left, top, right, bottom.
  void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t value = 0;  // 0 .. range; the value sent out is base + value
  int32_t base = 0;
  int32_t focusEntry = -1;
  int32_t clipRect[4] = {};  // left, top, right, bottom
};

constexpr int kMaxScrollBars = 16;
extern CScrollBar* g_ScrollBars[kMaxScrollBars];
// Deletes every bar and empties the table.
void FreeScrollBars();
