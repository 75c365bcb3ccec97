// Stand-ins until pop-up menus exist: a menu keeps its hover state only.
#include "ui/popup_menu.h"

int CPopupMenu::HasHover() { return hover != -1; }
void CPopupMenu::SetHover(int32_t index) { hover = index == -2 ? (hover == -1 ? 0 : hover) : index; }
int32_t CPopupMenu::DecideItem(int32_t) { return -1; }
void CPopupMenu::SlideInOut(int32_t) {}
CPopupMenu* CPopupMenu::FindRoot() { return this; }
void CPopupMenu::CloseOrCollapse() {}

void ResetPopupMenus() {}
void DeleteAllPopupMenus() {}
void SetAllMenusAutoHide(int32_t) {}
void CloseIdleActiveMenu() {}
