// Stand-ins for the controls that are not built yet. They keep the hover
// state they are given so that pointer dispatch behaves, and decide nothing.
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hover_areas.h"
#include "ui/key_routing.h"
#include "ui/list_widget.h"
#include "ui/mouse_cursor.h"
#include "ui/popup_menu.h"
#include "ui/scroll_bar.h"

CTextBrunch* g_ChoiceMenu = nullptr;
// Static storage starts these tables zeroed, so each slot is null until something is put in it.
CButton* g_ButtonGroups[kMaxButtonGroups];
CScrollBar* g_ScrollBars[kMaxScrollBars];

int CTextBrunch::HasSelection() { return selection != -1; }
// An index of -2 asks for a selection without naming one: 3 stays 3, while -1 becomes 0. Other
// values are stored as given, with no range check, and -1 clears the selection.
void CTextBrunch::SetHoverChoice(int32_t index) { selection = index == -2 ? (selection == -1 ? 0 : selection) : index; }
int32_t CTextBrunch::DecideChoice(int32_t) { return -1; }

// Reports the animation as finished at once, so a caller that polls for its end does not wait.
int CButton::IsDecideAnimDone() { return 1; }
void CButton::Hide() {}
void CButton::Lock() {}

// Both pointers are written without a null test, so callers must pass two real variables.
int CScrollBar::GetSteps(int32_t* line, int32_t* page) {
  *line = *page = 0;
  // The 0 tells the caller that no steps were set, so the zeros are not to be used as step sizes.
  return 0;
}
// Stores the distance from base, because the value sent out is base + value: with base 10, a v of
// 25 is kept as 15.
void CScrollBar::SetValue(int32_t v) { value = v - base; }
int CScrollBar::SetSteps(int32_t, int32_t) { return 1; }
// Leaves base and range as they are, so SetValue goes on subtracting the same base.
int32_t CScrollBar::SetRange(int32_t, int32_t) { return 0; }
void CScrollBar::SetLevel(int32_t) {}
void CScrollBar::Show(int32_t) {}
void CScrollBar::Hide() {}

int CButton::HasHover() { return hover != -1; }
void CButton::SetHover(int32_t index) { hover = index == -2 ? (hover == -1 ? 0 : hover) : index; }
int32_t CButton::DecideHover(int32_t) { return -1; }
void CButton::DropHoverChildren() {}
int32_t CButton::GetButtonValue(int32_t) { return 0; }

int CListWidget::HasHover() { return hover != -1; }
void CListWidget::SetHover(int32_t index) { hover = index == -2 ? (hover == -1 ? 0 : hover) : index; }
int32_t CListWidget::DecideHover(int32_t) { return -1; }

void CScrollBar::SetFocusEntry(int32_t index) {
  // With -2 a focused entry 4 stays 4, and no focus (-1) becomes entry 0.
  focusEntry = index == -2 ? (focusEntry == -1 ? 0 : focusEntry) : index;
}
int CScrollBar::HasFocusEntry() { return focusEntry != -1; }
int32_t CScrollBar::ClickFocusEntry(int32_t) { return -1; }
void CScrollBar::BeginDrag(int32_t, int32_t) {}
Rect CScrollBar::DragTo(int32_t, int32_t) { return Rect{}; }
Rect CScrollBar::EndDrag() { return Rect{}; }
// The thumb rectangle is not written, so it tells the caller nothing after a false.
bool CScrollBar::JumpToPointer(int32_t, int32_t, Rect*) { return false; }

int CPopupMenu::HasHover() { return hover != -1; }
void CPopupMenu::SetHover(int32_t index) { hover = index == -2 ? (hover == -1 ? 0 : hover) : index; }
int32_t CPopupMenu::DecideItem(int32_t) { return -1; }
void CPopupMenu::SlideInOut(int32_t) {}
// Each menu counts as its own root, so the result can be used without a null test.
CPopupMenu* CPopupMenu::FindRoot() { return this; }
void CPopupMenu::CloseOrCollapse() {}

// Arming and entering only hand back a stored label and change no state, so repeated calls give
// the same answer.
int32_t HoverArea::Arm() { return leaveLabel; }
int32_t HoverArea::OnEnter() { return enterLabel; }

CMouseCursor* g_MouseCursor = nullptr;
void CMouseCursor::Shutdown() {}
void CMouseCursor::SetModalShown(int32_t) {}
void ResetPopupMenus() {}
void DeleteAllPopupMenus() {}
void SetAllMenusAutoHide(int32_t) {}
void ResetKeyMapList() {}
void FreeKeyMapList() {}
void ResetHoverAreas() {}
void DeleteAllHoverAreas() {}

int CButton::IsActive() { return 1; }
int32_t CButton::OnKey(uint32_t, int32_t* pressed) {
  // Clears the optional output, so that a caller's old value is not taken for a press.
  if (pressed != nullptr) *pressed = 0;
  return -1;
}
int32_t CButton::FindValueById(int32_t) { return 0; }

void CScrollBar::ApplyValue() {}
int32_t CScrollBar::OnKey(uint32_t) { return -1; }
int32_t CScrollBar::OnWheel(uint32_t) { return 0; }
int CScrollBar::TakesKeys() { return 0; }

int32_t CTextBrunch::OnKey(uint32_t) { return -1; }
int32_t CTextBrunch::AddChoice(const char*, int32_t, int32_t) { return 0; }

void CloseIdleActiveMenu() {}

void CMouseCursor::OnMove(int32_t, int32_t) {}
void CMouseCursor::OnLeftDown(int32_t) {}
int CMouseCursor::OnLeftUp() { return 1; }
void CMouseCursor::OnRightDown() {}
void CMouseCursor::OnRightUp() {}

int32_t DispatchKeyToControls(uint32_t, int32_t) { return -1; }
int32_t ActivateSelectedControl() { return -1; }
