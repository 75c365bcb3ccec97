// Stand-ins until the list widget exists: it keeps its hover state only.
#include "ui/list_widget.h"

int CListWidget::HasHover() { return hover != -1; }
void CListWidget::SetHover(int32_t index) { hover = index == -2 ? (hover == -1 ? 0 : hover) : index; }
int32_t CListWidget::DecideHover(int32_t) { return -1; }
