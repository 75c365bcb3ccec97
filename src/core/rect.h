// A screen rectangle: left and top inside, right and bottom outside.
#pragma once

#include <cstdint>

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

inline bool IsRectEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool PtInRect(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
