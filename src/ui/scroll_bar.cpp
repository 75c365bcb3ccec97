// Stand-ins until scroll bars exist. A bar keeps its value and the focus it
// is given, and moves nothing. Each call reports itself.
#include "ui/scroll_bar.h"

#include "core/stand_in_calls.h"

CScrollBar* g_ScrollBars[kMaxScrollBars];

void FreeScrollBars() {
  for (CScrollBar*& bar : g_ScrollBars) {
    delete bar;
    bar = nullptr;
  }
}

int CScrollBar::GetSteps(int32_t* line, int32_t* page) {
  RecordStandInCall("CScrollBar::GetSteps");
  *line = *page = 0;
  return 0;
}
void CScrollBar::SetValue(int32_t v) {
  RecordStandInCall("CScrollBar::SetValue", v);
  value = v - base;
}
int CScrollBar::SetSteps(int32_t line, int32_t page) {
  RecordStandInCall("CScrollBar::SetSteps", line, page);
  return 1;
}
int32_t CScrollBar::SetRange(int32_t minimum, int32_t maximum) {
  RecordStandInCall("CScrollBar::SetRange", minimum, maximum);
  return 0;
}
void CScrollBar::SetLevel(int32_t level) { RecordStandInCall("CScrollBar::SetLevel", level); }
void CScrollBar::Show(int32_t show) { RecordStandInCall("CScrollBar::Show", show); }
void CScrollBar::Hide() { RecordStandInCall("CScrollBar::Hide"); }
void CScrollBar::SetFocusEntry(int32_t index) {
  RecordStandInCall("CScrollBar::SetFocusEntry", index);
  focusEntry = index == -2 ? (focusEntry == -1 ? 0 : focusEntry) : index;
}
int CScrollBar::HasFocusEntry() {
  RecordStandInCall("CScrollBar::HasFocusEntry");
  return focusEntry != -1;
}
int32_t CScrollBar::ClickFocusEntry(int32_t index) {
  RecordStandInCall("CScrollBar::ClickFocusEntry", index);
  return -1;
}
void CScrollBar::BeginDrag(int32_t x, int32_t y) { RecordStandInCall("CScrollBar::BeginDrag", x, y); }
Rect CScrollBar::DragTo(int32_t x, int32_t y) {
  RecordStandInCall("CScrollBar::DragTo", x, y);
  return Rect{};
}
Rect CScrollBar::EndDrag() {
  RecordStandInCall("CScrollBar::EndDrag");
  return Rect{};
}
bool CScrollBar::JumpToPointer(int32_t x, int32_t y, Rect*) {
  RecordStandInCall("CScrollBar::JumpToPointer", x, y);
  return false;
}
void CScrollBar::ApplyValue() { RecordStandInCall("CScrollBar::ApplyValue", base + value); }
int32_t CScrollBar::OnKey(uint32_t key) {
  RecordStandInCall("CScrollBar::OnKey", key);
  return -1;
}
int32_t CScrollBar::OnWheel(uint32_t word) {
  RecordStandInCall("CScrollBar::OnWheel", word);
  return 0;
}
int CScrollBar::TakesKeys() {
  RecordStandInCall("CScrollBar::TakesKeys");
  return 0;
}

void CScrollBar::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  clipRect[0] = left;
  clipRect[1] = top;
  clipRect[2] = right;
  clipRect[3] = bottom;
}
