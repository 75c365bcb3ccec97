// The controls behind each owner kind of the hit regions and the key maps.
#include "ui/hit_region_owners.h"

#include "graphics/layer_animation.h"
#include "graphics/object_table.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hit_regions.h"
#include "ui/hover_areas.h"
#include "ui/key_routing.h"
#include "ui/list_widget.h"
#include "ui/popup_menu.h"
#include "ui/scroll_bar.h"

namespace {

// Owners travel through the region list as plain integers made by OwnerOf. This cast turns one
// back without any check, so the kind set on a region must match the class of the control behind
// its owner.
template <typename T>
T* As(uintptr_t owner) {
  return reinterpret_cast<T*>(owner);
}

// Matches by address, since an owner value is the control's pointer. Gives the bar's index in the
// table, or -1 for a bar that is not in it.
int32_t ScrollBarNumber(uintptr_t owner) {
  for (int i = 0; i < kMaxScrollBars; ++i) {
    if (OwnerOf(g_ScrollBars[i]) == owner) return i;
  }
  return -1;
}

// The hover query and hover change of the controls that keep one hovered entry.
template <typename T>
HitRegionOwnerOps HoverOwnerOps() {
  // Each T gets its own set of captureless lambdas, which convert to plain function pointers. The
  // members left null count as steps the control does not have; the dispatch tests each pointer
  // before calling it.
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
    // Read before the decision, so the report names the entry that was hovered even if deciding
    // changes the selection.
    info->entry = menu->selection;
    info->result = menu->DecideChoice(-2);
    return kDecideChoice;
  };
  return ops;
}

HitRegionOwnerOps ButtonGroupOps() {
  HitRegionOwnerOps ops = HoverOwnerOps<CButton>();
  // Runs through HitRegion::OwnerLeave, which calls it for this kind alone and then drops the
  // group's own hover.
  ops.leave = [](uintptr_t o) { As<CButton>(o)->DropHoverChildren(); };
  ops.decide = [](uintptr_t o, FocusDecision* info) {
    CButton* group = As<CButton>(o);
    *info = FocusDecision{};
    info->group = group->groupId;
    info->entry = group->hover;
    info->result = group->DecideHover(-2);
    // Looks the value up by the entry saved above, not by group->hover, which the decision may
    // have changed by now.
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
    // The value is compared around the call because only a real change may queue a scroll event:
    // 10 before and 10 after gives 0, 10 before and 12 after gives 1.
    int32_t before = bar->value;
    bar->DragTo(x, y);
    return bar->value != before ? 1 : 0;
  };
  ops.endDrag = [](uintptr_t o) { As<CScrollBar>(o)->EndDrag(); };
  ops.jumpTo = [](uintptr_t o, int32_t x, int32_t y) {
    CScrollBar* bar = As<CScrollBar>(o);
    int32_t before = bar->value;
    Rect thumb;
    // The && binds tighter than the ?:, so the answer is 1 only when the jump succeeded and the
    // value also moved. The thumb rectangle is needed for the call alone.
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
    // Zero is a valid item. A result of 0 closes the chain and reports kDecidePopupItem, while -1
    // leaves the chain as it is and reports kDecidePopupClick, with the decision filled in both
    // cases.
    if (info->result < 0) return kDecidePopupClick;
    // Closing may remove regions while DecideFocused is still walking them; its WalkScope keeps
    // the nodes linked until this call has returned.
    if (CPopupMenu* root = menu->FindRoot()) root->CloseOrCollapse();
    return kDecidePopupItem;
  };
  // The answer goes back unchanged, because DecideFocused compares it with -2 to learn whether the
  // menu closed.
  ops.clickOutside = [](uintptr_t o) { return As<CPopupMenu>(o)->DecideItem(-1); };
  return ops;
}

// A decided pop-up item closes the chain from its top menu.
int32_t DecidePopupItemByKey(void* control, int32_t value) {
  CPopupMenu* menu = static_cast<CPopupMenu*>(control);
  const int32_t answer = menu->DecideItem(value);
  // Same rule as for the pointer: a negative answer leaves the chain open. The key map gets the
  // answer either way.
  if (answer >= 0) {
    if (CPopupMenu* root = menu->FindRoot()) root->CloseOrCollapse();
  }
  return answer;
}

