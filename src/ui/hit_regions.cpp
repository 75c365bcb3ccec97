/*
 * Keeps the screen areas that take the pointer in one linked list ordered by priority, and turns
 * mouse moves, presses and clicks into calls on the controls that own them. A region's kind picks
 * a table of function pointers, so no control class is known here. A mouse move runs a hover pass
 * and then a trigger pass, or goes only to the dragged scroll bar during a capture; results wait
 * in a first-in, first-out queue. Passes that call owners hold a WalkScope, because owners may
 * remove regions. Registered tables take effect only when ResetHitRegions copies them, so
 * registration comes first.
 */
#include "ui/hit_regions.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <new>
#include <string>

#include "base/data_warnings.h"
#include "core/capacities.h"
#include "graphics/graphic_pool.h"

// The head is the topmost region; a search that stops at its first hit relies on this order.
HitRegion* g_HitRegions = nullptr;
// Nonzero between BeginRegionCapture and EndRegionCapture; mouse moves then skip the hover and
// trigger passes.
int32_t g_RegionCaptureActive = 0;

namespace {

// The owner is stored only so that RemoveOwnerEvents can drop what a departing control left
// behind; PopInputEvent does not report it.
struct InputEvent {
  int32_t code;
  int32_t value;
  uintptr_t owner;
};

std::deque<InputEvent> g_InputEvents;
HitRegionOwnerOps g_OwnerOps[kHitRegionOwnerKinds];
// What each kind registered at start-up; a reset puts it back.
HitRegionOwnerOps g_RegisteredOps[kHitRegionOwnerKinds];

// Owners may remove regions while a pass walks the list (a popup menu that
// closes on losing its hover, a hover area that swaps its region). Such
// regions stay linked, marked dead, until the outermost walk ends, so no walk
// ever follows a freed node.
int g_WalkDepth = 0;

// Frees at once, whatever the walk depth, so the caller must know that no walk still holds this
// node.
void UnlinkAndFree(HitRegion* r) {
  if (r->prev != nullptr) {
    r->prev->next = r->next;
  } else {
    g_HitRegions = r->next;
  }
  if (r->next != nullptr) r->next->prev = r->prev;
  delete r;
}

void SweepDeadRegions() {
  for (HitRegion* r = g_HitRegions; r != nullptr;) {
    // Taken before the node may be freed.
    HitRegion* next = r->next;
    if (r->dead) UnlinkAndFree(r);
    r = next;
  }
}

// Scopes nest. If a trigger calls RemoveOwnerRegions during DispatchMouseMove, the depth goes from
// 1 to 2 and back to 1, and nothing is freed until the dispatch itself ends.
class WalkScope {
 public:
  WalkScope() { ++g_WalkDepth; }
  ~WalkScope() {
    if (--g_WalkDepth == 0) SweepDeadRegions();
  }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
};

// A kind out of range gets an all-null table, so callers need to test only the function pointer
// they want.
const HitRegionOwnerOps& OpsOf(int32_t kind) {
  static const HitRegionOwnerOps kNone;
  return kind >= 0 && kind < kHitRegionOwnerKinds ? g_OwnerOps[kind] : kNone;
}

// Relies on the control kinds being consecutive, 1 to 5. The transition guard (10) and the trigger
// kinds fall outside.
bool IsControlKind(int32_t kind) { return kind >= kOwnerChoiceMenu && kind <= kOwnerPopupMenu; }

// A region that the hover, decide and capture passes consider.
bool IsPointerRegion(const HitRegion* r) {
  // A nonzero focus means a capture is running: 1 marks the captured region, 2 those shut out by
  // it.
  return !r->dead && !r->disabled && r->focus == 0 && r->kind < kFirstTriggerKind;
}

// A rectangle wholly off the screen comes out reversed: left 1300 and right 1400 become 1300 and
// 1280. SetRect therefore tests for emptiness after clipping, not before.
Rect ClipRectToScreen(const Rect& r) {
  Rect c = r;
  if (c.left < 0) c.left = 0;
  if (c.top < 0) c.top = 0;
  if (c.right > kScreenWidth) c.right = kScreenWidth;
  if (c.bottom > kScreenHeight) c.bottom = kScreenHeight;
  return c;
}

}  // namespace

HitRegion::~HitRegion() { FreeStorage(); }

// Frees both kinds of storage, whatever the type says. The map pointer is nulled so that a later
// call, such as the destructor's, does not release the image twice.
void HitRegion::FreeStorage() {
  rects_.reset();
  if (map_ != nullptr) ReleaseGraphicImageByKey(map_);
  map_ = nullptr;
}

