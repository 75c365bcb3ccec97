// Stand-ins until button groups exist. A group keeps the hover state it is
// given so that pointer dispatch behaves, and decides nothing.
#include "ui/button_group.h"

CButton* g_ButtonGroups[kMaxButtonGroups];

int CButton::IsDecideAnimDone() { return 1; }
void CButton::Hide() {}
void CButton::Lock() {}
int CButton::HasHover() { return hover != -1; }
void CButton::SetHover(int32_t index) { hover = index == -2 ? (hover == -1 ? 0 : hover) : index; }
int32_t CButton::DecideHover(int32_t) { return -1; }
void CButton::DropHoverChildren() {}
int32_t CButton::GetButtonValue(int32_t) { return 0; }
int CButton::IsActive() { return 1; }
int32_t CButton::OnKey(uint32_t, int32_t* pressed) {
  if (pressed != nullptr) *pressed = 0;
  return -1;
}
int32_t CButton::FindValueById(int32_t) { return 0; }
