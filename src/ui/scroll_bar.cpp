// Stand-ins until scroll bars exist. A bar keeps its value and the focus it
// is given, and moves nothing.
#include "ui/scroll_bar.h"

CScrollBar* g_ScrollBars[kMaxScrollBars];

int CScrollBar::GetSteps(int32_t* line, int32_t* page) {
  *line = *page = 0;
  return 0;
}
void CScrollBar::SetValue(int32_t v) { value = v - base; }
int CScrollBar::SetSteps(int32_t, int32_t) { return 1; }
int32_t CScrollBar::SetRange(int32_t, int32_t) { return 0; }
void CScrollBar::SetLevel(int32_t) {}
void CScrollBar::Show(int32_t) {}
void CScrollBar::Hide() {}
void CScrollBar::SetFocusEntry(int32_t index) {
  focusEntry = index == -2 ? (focusEntry == -1 ? 0 : focusEntry) : index;
}
int CScrollBar::HasFocusEntry() { return focusEntry != -1; }
int32_t CScrollBar::ClickFocusEntry(int32_t) { return -1; }
void CScrollBar::BeginDrag(int32_t, int32_t) {}
Rect CScrollBar::DragTo(int32_t, int32_t) { return Rect{}; }
Rect CScrollBar::EndDrag() { return Rect{}; }
bool CScrollBar::JumpToPointer(int32_t, int32_t, Rect*) { return false; }
void CScrollBar::ApplyValue() {}
int32_t CScrollBar::OnKey(uint32_t) { return -1; }
int32_t CScrollBar::OnWheel(uint32_t) { return 0; }
int CScrollBar::TakesKeys() { return 0; }