bool HitRegion::SetType(int32_t newType, const char* maskName) {
  // The old storage goes first, so a failed change leaves the region with the new type and no
  // storage, and HitTest then answers -1.
  FreeStorage();
  type = newType;
  switch (newType) {
    case kRegionRectList: rects_.reset(new (std::nothrow) Rect[kRegionRects]); return rects_ != nullptr;
    case kRegionOutside: rects_.reset(new (std::nothrow) Rect[1]); return rects_ != nullptr;
    case kRegionIndexMap: {
      int32_t w = 0;
      int32_t h = 0;
      // With a name the packed size is 0 and the mask is loaded by name. Without one the width
      // sits in the upper 16 bits and the height in the lower: 1280 << 16 | 720 is 83886800.
      uint32_t packed = maskName != nullptr && maskName[0] != '\0'
                            ? 0
                            : static_cast<uint32_t>(kScreenWidth) << 16 | static_cast<uint32_t>(kScreenHeight);
      uint8_t* map = LoadMaskImage(packed, packed == 0 ? maskName : nullptr, &w, &h);
      // The hit test reads the map as a screen-sized image; a mask of any
      // other size would be read out of bounds, so it is refused.
      if (map != nullptr && (w != kScreenWidth || h != kScreenHeight)) {
        const std::string why = "is " + std::to_string(w) + " x " + std::to_string(h) +
                                " pixels; a button group's mask covers the 1280 x 720 screen";
        WarnUnusableData("mask", maskName, why.c_str());
        // The region has not taken the image yet, so FreeStorage would never release it.
        ReleaseGraphicImageByKey(map);
        map = nullptr;
      }
      map_ = map;
      return map_ != nullptr;
    }
    default: return false;
  }
}

bool HitRegion::SetRect(const Rect& rect, int32_t index) {
  if (index < 0 || index >= kRegionRects) return false;
  Rect c = ClipRectToScreen(rect);
  switch (type) {
    case kRegionRectList:
      if (rects_ == nullptr || IsRectEmpty(c)) return false;
      rects_[index] = c;
      break;
    case kRegionIndexMap:
      if (map_ == nullptr) return false;
      // An empty rectangle is no error for a map: nothing is painted and the call still succeeds,
      // while the other two types return false. Painting overwrites, so where areas overlap the
      // later one wins, and index 255 writes the no-entry value.
      if (!IsRectEmpty(c)) {
        FillGraphicImageRect(map_, c.left, c.top, c.right - c.left, c.bottom - c.top, static_cast<uint8_t>(index));
      }
      break;
    case kRegionOutside:
      if (rects_ == nullptr || IsRectEmpty(c)) return false;
      // There is only one rectangle here, so any valid index sets it.
      rects_[0] = c;
      break;
    default: return false;
  }
  changed = 1;
  return true;
}

void HitRegion::ClearRect(int32_t index) {
  if (index < 0 || index >= kRegionRects) return;
  switch (type) {
    case kRegionRectList:
      if (rects_ != nullptr) rects_[index] = Rect{};
      break;
    case kRegionIndexMap:
      if (map_ != nullptr) {
        // The map does not remember its rectangles, so all 1280 x 720 = 921600 bytes are searched.
        // This also removes pixels of the index that came from the loaded mask.
        for (int32_t i = 0; i < kScreenWidth * kScreenHeight; ++i) {
          if (map_[i] == index) map_[i] = 255;
        }
      }
      break;
    case kRegionOutside:
      if (rects_ != nullptr) rects_[0] = Rect{};
      break;
    default: break;
  }
}

void HitRegion::SetOwner(int32_t ownerKind, uintptr_t ownerValue) {
  kind = ownerKind;
  owner = ownerValue;
}