// How key maps ask each control for its hover and decide through it.
void RegisterKeyRoutes() {
  // Blanks every kind first, so kinds without a control keep empty operations. It has to come
  // before the registrations below, or it would wipe them.
  for (int32_t kind = 0; kind < kKeyRouteKinds; ++kind) RegisterKeyRouteOps(kind, KeyRouteOps{});
  KeyRouteOps choice;
  choice.hasHover = [](void* c) { return static_cast<CTextBrunch*>(c)->HasSelection(); };
  // Unlike the pointer operations, which pass a fixed -2, the key routes hand the caller's value
  // on to the control.
  choice.decide = [](void* c, int32_t v) { return static_cast<CTextBrunch*>(c)->DecideChoice(v); };
  RegisterKeyRouteOps(kOwnerChoiceMenu, choice);
  KeyRouteOps buttons;
  buttons.hasHover = [](void* c) { return static_cast<CButton*>(c)->HasHover(); };
  buttons.decide = [](void* c, int32_t v) { return static_cast<CButton*>(c)->DecideHover(v); };
  RegisterKeyRouteOps(kOwnerButtonGroup, buttons);
  KeyRouteOps list;
  list.hasHover = [](void* c) { return static_cast<CListWidget*>(c)->HasHover(); };
  list.decide = [](void* c, int32_t v) { return static_cast<CListWidget*>(c)->DecideHover(v); };
  RegisterKeyRouteOps(kOwnerListWidget, list);
  KeyRouteOps bar;
  bar.hasHover = [](void* c) { return static_cast<CScrollBar*>(c)->HasFocusEntry(); };
  bar.decide = [](void* c, int32_t v) { return static_cast<CScrollBar*>(c)->ClickFocusEntry(v); };
  RegisterKeyRouteOps(kOwnerScrollBar, bar);
  KeyRouteOps popup;
  popup.hasHover = [](void* c) { return static_cast<CPopupMenu*>(c)->HasHover(); };
  popup.decide = &DecidePopupItemByKey;
  RegisterKeyRouteOps(kOwnerPopupMenu, popup);
}

// A look's animation ended: the control takes the state that follows it.
void NotifyControl(int32_t callbackType, void* control, int32_t data) {
  // The callback type fixes both the class to cast to and the state to set, so control must be of
  // that class; nothing checks it. Types not listed are ignored.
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

void RegisterControlHooks() {
  // These are plain assignments, so a second call only stores the same handlers again.
  g_AnimHooks.notifyControl = &NotifyControl;
  g_ObjectRefHandlers.removeButton = [](void* group, GraphicObject* layer) {
    static_cast<CButton*>(group)->RemoveButtonByLayer(layer);
  };
  g_ObjectRefHandlers.retargetButton = [](void* group, GraphicObject* from, GraphicObject* to) {
    static_cast<CButton*>(group)->RetargetLayer(from, to);
  };
}

void InstallDefaultOwnerOps() {
  RegisterKeyRoutes();
  // Clears every kind before the real ones are set, so kOwnerTransitionGuard and the unused
  // numbers end up with null operations. Moving this loop down would erase the controls' entries.
  for (int kind = 0; kind < kHitRegionOwnerKinds; ++kind) RegisterHitRegionOwnerOps(kind, HitRegionOwnerOps{});
  RegisterHitRegionOwnerOps(kOwnerChoiceMenu, ChoiceMenuOps());
  RegisterHitRegionOwnerOps(kOwnerButtonGroup, ButtonGroupOps());
  RegisterHitRegionOwnerOps(kOwnerListWidget, ListWidgetOps());
  RegisterHitRegionOwnerOps(kOwnerScrollBar, ScrollBarOps());
  RegisterHitRegionOwnerOps(kOwnerPopupMenu, PopupMenuOps());
  HitRegionOwnerOps slideOut;
  slideOut.trigger = [](uintptr_t o) {
    As<CPopupMenu>(o)->SlideInOut(1);
    // The label must be an int32_t to fit the trigger's signature. Its value has no effect here,
    // since DispatchMouseMove queues labels for the two hover kinds only.
    return int32_t{0};
  };
  RegisterHitRegionOwnerOps(kOwnerMenuSlideOut, slideOut);
  HitRegionOwnerOps slideBack;
  slideBack.trigger = [](uintptr_t o) {
    As<CPopupMenu>(o)->SlideInOut(0);
    return int32_t{0};
  };
  RegisterHitRegionOwnerOps(kOwnerMenuSlideBack, slideBack);
  HitRegionOwnerOps armed;
  // The kind names the state before the trigger: an armed area runs OnEnter when its region is
  // hit, an entered one runs Arm. What they return is queued as the value of a kInputHoverLabel
  // event.
  armed.trigger = [](uintptr_t o) { return As<HoverArea>(o)->OnEnter(); };
  RegisterHitRegionOwnerOps(kOwnerHoverArmed, armed);
  HitRegionOwnerOps entered;
  entered.trigger = [](uintptr_t o) { return As<HoverArea>(o)->Arm(); };
  RegisterHitRegionOwnerOps(kOwnerHoverEntered, entered);
}
