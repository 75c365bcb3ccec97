// Script-made hover areas: rectangles that run a label when the pointer
// enters and another when it leaves. Each area is armed (waiting for the
// pointer to enter) or entered (waiting for it to leave), each state with a
// trigger region of its own. Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rect.h"

class ByteWriter;

class HoverArea {
 public:
  // Replaces the area's region by the armed one; returns the leave label.
  int32_t Arm();
  // Replaces the area's region by the entered one; returns the enter label.
  int32_t OnEnter();
  // Arms the area again (its message window shown again).
  void Rearm();
  // Removes the area's regions: it reacts to nothing until armed again.
  void RemoveRegions();
  // Removes the regions and takes the area out of the list.
  void Unlink();

  HoverArea* prev = nullptr;
  HoverArea* next = nullptr;
  Rect rect{};
  int32_t enterLabel = -1;
  int32_t leaveLabel = -1;
  int32_t key = -1;
  int32_t level = -1;
};

extern HoverArea* g_HoverAreas;

// An area with the key gets the rect and labels (its level stays) and is
// armed; otherwise a new one is appended. Null when memory runs out.
HoverArea* SetHoverArea(int32_t key, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t enterLabel,
                        int32_t leaveLabel, int32_t level);
void DeleteHoverArea(int32_t key);
void MoveHoverArea(int32_t key, int32_t dx, int32_t dy);
HoverArea* FindHoverArea(int32_t key);
void DeleteAllHoverAreas();
void ResetHoverAreas();

// The save block: a count, then per area its rect, labels, key and level.
constexpr size_t kHoverAreaRecordSize = 32;
// With a null writer only the size; otherwise appends the block.
size_t SaveHoverAreas(ByteWriter* out);
// Rebuilds the list from a block at the start of the bytes that remain; the
// bytes read, or 0 when the block does not fit (nothing is changed then).
size_t RestoreHoverAreas(const uint8_t* data, size_t remaining);
