/*
 * Runs script-built pop-up menus: background and item layers, the hit regions and hot keys that
 * feed them, sub-menus opened from items, and edge menus that slide in and out. Menus sit in one
 * global list; items name their sub-menus by id, looked up at each use, while opener is a plain
 * pointer. Open binds keys and registers regions, hover and decide calls then change looks, return
 * item values or open sub-menus, and Close undoes it. StepAllMenuSlides advances the slides frame
 * by frame and relies on a shared count that the slide methods keep in step.
 */
#include "ui/popup_menu.h"

#include <cstdlib>
#include <new>

#include "base/layer_priorities.h"
#include "core/capacities.h"
#include "graphics/anim_objects.h"
#include "graphics/graphic_object.h"
#include "graphics/object_creation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "ui/hit_regions.h"
#include "ui/key_routing.h"

CPopupMenu* g_PopupMenus = nullptr;
CPopupMenu* g_ActivePopupMenu = nullptr;
// The number of menus with slideSteps above 0. Whatever takes a menu's steps to or from 0 must
// change it too, or StepAllMenuSlides stops too early or walks the list for nothing.
int32_t g_SlidingMenuCount = 0;

namespace {

constexpr int32_t kAnyLevel = -1;
constexpr int32_t kEdgeMask = 0xFFFF;
constexpr int32_t kRadioFlag = 0x1;
constexpr int32_t kMaskAutoHideVariant = 0x1;
constexpr int32_t kMaskNormalVariant = 0x2;
constexpr int32_t kSlideFrames = 5;
// Sub-menu chains are walked at most this deep, whatever the script linked.
constexpr int kMaxChain = 64;

// Region sets.
constexpr int32_t kRegionsItems = 0;
// With the edge trigger set the items take no hits, and only a strip at the screen edge slides the
// menu out. The slid-out set has the item rects plus a trigger over the area beyond the menu that
// slides it back.
constexpr int32_t kRegionsEdgeTrigger = 1;
constexpr int32_t kRegionsSlidOut = 2;

// Item looks (animation tracks) and the finish callbacks that go with them.
constexpr int32_t kLookNormal = kAnimTrackNormal;
constexpr int32_t kLookHover = kAnimTrackHover;
constexpr int32_t kLookLeave = kAnimTrackLeave;
constexpr int32_t kLookPressed = kAnimTrackPressed;
constexpr int32_t kLookOn = kAnimTrackCheck;
constexpr int32_t kLookHoverOn = kAnimTrackCheckedHover;
constexpr int32_t kLookLeaveOn = kAnimTrackLeaveChecked;
constexpr int32_t kLookOff = kAnimTrackUncheck;
constexpr int32_t kCallbackLeave = kAnimCallbackMenuNormal;
constexpr int32_t kCallbackOn = kAnimCallbackMenuChecked;

// A menu layer: drawn by the menu itself, never by the object table.
GraphicObject* MakeLayer(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  GraphicObject* o = CreateObjectFromName(name, -1, nullptr, 0, 1, nullptr);
  if (o == nullptr) return nullptr;
  o->flags |= kObjectIsChild;
  // Layers start hidden. Open shows the background, and RegisterRegions shows the items that
  // belong to the current variant.
  SetObjectStateBits(o, 0, kStateBitShown);
  return o;
}

void FreeLayer(GraphicObject*& o) {
  if (o != nullptr) DestroyObjectRecord(o, 1);
  o = nullptr;
}

void ShowLayer(GraphicObject* o, bool show) {
  if (o != nullptr) SetObjectStateBits(o, show ? 1 : 0, kStateBitShown);
}

void LayerPos(const GraphicObject* o, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (o != nullptr) GetObjectPositionInt(o, x, y);
}

void LayerSize(const GraphicObject* o, int32_t* w, int32_t* h) {
  *w = *h = 0;
  if (o != nullptr) GetObjectSize(o, w, h);
}

// Script-chosen coordinates wrap in 32 bits rather than overflow.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

int32_t Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// --- the list -------------------------------------------------------------

CPopupMenu* CreatePopupMenu(int32_t id) {
  auto* menu = new (std::nothrow) CPopupMenu(id);
  if (menu == nullptr) return nullptr;
  // Appending keeps creation order, which is also the drawing order within each pass of
  // DrawAllPopupMenus.
  CPopupMenu* last = g_PopupMenus;
  while (last != nullptr && last->next != nullptr) last = last->next;
  menu->prev = last;
  if (last != nullptr) {
    last->next = menu;
  } else {
    g_PopupMenus = menu;
  }
  return menu;
}

CPopupMenu* FindPopupMenu(int32_t id) {
  for (CPopupMenu* m = g_PopupMenus; m != nullptr; m = m->next) {
    if (m->id == id) return m;
  }
  return nullptr;
}

void DeletePopupMenu(int32_t id) { delete FindPopupMenu(id); }

// Each destructor unlinks its menu and so moves the head on, which ends the loop.
void DeleteAllPopupMenus() {
  while (g_PopupMenus != nullptr) delete g_PopupMenus;
  g_ActivePopupMenu = nullptr;
  g_SlidingMenuCount = 0;
}

void ResetPopupMenus() { DeleteAllPopupMenus(); }

void SetAllMenusAutoHide(int32_t on) {
  for (CPopupMenu* m = g_PopupMenus; m != nullptr; m = m->next) m->SetAutoHide(on);
}

void StepAllMenuSlides() {
  if (g_SlidingMenuCount == 0) return;
  for (CPopupMenu* m = g_PopupMenus; m != nullptr; m = m->next) m->StepSlide();
}

void CloseIdleActiveMenu() {
  if (g_ActivePopupMenu != nullptr && !g_ActivePopupMenu->IsChainHovered()) g_ActivePopupMenu->CloseOrCollapse();
}

bool IsOnShownPopupMenu(int32_t x, int32_t y) {
  for (const CPopupMenu* m = g_PopupMenus; m != nullptr; m = m->next) {
    if (!m->shown || m->suspended || m->background == nullptr) continue;
    int32_t left = 0, top = 0, w = 0, h = 0;
    LayerPos(m->background, &left, &top);
    LayerSize(m->background, &w, &h);
    // The right and bottom edges are outside: a background at 100 with width 50 covers 100 to 149.
    if (x >= left && y >= top && x - left < w && y - top < h) return true;
  }
  return false;
}

void DrawAllPopupMenus() {
  // Menus that opened from another one go above the menus they opened from.
  for (CPopupMenu* m = g_PopupMenus; m != nullptr; m = m->next) {
    if (m->opener == nullptr) m->Draw();
  }
  for (CPopupMenu* m = g_PopupMenus; m != nullptr; m = m->next) {
    if (m->opener != nullptr) m->Draw();
  }
}

// --- one menu -------------------------------------------------------------

CPopupMenu::~CPopupMenu() {
  // Done while the menu is still in the list and its layers exist, since closing moves and hides
  // them.
  Close();
  // Close returns at once for a menu that is not shown, so a slide still counted is ended here to
  // keep g_SlidingMenuCount right.
  if (slideSteps > 0) EndSlide();
  if (prev != nullptr) {
    prev->next = next;
  } else if (g_PopupMenus == this) {
    g_PopupMenus = next;
  }
  if (next != nullptr) next->prev = prev;
  // FindRoot follows opener pointers, so none may be left pointing at the deleted menu.
  for (CPopupMenu* m = g_PopupMenus; m != nullptr; m = m->next) {
    if (m->opener == this) m->opener = nullptr;
  }
  if (g_ActivePopupMenu == this) g_ActivePopupMenu = nullptr;
  BindKeys(false);
  // Regions and key maps refer to the menu by address, so both go before its memory does, also
  // when Close had nothing to do.
  RemoveOwnerRegions(OwnerOf(this), -1);
  FreeLayer(background);
  for (PopupItem& item : items) FreeLayer(item.layer);
}

bool CPopupMenu::IsAutoHideEdge() const {
  const int32_t e = edge & kEdgeMask;
  return mode == kPopupPlaceEdge && e >= kEdgeTop && e <= kEdgeRight && (edge & kEdgeAutoHide) != 0;
}

int32_t CPopupMenu::CurrentRegions() const {
  if (variant == 0 || !IsAutoHideEdge()) return kRegionsItems;
  // slidOut is set when a slide starts, so slideSteps is tested too: the edge trigger stays in
  // place until the menu has come to rest.
  return slidOut && slideSteps == 0 ? kRegionsSlidOut : kRegionsEdgeTrigger;
}

bool CPopupMenu::ItemUsable(int32_t index) const {
  if (index < 0 || index >= kPopupItems) return false;
  const PopupItem& item = items[index];
  // A plain item may do without a layer, as a bare hot key for instance; the other kinds need one.
  return item.enabled && (item.layer != nullptr || item.kind == kPopupPlain);
}

bool CPopupMenu::SetBackground(const char* name, int32_t placement, int32_t edgeWord, int32_t trigger,
                               int32_t slideBack) {
  // The old background is freed before the new one is made. When the name gives no layer, the menu
  // has no background and keeps its old placement fields.
  FreeLayer(background);
  background = MakeLayer(name);
  if (background == nullptr) return false;
  mode = placement;
  edge = edgeWord;
  triggerLine = trigger;
  slideBackLine = slideBack;
  if (mode == kPopupPlaceEdge && (edge & kEdgeMask) != 0) {
    int32_t w = 0, h = 0;
    LayerSize(background, &w, &h);
    const bool hidden = (edge & kEdgeAutoHide) != 0;
    int32_t x = 0, y = 0;
    // A hidden menu lies just outside its edge, one full size away, which is the distance
    // SlideInOut moves it. A top menu 120 high starts at y -120 and slides by 120 to 0.
    switch (edge & kEdgeMask) {
      case kEdgeTop: y = hidden ? -h : 0; break;
      case kEdgeBottom: y = hidden ? kScreenHeight : kScreenHeight - h; break;
      case kEdgeLeft: x = hidden ? -w : 0; break;
      case kEdgeRight: x = hidden ? kScreenWidth : kScreenWidth - w; break;
      default: break;
    }
    SetObjectPosition(background, static_cast<float>(x), static_cast<float>(y), 0);
  }
  // Kept as games expect it: the edge word doubles as the menu flags, so the
  // toggles of top- and left-edge menus form a radio group.
  if (mode == kPopupPlaceEdge || mode == kPopupPlaceSubMenu) flags = edgeWord;
  return true;
}

int32_t CPopupMenu::AddItem(int32_t index, const char* name, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (index == -1) {
    for (int32_t i = 0; i < kPopupItems && index == -1; ++i) {
      // A place is free when it has no layer. With every place taken the index stays -1 and the
      // range check below refuses it.
      if (items[i].layer == nullptr) index = i;
    }
  }
  if (index < 0 || index >= kPopupItems) return -1;
  // The new layer is made before the old one is freed, so a failed load leaves the item as it was.
  GraphicObject* layer = MakeLayer(name);
  if (layer == nullptr) return -1;
  PopupItem& item = items[index];
  FreeLayer(item.layer);
  item.layer = layer;
  int32_t bx = 0, by = 0;
  LayerPos(background, &bx, &by);
  MoveObject(layer, static_cast<float>(bx), static_cast<float>(by), 0);
  // Item positions are relative to the background: at 100, 50 an item at 10, 20 of size 80 by 30
  // gets the rect 110, 70, 190, 100. SetBackground does not move existing items, so the background
  // must be in place first.
  const int64_t left = int64_t{bx} + x;
  const int64_t top = int64_t{by} + y;
  item.rect = Rect{Wrap(left), Wrap(top), Wrap(left + width), Wrap(top + height)};
  hasItems = 1;
  return index;
}

bool CPopupMenu::SetItemAction(int32_t index, int32_t kind, int32_t mask, int32_t a, int32_t b, int32_t hotKey) {
  if (index < 0 || index >= kPopupItems) return false;
  PopupItem& item = items[index];
  if (item.layer == nullptr && kind != kPopupPlain) return false;
  item.kind = kind;
  item.mask = mask;
  item.valueA = a;
  if (item.layer != nullptr) item.valueB = b;
  item.hotKey = hotKey;
  item.enabled = 1;
  hasItems = 1;
  return true;
}

void CPopupMenu::SetItemEnabled(int32_t index, int32_t enabled) {
  if (index < 0 || index >= kPopupItems) return;
  items[index].enabled = enabled != 0 ? 1 : 0;
  // An open menu follows at once.
  if (shown && !suspended) {
    // BindKeys and RegisterRegions both leave out disabled items, so running them again is enough
    // to add or drop this one.
    BindKeys(true);
    RegisterRegions(CurrentRegions());
  }
}

// Replaces the menu's whole region set and brings the items' visibility in line with it, so it can
// be called again after any change of state.
void CPopupMenu::RegisterRegions(int32_t which) {
  RemoveOwnerRegions(OwnerOf(this), -1);
  if (variant == 0) which = kRegionsItems;
  // An item with mask 3 shows in both variants, one with mask 1 only while auto-hide is on, and
  // one with mask 2 only while it is off.
  const int32_t bit = variant != 0 ? kMaskAutoHideVariant : kMaskNormalVariant;
  HitRegion* region = nullptr;
  // For the edge trigger the region stays null, and the loop below then only shows or hides
  // layers.
  if (which != kRegionsEdgeTrigger) {
    region = CreateHitRegion(kPopupMenuHitPriority, kAnyLevel);
    if (region != nullptr) {
      region->SetOwner(kOwnerPopupMenu, OwnerOf(this));
      if (!region->SetType(kRegionRectList, nullptr)) {
        DeleteHitRegion(region);
        region = nullptr;
      }
    }
  }
  // The items show by the variant's mask bit, also while the menu slides in.
  for (int32_t i = 0; i < kPopupItems; ++i) {
    PopupItem& item = items[i];
    if (item.layer == nullptr) continue;
    const bool on = item.enabled && (item.mask & bit) != 0;
    ShowLayer(item.layer, on);
    // The items share one region, and the item index goes in with the rect to tell them apart.
    if (on && region != nullptr) region->SetRect(item.rect, i);
  }
  auto trigger = [this](int32_t kind, const Rect& rect) {
    HitRegion* r = CreateHitRegion(kMenuTriggerHitPriority, kAnyLevel);
    if (r == nullptr) return;
    r->SetOwner(kind, OwnerOf(this));
    if (!r->SetType(kRegionRectList, nullptr)) {
      DeleteHitRegion(r);
      return;
    }
    r->SetRect(rect, 0);
  };
  const int32_t a = triggerLine;
  const int32_t b = slideBackLine;
  if (which == kRegionsEdgeTrigger) {
    // The trigger line bounds a strip along the menu's own edge. For a top menu a line of 8 makes
    // the strip from 0 to 8 over the full screen width; for bottom and right menus the strip runs
    // from the line to the screen edge.
    switch (edge & kEdgeMask) {
      case kEdgeTop: trigger(kOwnerMenuSlideOut, Rect{0, 0, kScreenWidth, a}); break;
      case kEdgeBottom: trigger(kOwnerMenuSlideOut, Rect{0, a, kScreenWidth, kScreenHeight}); break;
      case kEdgeLeft: trigger(kOwnerMenuSlideOut, Rect{0, 0, a, kScreenHeight}); break;
      case kEdgeRight: trigger(kOwnerMenuSlideOut, Rect{a, 0, kScreenWidth, kScreenHeight}); break;
      default: break;
    }
  } else if (which == kRegionsSlidOut) {
    // The slide-back line bounds the rest of the screen, on the far side from the edge. For a top
    // menu a line of 150 makes everything from 150 down slide it back.
    switch (edge & kEdgeMask) {
      case kEdgeTop: trigger(kOwnerMenuSlideBack, Rect{0, b, kScreenWidth, kScreenHeight}); break;
      case kEdgeBottom: trigger(kOwnerMenuSlideBack, Rect{0, 0, kScreenWidth, b}); break;
      case kEdgeLeft: trigger(kOwnerMenuSlideBack, Rect{b, 0, kScreenWidth, kScreenHeight}); break;
      case kEdgeRight: trigger(kOwnerMenuSlideBack, Rect{0, 0, b, kScreenHeight}); break;
      default: break;
    }
  }
}

void CPopupMenu::BindKeys(bool on) {
  // Removing first keeps a menu to one key map however often it is bound, and drops keys of items
  // that are no longer usable.
  RemoveKeyMapNode(this);
  keysBound = 0;
  if (!on) return;
  KeyMapNode* node = AddKeyMapNode(kPopupMenuHitPriority, kAnyLevel);
  if (node == nullptr) return;
  node->SetControl(kOwnerPopupMenu, this);
  for (int32_t i = 0; i < kPopupItems; ++i) {
    // The key is mapped to the item index, which DispatchKeyToControls hands to the decide
    // operation of this kind. Hot key 0 means none, and SetKey refuses keys outside its table.
    if (ItemUsable(i) && items[i].hotKey != 0) node->SetKey(items[i].hotKey, i);
  }
  keysBound = 1;
}

void CPopupMenu::PlaceAsSubMenu(int32_t x, int32_t y, int32_t w, int32_t h) {
  // An edge menu keeps its place at the screen edge, even when an item links to it.
  if (mode == kPopupPlaceEdge) return;
  int32_t bw = 0, bh = 0, bx = 0, by = 0;
  LayerSize(background, &bw, &bh);
  LayerPos(background, &bx, &by);
  int64_t tx = 0, ty = 0;
  // Finds the target beside the item and moves by the difference. For an item at 100, 40 of size
  // 80 by 20 that opens to the right, the target is 180, 40, so a background at 30, 40 moves by
  // 150, 0; the next opening finds a difference of 0.
  switch (edge & kEdgeMask) {
    case kEdgeTop:
      tx = x;
      ty = int64_t{y} - bh;
      break;
    case kEdgeBottom:
      tx = x;
      ty = int64_t{y} + h;
      break;
    case kEdgeLeft:
      tx = int64_t{x} - bw;
      ty = y;
      break;
    case kEdgeRight:
      tx = int64_t{x} + w;
      ty = y;
      break;
    default: return;
  }
  // Placed beside the item, not moved again by every opening.
  MoveBy(Wrap(tx - bx), Wrap(ty - by));
}

void CPopupMenu::Open(int32_t variantOn, CPopupMenu* openedBy) {
  // Opening a menu that is already shown only stores the variant; its opener, keys and regions
  // stay as they are.
  if (shown) {
    variant = variantOn;
    return;
  }
  if (mode != 3) {
    // A sub-menu that opens this menu again must not drag it along.
    moving_ = true;
    for (PopupItem& item : items) {
      if (item.layer == nullptr || item.kind != kPopupSubMenu) continue;
      // For the sub-menu kind valueA holds the id of the menu to open.
      CPopupMenu* sub = FindPopupMenu(item.valueA);
      if (sub == nullptr || sub == this) continue;
      int32_t x = 0, y = 0, w = 0, h = 0;
      LayerPos(item.layer, &x, &y);
      LayerSize(item.layer, &w, &h);
      sub->PlaceAsSubMenu(x, y, w, h);
    }
    moving_ = false;
  }
  variant = variantOn;
  BindKeys(true);
  RegisterRegions(CurrentRegions());
  // RegisterRegions has already shown the items, so only the background is left.
  ShowLayer(background, true);
  opener = openedBy;
  suspended = 0;
  shown = 1;
}

void CPopupMenu::Close() {
  if (!shown || closing_) return;
  closing_ = true;
  // Cleared before anything else so that MoveBy below registers no regions for a closing menu, and
  // a chain of sub-menus that leads back here stops at the test above.
  shown = 0;
  CloseSubMenu();
  BindKeys(false);
  RemoveOwnerRegions(OwnerOf(this), -1);
  if (slideSteps > 0) EndSlide();
  if (slidOut) {
    // slidX and slidY hold the distance moved so far, so a menu closed in mid-slide also returns
    // to its hidden place: after two steps of 25 it goes back by 50.
    MoveBy(-slidX, -slidY);
    slidX = slidY = 0;
    slidOut = 0;
  }
  ShowLayer(background, false);
  for (PopupItem& item : items) ShowLayer(item.layer, false);
  opener = nullptr;
  hover = -1;
  suspended = 0;
  if (g_ActivePopupMenu == this) g_ActivePopupMenu = nullptr;
  closing_ = false;
}

void CPopupMenu::CloseSubMenu() {
  if (openItem < 0 || openItem >= kPopupItems) return;
  const int32_t index = openItem;
  // Cleared before the sub-menu closes, so a call that comes back here finds nothing open.
  openItem = -1;
  CPopupMenu* sub = FindPopupMenu(items[index].valueA);
  if (sub != nullptr && sub != this) sub->Close();
}

void CPopupMenu::OpenSubMenu(int32_t index) {
  CPopupMenu* sub = FindPopupMenu(items[index].valueA);
  if (sub == nullptr || sub == this) return;
  sub->Open(variant, this);
  // Set only when the linked menu exists, so openItem does not name an item whose sub-menu could
  // not be opened.
  openItem = index;
}

void CPopupMenu::DropHover() {
  if (hover >= 0 && hover < kPopupItems) PlayLook(hover, kLookNormal, 0);
  hover = -1;
}

void CPopupMenu::CloseOrCollapse() {
  CloseSubMenu();
  // An edge menu stays shown and only slides back if it was out; sub-menus and in-place menus
  // close for good.
  if (mode == kPopupPlaceEdge) {
    DropHover();
    SlideInOut(0);
    if (g_ActivePopupMenu == this) g_ActivePopupMenu = nullptr;
  } else if (mode == kPopupPlaceSubMenu || mode == kPopupPlaceInPlace) {
    Close();
  }
}

void CPopupMenu::Suspend(int32_t on) {
  // Only input is taken away: shown stays set, so Draw goes on drawing the menu. Resuming builds
  // keys and regions again from the current item states.
  if (on) {
    CloseSubMenu();
    BindKeys(false);
    RemoveOwnerRegions(OwnerOf(this), -1);
    suspended = 1;
  } else if (suspended) {
    suspended = 0;
    // A closed menu owns no regions.
    if (shown) {
      BindKeys(true);
      RegisterRegions(CurrentRegions());
    }
  }
}

// A sliding menu answers no hover query: its rectangles are still moving.
int CPopupMenu::HasHover() { return hover != -1 && slideSteps == 0 ? 1 : 0; }

void CPopupMenu::PlayLook(int32_t index, int32_t track, int32_t callback) {
  GraphicObject* layer = items[index].layer;
  if (layer == nullptr) return;
  PlayObjectAnimTrack(layer, track);
  // The callback is set after the track has started, and only on a layer with an animation loaded.
  if (callback != 0 && HasObjectAnimLoaded(layer)) SetObjectAnimCallback(layer, callback, this, index);
}

void CPopupMenu::SetHover(int32_t index) {
  if (index == -2) {
    index = -1;
    for (int32_t i = 0; i < kPopupItems && index == -1; ++i) {
      if (items[i].layer != nullptr) index = i;
    }
  }
  // An index out of range or without a layer counts as leaving the items, so a new hover is either
  // -1 or an item with a layer.
  if (index < -1 || index >= kPopupItems || (index >= 0 && items[index].layer == nullptr)) index = -1;
  if (index == hover) return;
  if (hover >= 0 && hover < kPopupItems) {
    PlayLook(hover, items[hover].toggleOn ? kLookLeaveOn : kLookLeave, kCallbackLeave);
  }
  if (index >= 0) {
    PlayLook(index, items[index].toggleOn ? kLookHoverOn : kLookHover, 0);
    // Moving onto another item closes the open sub-menu and opens the new
    // item's own.
    if (openItem != -1 && openItem != index) {
      CloseSubMenu();
      // Reached only when a sub-menu was open; the first one needs a decide. After a stop on an
      // item without a sub-menu openItem is -1, and hovering opens nothing until the next decide.
      if (items[index].kind == kPopupSubMenu) OpenSubMenu(index);
    }
  }
  hover = index;
}

// Flips the item and returns the value for its new state: valueA when it goes on, valueB when it
// goes off.
int32_t CPopupMenu::ToggleItem(int32_t index) {
  PopupItem& item = items[index];
  item.toggleOn = item.toggleOn ? 0 : 1;
  if (item.toggleOn) {
    PlayLook(index, kLookOn, kCallbackOn);
    return item.valueA;
  }
  PlayLook(index, kLookOff, kCallbackLeave);
  return item.valueB;
}

// Index -1 cancels the menu and -2 decides the hovered item. The answer is the item's value, -2
// when the menu dealt with the input itself, or -1 when there was nothing to decide.
int32_t CPopupMenu::DecideItem(int32_t index) {
  if (!shown || !hasItems) return -1;
  if (index == -1) {
    if (mode == kPopupPlaceEdge) {
      DropHover();
      // An edge menu stays shown on a cancel. It answers -2 when it was out or had a sub-menu
      // open, and -1 when there was nothing to fold back.
      if (slidOut || openItem != -1) {
        SlideInOut(0);
        return -2;
      }
      return -1;
    }
    Close();
    return mode == kPopupPlaceSubMenu ? -2 : -1;
  }
  if (index == -2) index = hover;
  if (!ItemUsable(index)) return -1;
  // A hot key can decide an item in mid-slide, so the menu is first put at its final place with
  // the regions for it.
  FinishSlide();
  PopupItem& item = items[index];
  switch (item.kind) {
    case kPopupCommand: PlayLook(index, kLookPressed, kCallbackLeave); return item.valueA;
    case kPopupToggle:
      // In a radio group the toggles that were on go off first, and their valueB is dropped; only
      // the chosen item's value is returned. Choosing the one that is on still switches it off.
      if (flags & kRadioFlag) {
        for (int32_t i = 0; i < kPopupItems; ++i) {
          if (i != index && items[i].kind == kPopupToggle && items[i].toggleOn) ToggleItem(i);
        }
      }
      return ToggleItem(index);
    case kPopupSubMenu:
      // Deciding the item whose sub-menu is open closes it again, without a pressed look.
      if (openItem == index) {
        CloseSubMenu();
      } else {
        CloseSubMenu();
        OpenSubMenu(index);
        PlayLook(index, kLookPressed, kCallbackLeave);
      }
      // Only a menu that is not itself a sub-menu becomes the active one, since IsChainHovered
      // walks down from there. The former active menu is folded first, because CloseOrCollapse may
      // clear the global.
      if (mode != kPopupPlaceSubMenu) {
        if (g_ActivePopupMenu != nullptr && g_ActivePopupMenu != this) g_ActivePopupMenu->CloseOrCollapse();
        g_ActivePopupMenu = this;
      }
      return -2;
    case kPopupPlain: DropHover(); return item.valueA;
    default: return -1;
  }
}

void CPopupMenu::StartSlide(int32_t dx, int32_t dy) {
  // A slide that starts over is already in the count.
  if (slideSteps == 0) ++g_SlidingMenuCount;
  slideSteps = kSlideFrames;
  slideDx = dx;
  slideDy = dy;
  slidX = slidY = 0;
  const int32_t ax = std::abs(dx);
  const int32_t ay = std::abs(dy);
  // A distance of 120 gives steps of 25: four of them make 100, and the last frame adds 20.
  // Rounding up can overshoot a short way: for 3 the step is 1, four steps make 4, and the last
  // frame moves back by 1.
  stepSize = (ax > ay ? ax : ay) / kSlideFrames + 1;
}

void CPopupMenu::EndSlide() {
  if (slideSteps <= 0) return;
  slideSteps = 0;
  if (g_SlidingMenuCount > 0) --g_SlidingMenuCount;
}

void CPopupMenu::StepSlide() {
  if (slideSteps <= 0) return;
  if (--slideSteps > 0) {
    const int32_t mx = Sign(slideDx) * stepSize;
    const int32_t my = Sign(slideDy) * stepSize;
    slidX += mx;
    slidY += my;
    MoveBy(mx, my);
    return;
  }
  // The last frame lands exactly on the target.
  const int32_t mx = slideDx - slidX;
  const int32_t my = slideDy - slidY;
  slidX = slideDx;
  slidY = slideDy;
  // slideSteps is already 0 here, so EndSlide would no longer count this menu down.
  if (g_SlidingMenuCount > 0) --g_SlidingMenuCount;
  MoveBy(mx, my);
  RegisterRegions(kRegionsSlidOut);
}

void CPopupMenu::FinishSlide() {
  if (slideSteps <= 0) return;
  // With one step left StepSlide takes its last-frame branch and moves the rest at once: 70 when
  // 50 of 120 is done.
  slideSteps = 1;
  StepSlide();
}

void CPopupMenu::SlideInOut(int32_t out) {
  if (!shown || !hasItems) return;
  if (out) {
    // slidOut is already set during a slide, so a second trigger does not start it over.
    if (slidOut || !IsAutoHideEdge() || variant == 0) return;
    int32_t w = 0, h = 0;
    LayerSize(background, &w, &h);
    switch (edge & kEdgeMask) {
      case kEdgeTop: StartSlide(0, h); break;
      case kEdgeBottom: StartSlide(0, -h); break;
      case kEdgeLeft: StartSlide(w, 0); break;
      case kEdgeRight: StartSlide(-w, 0); break;
      default: return;
    }
    // Set at the start, so that closing or folding back in mid-slide knows there is a distance to
    // undo.
    slidOut = 1;
    return;
  }
  if (!slidOut) return;
  EndSlide();
  // Sliding back is a single jump by the distance moved so far. The flag falls before MoveBy, so
  // CurrentRegions no longer names the slid-out set there, and the edge trigger is registered once
  // the menu is back.
  slidOut = 0;
  MoveBy(-slidX, -slidY);
  slidX = slidY = 0;
  RegisterRegions(kRegionsEdgeTrigger);
}

void CPopupMenu::SetAutoHide(int32_t on) {
  if (!IsAutoHideEdge()) return;
  variant = on;
  // Folding back registers the edge trigger, so the set for the new variant is put in place after
  // it.
  if (slidOut) SlideInOut(0);
  if (shown && !suspended) RegisterRegions(on ? kRegionsEdgeTrigger : kRegionsItems);
}

void CPopupMenu::MoveBy(int32_t dx, int32_t dy) {
  // A sub-menu may open its own opener again: each menu moves once.
  if (moving_) return;
  moving_ = true;
  if (background != nullptr) MoveObject(background, static_cast<float>(dx), static_cast<float>(dy), 0);
  for (PopupItem& item : items) {
    if (item.layer != nullptr) MoveObject(item.layer, static_cast<float>(dx), static_cast<float>(dy), 0);
    Rect& r = item.rect;
    r = Rect{Wrap(int64_t{r.left} + dx), Wrap(int64_t{r.top} + dy), Wrap(int64_t{r.right} + dx),
             Wrap(int64_t{r.bottom} + dy)};
  }
  for (PopupItem& item : items) {
    if (item.layer == nullptr || item.kind != kPopupSubMenu) continue;
    CPopupMenu* sub = FindPopupMenu(item.valueA);
    // Linked sub-menus move along whether they are open or not, which keeps them beside their
    // items.
    if (sub != nullptr && sub != this) sub->MoveBy(dx, dy);
  }
  // The item regions follow a menu that stands still on the screen.
  if (shown && !suspended && slideSteps == 0 && CurrentRegions() != kRegionsEdgeTrigger) {
    // Left out during a slide because StepSlide registers the regions at the end, and for the edge
    // trigger because its strip depends on the trigger line and not on where the menu is.
    RegisterRegions(CurrentRegions());
  }
  moving_ = false;
}

CPopupMenu* CPopupMenu::FindRoot() {
  CPopupMenu* m = this;
  // Stops at a circle that leads back to this menu; the step limit ends one that does not pass
  // through it.
  for (int n = 0; n < kMaxChain && m->opener != nullptr && m->opener != this; ++n) m = m->opener;
  return m;
}

bool CPopupMenu::IsChainHovered() {
  CPopupMenu* m = this;
  for (int n = 0; n < kMaxChain && m != nullptr; ++n) {
    if (m->hover != -1) return true;
    // Goes down the chain by each menu's open item. The walk ends without a hover when no sub-menu
    // is open or the id finds no menu, and the step limit ends a circle.
    if (m->openItem < 0 || m->openItem >= kPopupItems) return false;
    CPopupMenu* sub = FindPopupMenu(m->items[m->openItem].valueA);
    if (sub == m) return false;
    m = sub;
  }
  return false;
}

void CPopupMenu::Draw() {
  if (!shown) return;
  // The background is drawn before the items, or it would cover them.
  DrawGraphicObject(background, kCurrentState, kMapped);
  for (PopupItem& item : items) {
    if (item.layer != nullptr) DrawGraphicObject(item.layer, kCurrentState, kMapped);
  }
}
