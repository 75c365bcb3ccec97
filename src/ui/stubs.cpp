// Stand-ins for controls that are not built yet.
#include "ui/button_group.h"
#include "ui/hit_regions.h"
#include "ui/scroll_bar.h"

CButton* g_ButtonGroups[kMaxButtonGroups];
CScrollBar* g_ScrollBars[kMaxScrollBars];

int CButton::IsDecideAnimDone() { return 1; }
void CButton::Hide() {}
void CButton::Lock() {}
void CButton::SetClipRect(int32_t, int32_t, int32_t, int32_t) {}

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

void ClearAllHovers() {}
