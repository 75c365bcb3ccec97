// Script-built pop-up and slide-in menus: a background layer with up to 256
// item layers (commands, toggles, sub-menu openers and plain entries). Menus
// pop up in place, or sit at a screen edge and slide in when the pointer
// touches it; sub-menus open beside their item. They take the pointer through
// hit regions of priority 0 and hot keys through a key map, and are drawn as
// an overlay after the scene. Window thread only.
#pragma once

#include <cstdint>

#include "core/rect.h"

struct GraphicObject;

constexpr int kPopupItems = 256;

// Item kinds.
constexpr int32_t kPopupCommand = 0;
constexpr int32_t kPopupToggle = 1;
constexpr int32_t kPopupSubMenu = 2;
constexpr int32_t kPopupPlain = 3;

// Placement modes.
constexpr int32_t kPopupPlaceEdge = 0;
constexpr int32_t kPopupPlaceSubMenu = 1;
constexpr int32_t kPopupPlaceInPlace = 2;

// Edge word: the edge in the low 16 bits, and the auto-hide bit.
constexpr int32_t kEdgeTop = 1;
constexpr int32_t kEdgeBottom = 2;
constexpr int32_t kEdgeLeft = 3;
constexpr int32_t kEdgeRight = 4;
constexpr int32_t kEdgeAutoHide = 0x10000;

struct PopupItem {
  GraphicObject* layer = nullptr;
  Rect rect{};
  int32_t kind = 0;
  int32_t valueA = 0;  // command label, toggle on-value or sub-menu id
  int32_t valueB = 0;  // toggle off-value
  int32_t mask = 0;    // bit 0 shown in the auto-hide variant, bit 1 in the normal one
  int32_t hotKey = 0;
  uint8_t toggleOn = 0;
  uint8_t enabled = 0;
};

class CPopupMenu {
 public:
  explicit CPopupMenu(int32_t menuId = -1) : id(menuId) {}
  // Closes the menu, takes it out of the list and frees its layers.
  virtual ~CPopupMenu();
  CPopupMenu(const CPopupMenu&) = delete;
  CPopupMenu& operator=(const CPopupMenu&) = delete;

  // False when the background cannot be made.
  bool SetBackground(const char* name, int32_t mode, int32_t edgeWord, int32_t triggerLine, int32_t slideBackLine);
  // index -1 takes the first free item; the index used, or -1.
  int32_t AddItem(int32_t index, const char* name, int32_t x, int32_t y, int32_t width, int32_t height);
  // False for an index outside the items, or an item without a layer that is
  // not a plain entry.
  bool SetItemAction(int32_t index, int32_t kind, int32_t mask, int32_t a, int32_t b, int32_t hotKey);
  void SetItemEnabled(int32_t index, int32_t enabled);

  void Open(int32_t variantOn, CPopupMenu* openedBy);
  void Close();
  // The end of a decision: edge menus drop their hover and slide back,
  // pop-ups close.
  void CloseOrCollapse();
  void Suspend(int32_t on);

  int HasHover();
  // index: an item, -2 the first item with a layer, -1 none.
  void SetHover(int32_t index);
  // index -1 is a click outside the items, -2 the hovered item; returns the
  // item's answer, -2 when the menu closed or took the click, -1 nothing.
  int32_t DecideItem(int32_t index);
  // out 1 slides an edge menu onto the screen, 0 back.
  void SlideInOut(int32_t out);
  void SetAutoHide(int32_t on);
  void StepSlide();
  // Moves the background, the items and the sub-menus they open.
  void MoveBy(int32_t dx, int32_t dy);
  // The top menu of this menu's chain of sub-menus.
  CPopupMenu* FindRoot();
  // This menu or a sub-menu open below it has a hovered item.
  bool IsChainHovered();
  void Draw();

  GraphicObject* background = nullptr;
  PopupItem items[kPopupItems];
  uint8_t shown = 0;
  uint8_t hasItems = 0;
  uint8_t slidOut = 0;
  uint8_t keysBound = 0;
  uint8_t suspended = 0;
  int32_t hover = -1;
  int32_t openItem = -1;  // the item whose sub-menu is open
  int32_t mode = 0;
  int32_t edge = 0;
  int32_t triggerLine = 0;
  int32_t slideBackLine = 0;
  int32_t flags = 0;  // bit 0: the toggles form one radio group
  CPopupMenu* prev = nullptr;
  CPopupMenu* next = nullptr;
  CPopupMenu* opener = nullptr;
  int32_t id = -1;
  int32_t variant = 0;
  int32_t slideSteps = 0;
  int32_t slideDx = 0, slideDy = 0;
  int32_t slidX = 0, slidY = 0;
  int32_t stepSize = 0;

 private:
  bool IsAutoHideEdge() const;
  // The region set the menu's state asks for.
  int32_t CurrentRegions() const;
  void RegisterRegions(int32_t which);
  void BindKeys(bool on);
  void CloseSubMenu();
  void OpenSubMenu(int32_t index);
  void PlaceAsSubMenu(int32_t x, int32_t y, int32_t w, int32_t h);
  void PlayLook(int32_t index, int32_t track, int32_t callback);
  void DropHover();
  int32_t ToggleItem(int32_t index);
  void StartSlide(int32_t dx, int32_t dy);
  void FinishSlide();
  void EndSlide();
  bool ItemUsable(int32_t index) const;
  bool moving_ = false;
  bool closing_ = false;
};

extern CPopupMenu* g_PopupMenus;
extern CPopupMenu* g_ActivePopupMenu;
extern int32_t g_SlidingMenuCount;

void ResetPopupMenus();
void DeleteAllPopupMenus();
// Appends a new empty menu; null when memory runs out.
CPopupMenu* CreatePopupMenu(int32_t id);
CPopupMenu* FindPopupMenu(int32_t id);
void DeletePopupMenu(int32_t id);
void SetAllMenusAutoHide(int32_t on);
// Once per frame while a menu slides.
void StepAllMenuSlides();
// On a mouse press: closes the active menu when no menu of its chain is hovered.
void CloseIdleActiveMenu();
// The point lies on a shown menu's background, its frame or an item.
bool IsOnShownPopupMenu(int32_t x, int32_t y);
// The overlay after the scene: each menu with the sub-menus it opened above it.
void DrawAllPopupMenus();
