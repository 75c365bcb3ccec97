// Script-made hover areas: rectangles that run a label when the pointer
// enters and another when it leaves.
#pragma once

#include <cstdint>

class HoverArea {
 public:
  // Replaces the area's region by the armed one; returns the leave label.
  int32_t Arm();
  // Replaces the area's region by the entered one; returns the enter label.
  int32_t OnEnter();
  int32_t enterLabel = 0;
  int32_t leaveLabel = 0;
};

void ResetHoverAreas();
void DeleteAllHoverAreas();
