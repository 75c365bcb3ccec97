// Script-made button groups.
#pragma once

#include <cstdint>

constexpr int kMaxButtonGroups = 32;

class CButton {
 public:
  CButton(int32_t groupId, int32_t level, const char* mask) : groupId(groupId), level(level) { (void)mask; }
  virtual ~CButton() = default;
  // True when the decision animation has played out.
  int IsDecideAnimDone();
  void Hide();
  void Lock();
  // Stores the rectangle that clips the group's drawing: left, top, right, bottom.
  void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int HasHover();
  // index: a button, -2 the first selectable button when none is hovered, -1 none.
  void SetHover(int32_t index);
  // index -2 decides the hovered button; returns its id or -1.
  int32_t DecideHover(int32_t index);
  // The pointer left the group: the hovered button's attached children go.
  void DropHoverChildren();
  // The toggle value of a button (0 when absent).
  int32_t GetButtonValue(int32_t index);
  // Shown and not locked.
  int IsActive();
  // A key for the group: returns the pressed button's id or -1; *pressed is
  // set when a press animation started.
  int32_t OnKey(uint32_t key, int32_t* pressed);
  // The toggle value of the first button with the id (0 when none).
  int32_t FindValueById(int32_t id);
  // What the group does once its decision animation ends: 0 delete, 2 hide,
  // 3 lock, other values nothing.
  int32_t afterDecideAction = 0;
  int32_t groupId = 0;
  int32_t level = 0;
  int32_t hover = -1;
  int32_t clipRect[4] = {};  // left, top, right, bottom
};

extern CButton* g_ButtonGroups[kMaxButtonGroups];
// Deletes every group and empties the table.
void FreeButtonGroups();
