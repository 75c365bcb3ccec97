// The controls behind each owner kind of the hit regions.
#include "ui/hit_region_owners.h"

#include "graphics/layer_animation.h"
#include "graphics/object_table.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hit_regions.h"
#include "ui/hover_areas.h"
#include "ui/list_widget.h"
#include "ui/popup_menu.h"
#include "ui/scroll_bar.h"

namespace {

template <typename T>
T* As(uintptr_t owner) {
  return reinterpret_cast<T*>(owner);
}

int32_t ScrollBarNumber(uintptr_t owner) {
  for (int i = 0; i < kMaxScrollBars; ++i) {
    if (OwnerOf(g_ScrollBars[i]) == owner) return i;
  }
  return -1;
}

// The hover query and hover change of the controls that keep one hovered entry.
template <typename T>
HitRegionOwnerOps HoverOwnerOps() {
  HitRegionOwnerOps ops;
  ops.hasHover = [](uintptr_t o) { return As<T>(o)->HasHover(); };
  ops.setHover = [](uintptr_t o, int32_t index) { As<T>(o)->SetHover(index); };
  return ops;
}

HitRegionOwnerOps ChoiceMenuOps() {
  HitRegionOwnerOps ops;
  ops.hasHover = [](uintptr_t o) { return As<CTextBrunch>(o)->HasSelection(); };
  ops.setHover = [](uintptr_t o, int32_t index) { As<CTextBrunch>(o)->SetHoverChoice(index); };
  ops.decide = [](uintptr_t o, FocusDecision* info) {
    CTextBrunch* menu = As<CTextBrunch>(o);
    *info = FocusDecision{};
    info->entry = menu->selection;
    info->result = menu->DecideChoice(-2);
    return kDecideChoice;
  };
  return ops;
}

HitRegionOwnerOps ButtonGroupOps() {
  HitRegionOwnerOps ops = HoverOwnerOps<CButton>();
  ops.leave = [](uintptr_t o) { As<CButton>(o)->DropHoverChildren(); };
  ops.decide = [](uintptr_t o, FocusDecision* info) {
    CButton* group = As<CButton>(o);
    *info = FocusDecision{};
    info->group = group->groupId;
    info->entry = group->hover;
    info->result = group->DecideHover(-2);
    info->value = group->GetButtonValue(info->entry);
    return kDecideButton;
  };
  return ops;
}

HitRegionOwnerOps ListWidgetOps() {
  HitRegionOwnerOps ops = HoverOwnerOps<CListWidget>();
  ops.decide = [](uintptr_t o, FocusDecision* info) {
    CListWidget* list = As<CListWidget>(o);
    *info = FocusDecision{};
    info->entry = list->hover;
    info->result = list->DecideHover(-2);
    return kDecideList;
  };
  return ops;
}

HitRegionOwnerOps ScrollBarOps() {
  HitRegionOwnerOps ops;
  ops.hasHover = [](uintptr_t o) { return As<CScrollBar>(o)->HasFocusEntry(); };
  ops.setHover = [](uintptr_t o, int32_t index) { As<CScrollBar>(o)->SetFocusEntry(index); };
  ops.decide = [](uintptr_t o, FocusDecision* info) {
    CScrollBar* bar = As<CScrollBar>(o);
    *info = FocusDecision{};
    info->group = ScrollBarNumber(o);
    info->entry = bar->focusEntry;
    info->result = bar->ClickFocusEntry(-2);
    return kDecideScrollEntry;
  };
  ops.beginDrag = [](uintptr_t o, int32_t x, int32_t y) { As<CScrollBar>(o)->BeginDrag(x, y); };
  ops.dragTo = [](uintptr_t o, int32_t x, int32_t y) {
    CScrollBar* bar = As<CScrollBar>(o);
    int32_t before = bar->value;
    bar->DragTo(x, y);
    return bar->value != before ? 1 : 0;
  };
  ops.endDrag = [](uintptr_t o) { As<CScrollBar>(o)->EndDrag(); };
  ops.jumpTo = [](uintptr_t o, int32_t x, int32_t y) {
    CScrollBar* bar = As<CScrollBar>(o);
    int32_t before = bar->value;
    Rect thumb;
    return bar->JumpToPointer(x, y, &thumb) && bar->value != before ? 1 : 0;
  };
  ops.number = &ScrollBarNumber;
  ops.focusEntry = [](uintptr_t o) { return As<CScrollBar>(o)->focusEntry; };
  return ops;
}

HitRegionOwnerOps PopupMenuOps() {
  HitRegionOwnerOps ops = HoverOwnerOps<CPopupMenu>();
  ops.decide = [](uintptr_t o, FocusDecision* info) {
    CPopupMenu* menu = As<CPopupMenu>(o);
    *info = FocusDecision{};
    info->group = menu->id;
    info->entry = menu->hover;
    info->result = menu->DecideItem(-2);
    if (info->result < 0) return kDecidePopupClick;
    if (CPopupMenu* root = menu->FindRoot()) root->CloseOrCollapse();
    return kDecidePopupItem;
  };
  ops.clickOutside = [](uintptr_t o) { return As<CPopupMenu>(o)->DecideItem(-1); };
  return ops;
}

// A look's animation ended: the control takes the state that follows it.
void NotifyControl(int32_t callbackType, void* control, int32_t data) {
  switch (callbackType) {
    case kAnimCallbackButtonNormal: static_cast<CButton*>(control)->SetButtonState(data, kButtonNormal, 0); break;
    case kAnimCallbackButtonHover: static_cast<CButton*>(control)->SetButtonState(data, kButtonHover, 0); break;
    case kAnimCallbackScrollEntryNormal: static_cast<CScrollBar*>(control)->SetEntryState(data, 1, 0); break;
    case kAnimCallbackScrollEntryHover: static_cast<CScrollBar*>(control)->SetEntryState(data, 2, 0); break;
    case kAnimCallbackListEntryNormal: static_cast<CListWidget*>(control)->SetEntryState(data, 1, 0); break;
    case kAnimCallbackListEntryHover: static_cast<CListWidget*>(control)->SetEntryState(data, 2, 0); break;
    default: break;
  }
}

}  // namespace

