// Stand-ins until pop-up menus exist: a menu keeps its hover state only.
// Each call reports itself, a menu's with the menu's id first.
#include "ui/popup_menu.h"

#include "core/stand_in_calls.h"

int CPopupMenu::HasHover() {
  RecordStandInCall("CPopupMenu::HasHover", id);
  return hover != -1;
}
void CPopupMenu::SetHover(int32_t index) {
  RecordStandInCall("CPopupMenu::SetHover", id, index);
  hover = index == -2 ? (hover == -1 ? 0 : hover) : index;
}
int32_t CPopupMenu::DecideItem(int32_t index) {
  RecordStandInCall("CPopupMenu::DecideItem", id, index);
  return -1;
}
void CPopupMenu::SlideInOut(int32_t out) { RecordStandInCall("CPopupMenu::SlideInOut", id, out); }
CPopupMenu* CPopupMenu::FindRoot() {
  RecordStandInCall("CPopupMenu::FindRoot", id);
  return this;
}
void CPopupMenu::CloseOrCollapse() { RecordStandInCall("CPopupMenu::CloseOrCollapse", id); }

void ResetPopupMenus() { RecordStandInCall("ResetPopupMenus"); }
void DeleteAllPopupMenus() { RecordStandInCall("DeleteAllPopupMenus"); }
void SetAllMenusAutoHide(int32_t on) { RecordStandInCall("SetAllMenusAutoHide", on); }
void CloseIdleActiveMenu() { RecordStandInCall("CloseIdleActiveMenu"); }
