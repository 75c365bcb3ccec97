// Script-built pop-up and slide-in menus.
#pragma once

#include <cstdint>

class CPopupMenu {
 public:
  virtual ~CPopupMenu() = default;
  int HasHover();
  void SetHover(int32_t index);
  // index -1 is a click outside the items, -2 the hovered item; returns the
  // item's answer, -2 when the menu closed or took the click, -1 nothing.
  int32_t DecideItem(int32_t index);
  // out 1 slides an edge menu onto the screen, 0 back.
  void SlideInOut(int32_t out);
  // The top menu of this menu's chain of sub-menus.
  CPopupMenu* FindRoot();
  void CloseOrCollapse();
  int32_t id = 0;
  int32_t hover = -1;
};

void ResetPopupMenus();
void DeleteAllPopupMenus();
void SetAllMenusAutoHide(int32_t on);
// On a mouse press: closes the active menu when no menu of its chain is hovered.
void CloseIdleActiveMenu();