void InstallControlHooks() {
  g_AnimHooks.notifyControl = &NotifyControl;
  g_ObjectRefHandlers.removeButton = [](void* group, GraphicObject* layer) {
    static_cast<CButton*>(group)->RemoveButtonByLayer(layer);
  };
  g_ObjectRefHandlers.retargetButton = [](void* group, GraphicObject* from, GraphicObject* to) {
    static_cast<CButton*>(group)->RetargetLayer(from, to);
  };
}

void InstallDefaultOwnerOps() {
  InstallControlHooks();
  for (int kind = 0; kind < kHitRegionOwnerKinds; ++kind) SetHitRegionOwnerOps(kind, HitRegionOwnerOps{});
  SetHitRegionOwnerOps(kOwnerChoiceMenu, ChoiceMenuOps());
  SetHitRegionOwnerOps(kOwnerButtonGroup, ButtonGroupOps());
  SetHitRegionOwnerOps(kOwnerListWidget, ListWidgetOps());
  SetHitRegionOwnerOps(kOwnerScrollBar, ScrollBarOps());
  SetHitRegionOwnerOps(kOwnerPopupMenu, PopupMenuOps());
  HitRegionOwnerOps slideOut;
  slideOut.trigger = [](uintptr_t o) {
    As<CPopupMenu>(o)->SlideInOut(1);
    return int32_t{0};
  };
  SetHitRegionOwnerOps(kOwnerMenuSlideOut, slideOut);
  HitRegionOwnerOps slideBack;
  slideBack.trigger = [](uintptr_t o) {
    As<CPopupMenu>(o)->SlideInOut(0);
    return int32_t{0};
  };
  SetHitRegionOwnerOps(kOwnerMenuSlideBack, slideBack);
  HitRegionOwnerOps armed;
  armed.trigger = [](uintptr_t o) { return As<HoverArea>(o)->OnEnter(); };
  SetHitRegionOwnerOps(kOwnerHoverArmed, armed);
  HitRegionOwnerOps entered;
  entered.trigger = [](uintptr_t o) { return As<HoverArea>(o)->Arm(); };
  SetHitRegionOwnerOps(kOwnerHoverEntered, entered);
}