int32_t HitRegion::HitTest(int32_t x, int32_t y, int32_t atLevel) const {
  // A negative region level matches every level. A region of level 2 answers at level 2 only.
  if (disabled || dead || (level >= 0 && level != atLevel)) return -1;
  switch (type) {
    case kRegionRectList:
      if (rects_ == nullptr) return -1;
      // The lowest index wins where rectangles overlap, so a scroll bar's thumb (253) is found
      // before the track (254) beneath it.
      for (int32_t i = 0; i < kRegionRects; ++i) {
        if (PtInRect(rects_[i], x, y)) return i;
      }
      return -1;
    case kRegionIndexMap:
      if (map_ == nullptr || x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return -1;
      // Rows lie one after another: the point x 10, y 2 reads byte 2 * 1280 + 10 = 2570.
      return map_[y * kScreenWidth + x] < 255 ? map_[y * kScreenWidth + x] : -1;
    case kRegionOutside:
      if (rects_ == nullptr) return -1;
      // The test is reversed: a point inside misses, and a point anywhere else hits entry 0.
      return PtInRect(rects_[0], x, y) ? -1 : 0;
    default: return -1;
  }
}

int HitRegion::OwnerHasFocus() const {
  // Without an owner the region keeps its hover in its own flag. Otherwise the control is asked,
  // so regions that share an owner and kind give the same answer.
  if (owner == 0) return flag;
  if (!IsControlKind(kind)) return 0;
  const HitRegionOwnerOps& ops = OpsOf(kind);
  return ops.hasHover != nullptr ? ops.hasHover(owner) : 0;
}

void HitRegion::SetOwnerHover(bool take) {
  if (owner == 0 || kind == kOwnerTransitionGuard) {
    flag = take ? 1 : 0;
    return;
  }
  if (!IsControlKind(kind)) return;
  const HitRegionOwnerOps& ops = OpsOf(kind);
  if (ops.setHover != nullptr) ops.setHover(owner, take ? -2 : -1);
}

// Differs from SetOwnerHover(false) by the button group's extra leave step, which must run while
// the group still has its hover. Captures and ClearAllHovers skip that step.
void HitRegion::OwnerLeave() {
  if (owner != 0 && kind == kOwnerButtonGroup) {
    const HitRegionOwnerOps& ops = OpsOf(kind);
    if (ops.leave != nullptr) ops.leave(owner);
  }
  SetOwnerHover(false);
}

void SetHitRegionOwnerOps(int32_t kind, const HitRegionOwnerOps& ops) {
  if (kind >= 0 && kind < kHitRegionOwnerKinds) g_OwnerOps[kind] = ops;
}

void RegisterHitRegionOwnerOps(int32_t kind, const HitRegionOwnerOps& ops) {
  if (kind >= 0 && kind < kHitRegionOwnerKinds) g_RegisteredOps[kind] = ops;
}

HitRegion* CreateHitRegion(int32_t priority, int32_t level) {
  auto* region = new (std::nothrow) HitRegion(priority, level);
  if (region == nullptr) return nullptr;
  // Before the first region of the same or a greater priority: among equals
  // the newest lies on top.
  HitRegion* after = nullptr;
  HitRegion* at = g_HitRegions;
  // The comparison is strict so that equals are not passed: with 1, 3, 5 in the list, a new 3
  // stops at the old 3 and is linked between it and the 1.
  while (at != nullptr && at->priority < priority) {
    after = at;
    at = at->next;
  }
  region->prev = after;
  region->next = at;
  if (after != nullptr) {
    after->next = region;
  } else {
    g_HitRegions = region;
  }
  if (at != nullptr) at->prev = region;
  return region;
}

void DeleteHitRegion(HitRegion* region) {
  if (region == nullptr || region->dead) return;
  if (g_WalkDepth > 0) {
    // During a walk the node is only marked. Disabling it and clearing its focus takes it out of
    // the passes, yet its links stay usable until the outermost walk ends.
    region->dead = 1;
    region->disabled = 1;
    region->focus = 0;
    return;
  }
  UnlinkAndFree(region);
}

// A kind of -1 matches every kind of the owner. Only the flag changes; a hover the owner already
// has is not dropped here.
void SetHitRegionsDisabled(uintptr_t owner, int32_t kind, uint8_t disabled) {
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    if (!r->dead && r->owner == owner && (kind == -1 || r->kind == kind)) r->disabled = disabled;
  }
}

void RemoveOwnerRegions(uintptr_t owner, int32_t priority) {
  {
    // With the scope held, DeleteHitRegion only marks, so r->next can still be read after the
    // call. A negative priority removes regions of every priority.
    WalkScope walk;
    for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
      if (!r->dead && r->owner == owner && (priority < 0 || r->priority == priority)) DeleteHitRegion(r);
    }
  }
  // Drops all waiting events of the owner, even when only one priority was removed.
  RemoveOwnerEvents(owner);
}

