// Stand-ins until the list widget exists: it keeps its hover state only.
// Each call reports itself.
#include "ui/list_widget.h"

#include "core/stand_in_calls.h"

int CListWidget::HasHover() {
  RecordStandInCall("CListWidget::HasHover");
  return hover != -1;
}
void CListWidget::SetHover(int32_t index) {
  RecordStandInCall("CListWidget::SetHover", index);
  hover = index == -2 ? (hover == -1 ? 0 : hover) : index;
}
int32_t CListWidget::DecideHover(int32_t index) {
  RecordStandInCall("CListWidget::DecideHover", index);
  return -1;
}
