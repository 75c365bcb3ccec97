// Stand-ins until button groups exist. A group keeps the hover state it is
// given so that pointer dispatch behaves, and decides nothing. Each call
// reports itself with the group's id first.
#include "ui/button_group.h"

#include "core/stand_in_calls.h"

CButton* g_ButtonGroups[kMaxButtonGroups];

void FreeButtonGroups() {
  for (CButton*& group : g_ButtonGroups) {
    delete group;
    group = nullptr;
  }
}

int CButton::IsDecideAnimDone() {
  RecordStandInCall("CButton::IsDecideAnimDone", groupId);
  return 1;
}
void CButton::Hide() { RecordStandInCall("CButton::Hide", groupId); }
void CButton::Lock() { RecordStandInCall("CButton::Lock", groupId); }
int CButton::HasHover() {
  RecordStandInCall("CButton::HasHover", groupId);
  return hover != -1;
}
void CButton::SetHover(int32_t index) {
  RecordStandInCall("CButton::SetHover", groupId, index);
  hover = index == -2 ? (hover == -1 ? 0 : hover) : index;
}
int32_t CButton::DecideHover(int32_t index) {
  RecordStandInCall("CButton::DecideHover", groupId, index);
  return -1;
}
void CButton::DropHoverChildren() { RecordStandInCall("CButton::DropHoverChildren", groupId); }
int32_t CButton::GetButtonValue(int32_t index) {
  RecordStandInCall("CButton::GetButtonValue", groupId, index);
  return 0;
}
int CButton::IsActive() {
  RecordStandInCall("CButton::IsActive", groupId);
  return 1;
}
int32_t CButton::OnKey(uint32_t key, int32_t* pressed) {
  RecordStandInCall("CButton::OnKey", groupId, key);
  if (pressed != nullptr) *pressed = 0;
  return -1;
}
int32_t CButton::FindValueById(int32_t id) {
  RecordStandInCall("CButton::FindValueById", groupId, id);
  return 0;
}

void CButton::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  clipRect[0] = left;
  clipRect[1] = top;
  clipRect[2] = right;
  clipRect[3] = bottom;
}