void BeginRegionCapture(HitRegion* region, int32_t x, int32_t y) {
  if (region == nullptr) return;
  WalkScope walk;
  region->SetOwnerHover(true);
  region->focus = 1;
  // Only scroll bars are dragged. For other kinds the capture just keeps the pointer from the rest
  // of the regions.
  if (region->kind == kOwnerScrollBar) {
    const HitRegionOwnerOps& ops = OpsOf(region->kind);
    if (ops.beginDrag != nullptr) ops.beginDrag(region->owner, x, y);
  }
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    if (r == region || r->dead) continue;
    r->SetOwnerHover(false);
    // Shuts the region out of the hover, decide and trigger passes until EndRegionCapture sets the
    // focus back to 0.
    r->focus = 2;
  }
  g_RegionCaptureActive = 1;
}

void EndRegionCapture() {
  WalkScope walk;
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    // Regions created during the capture still have focus 0 and are left alone.
    if (r->dead || r->focus == 0) continue;
    if (r->focus == 1 && r->kind == kOwnerScrollBar) {
      const HitRegionOwnerOps& ops = OpsOf(r->kind);
      if (ops.endDrag != nullptr) ops.endDrag(r->owner);
    }
    r->SetOwnerHover(false);
    r->focus = 0;
  }
  g_RegionCaptureActive = 0;
}

void ClearAllHovers() {
  WalkScope walk;
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    // Covers disabled and captured regions too, whereas DropAllFocus takes only pointer regions
    // but runs the leave step.
    if (!r->dead && r->OwnerHasFocus()) r->SetOwnerHover(false);
  }
}

void DropAllFocus() {
  WalkScope walk;
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    if (IsPointerRegion(r) && r->OwnerHasFocus()) r->OwnerLeave();
  }
}

// Needs no WalkScope, since a hit test never calls an owner and so cannot change the list.
HitRegion* FindRegionAt(int32_t x, int32_t y, int32_t level) {
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    if (IsPointerRegion(r) && r->HitTest(x, y, level) != -1) return r;
  }
  return nullptr;
}

int DecideFocused(FocusDecision* info) {
  FocusDecision scratch;
  // Gives the owners' decide a valid place to write when the caller does not want the report.
  if (info == nullptr) info = &scratch;
  WalkScope walk;
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    if (r->dead || r->disabled || r->focus != 0 || !r->OwnerHasFocus()) continue;
    // A hovered guard swallows the click: no control is asked and info stays untouched.
    if (r->kind == kOwnerTransitionGuard) return kDecideGuard;
    const HitRegionOwnerOps& ops = OpsOf(r->kind);
    // A hovered region that cannot decide still ends the search, so the click does not count as
    // one outside the pop-up menus.
    if (!IsControlKind(r->kind) || ops.decide == nullptr) return kDecideNone;
    return ops.decide(r->owner, info);
  }
  // Nothing hovered: a click outside closes the pop-up menus that are open.
  int result = kDecideNone;
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) r->mark = 0;
  for (HitRegion* r = g_HitRegions; r != nullptr;) {
    if (r->mark || r->dead) {
      r = r->next;
      continue;
    }
    r->mark = 1;
    const HitRegionOwnerOps& ops = OpsOf(r->kind);
    if (r->kind == kOwnerPopupMenu && ops.clickOutside != nullptr && ops.clickOutside(r->owner) == -2) {
      result = kDecidePopupClick;
      // Closing a menu may change the list, so the walk starts over. The marks keep a menu from
      // being asked twice, while regions added meanwhile are unmarked and get their turn.
      r = g_HitRegions;
      continue;
    }
    r = r->next;
  }
  return result;
}

// Considers hovered scroll bars only. It returns kDecideScrollTrack when the value moved,
// kScrollTrackEntry when the track was hit without effect, and otherwise the last bar's hit
// result, or 0 if no bar was hovered.
int ClickScrollTrack(int32_t x, int32_t y, int32_t level, FocusDecision* info) {
  WalkScope walk;
  int32_t last = 0;
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    if (!IsPointerRegion(r) || r->kind != kOwnerScrollBar || !r->OwnerHasFocus()) continue;
    last = r->HitTest(x, y, level);
    if (last != kScrollTrackEntry) continue;
    const HitRegionOwnerOps& ops = OpsOf(r->kind);
    if (ops.jumpTo == nullptr || !ops.jumpTo(r->owner, x, y)) return kScrollTrackEntry;
    if (info != nullptr) {
      *info = FocusDecision{};
      info->group = ops.number != nullptr ? ops.number(r->owner) : 0;
      info->entry = ops.focusEntry != nullptr ? ops.focusEntry(r->owner) : 0;
    }
    return kDecideScrollTrack;
  }
  return last;
}

bool DispatchMouseMove(int32_t x, int32_t y, int32_t level) {
  WalkScope walk;
  bool queued = false;
  if (g_RegionCaptureActive) {
    for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
      if (r->dead || r->focus != 1 || r->kind != kOwnerScrollBar) continue;
      const HitRegionOwnerOps& ops = OpsOf(r->kind);
      if (ops.dragTo != nullptr && ops.dragTo(r->owner, x, y)) {
        // The event carries the bar's number, not its new value, and is queued only when the value
        // changed.
        PushInputEvent(r->owner, kInputScrollValue, ops.number != nullptr ? ops.number(r->owner) : 0);
        queued = true;
      }
    }
    return queued;
  }

  // Hover pass: the topmost hit takes the hover; owners missed on the way
  // drop theirs.
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) {
    if (!IsPointerRegion(r)) continue;
    int32_t hit = r->HitTest(x, y, level);
    if (hit == -1) {
      if (r->OwnerHasFocus()) r->OwnerLeave();
      continue;
    }
    if (!r->OwnerHasFocus()) {
      // The old hover may lie below this region, where the walk never gets because it stops at the
      // first hit. The first such owner found is told to leave before the new hover is set.
      for (HitRegion* other = g_HitRegions; other != nullptr; other = other->next) {
        if (other != r && !other->dead && other->OwnerHasFocus()) {
          other->OwnerLeave();
          break;
        }
      }
    }
    const HitRegionOwnerOps& ops = OpsOf(r->kind);
    // Called even when the owner already has the hover, so moving from entry 3 to entry 4 of one
    // control is noticed.
    if (IsControlKind(r->kind) && r->owner != 0 && ops.setHover != nullptr) ops.setHover(r->owner, hit);
    break;
  }

  // Trigger pass: every trigger replaces regions, so the walk starts again
  // from the top; the marks keep each old region to one visit and regions
  // made during the pass are not visited at all.
  for (HitRegion* r = g_HitRegions; r != nullptr; r = r->next) r->mark = 1;
  for (HitRegion* r = g_HitRegions; r != nullptr;) {
    if (!r->mark) {
      r = r->next;
      continue;
    }
    r->mark = 0;
    if (r->dead || r->disabled || r->focus != 0 || r->kind < kFirstTriggerKind || r->HitTest(x, y, level) == -1) {
      r = r->next;
      continue;
    }
    const HitRegionOwnerOps& ops = OpsOf(r->kind);
    // Copied before the call, because the trigger may change or remove the region, and the event
    // must name the owner and kind that were triggered.
    uintptr_t owner = r->owner;
    int32_t kind = r->kind;
    int32_t label = ops.trigger != nullptr ? ops.trigger(owner) : 0;
    if (kind == kOwnerHoverArmed || kind == kOwnerHoverEntered) {
      PushInputEvent(owner, kInputHoverLabel, label);
      queued = true;
    }
    r = g_HitRegions;
  }
  return queued;
}

void PushInputEvent(uintptr_t owner, int32_t code, int32_t value) { g_InputEvents.push_back({code, value, owner}); }

// An empty queue returns 0 and leaves valueOut unwritten, so 0 cannot serve as an event code.
int32_t PopInputEvent(int32_t* valueOut) {
  if (g_InputEvents.empty()) return 0;
  InputEvent e = g_InputEvents.front();
  g_InputEvents.pop_front();
  if (valueOut != nullptr) *valueOut = e.value;
  return e.code;
}

void RemoveOwnerEvents(uintptr_t owner) {
  for (auto it = g_InputEvents.begin(); it != g_InputEvents.end();) {
    // Erasing from a deque invalidates its iterators, so the loop goes on from the one that erase
    // returns.
    it = it->owner == owner ? g_InputEvents.erase(it) : it + 1;
  }
}

void FreeInputEvents() { g_InputEvents.clear(); }

void ResetHitRegions() {
  // A restart in the same process must not leak what the last run left.
  DestroyAllHitRegions();
  // Overwrites every table, which ends any replacement made with SetHitRegionOwnerOps and leaves
  // unregistered kinds with null operations.
  std::copy(std::begin(g_RegisteredOps), std::end(g_RegisteredOps), std::begin(g_OwnerOps));
}

// Must not be called from inside a walk: the nodes are freed at once and the depth is set to 0.
// Owners are not told, so no drag is ended and no hover dropped.
void DestroyAllHitRegions() {
  FreeInputEvents();
  while (g_HitRegions != nullptr) UnlinkAndFree(g_HitRegions);
  g_RegionCaptureActive = 0;
  g_WalkDepth = 0;
}
