// Hit regions: the screen areas through which controls take the pointer, in
// one list sorted by priority (lower numbers on top), and the queue of input
// events that pointer dispatch hands to the input handlers. Window thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/rect.h"

// Owner kinds.
constexpr int32_t kOwnerChoiceMenu = 1;
constexpr int32_t kOwnerButtonGroup = 2;
constexpr int32_t kOwnerListWidget = 3;
constexpr int32_t kOwnerScrollBar = 4;
constexpr int32_t kOwnerPopupMenu = 5;
constexpr int32_t kOwnerTransitionGuard = 10;
constexpr int32_t kOwnerMenuSlideOut = 32;
constexpr int32_t kOwnerMenuSlideBack = 33;
constexpr int32_t kOwnerHoverArmed = 34;
constexpr int32_t kOwnerHoverEntered = 35;
// Kinds from here on take part only in the trigger pass.
constexpr int32_t kFirstTriggerKind = 32;
constexpr int kHitRegionOwnerKinds = 36;

// Region types.
constexpr int32_t kRegionRectList = 0;
constexpr int32_t kRegionIndexMap = 1;
constexpr int32_t kRegionOutside = 2;
constexpr int kRegionRects = 256;
// Entries of a scroll bar's rectangle list.
constexpr int32_t kScrollTrackEntry = 254;
constexpr int32_t kScrollThumbEntry = 253;

// Input-event codes.
constexpr int32_t kInputScrollValue = 9;
constexpr int32_t kInputHoverLabel = 10;

// DecideFocused codes.
constexpr int kDecideNone = 0;
constexpr int kDecidePopupClick = 1;
constexpr int kDecideChoice = 2;
constexpr int kDecideButton = 3;
constexpr int kDecideList = 4;
constexpr int kDecideScrollEntry = 7;
constexpr int kDecidePopupItem = 8;
constexpr int kDecideScrollTrack = 9;
constexpr int kDecideGuard = 255;

// What a decision reports: {group or owner number, entry index, result, entry value}.
struct FocusDecision {
  int32_t group = 0;
  int32_t entry = 0;
  int32_t result = 0;
  int32_t value = 0;
};

class HitRegion {
 public:
  HitRegion(int32_t priority, int32_t level) : priority(priority), level(level) {}
  ~HitRegion();
  HitRegion(const HitRegion&) = delete;
  HitRegion& operator=(const HitRegion&) = delete;

  // Frees the old storage and makes the new; type 1 loads the named mask (a
  // blank one without a name). False when the region has no storage.
  bool SetType(int32_t type, const char* maskName);
  bool SetRect(const Rect& rect, int32_t index);
  void ClearRect(int32_t index);
  void SetOwner(int32_t kind, uintptr_t owner);
  // The entry under the point, or -1.
  int32_t HitTest(int32_t x, int32_t y, int32_t level) const;
  int OwnerHasFocus() const;
  // take: the owner hovers its first entry; otherwise it drops its hover.
  void SetOwnerHover(bool take);
  void OwnerLeave();

  HitRegion* prev = nullptr;
  HitRegion* next = nullptr;
  uint8_t changed = 0;
  int32_t priority;
  int32_t level;
  int32_t type = kRegionRectList;
  uint8_t flag = 0;
  uintptr_t owner = 0;
  int32_t kind = 0;
  uint8_t disabled = 0;
  int32_t focus = 0;
  uint8_t mark = 0;
  // Removed while a walk was running; freed when the walk ends.
  uint8_t dead = 0;

 private:
  void FreeStorage();
  std::unique_ptr<Rect[]> rects_;  // type 0: 256 rectangles, type 2: one
  uint8_t* map_ = nullptr;         // type 1: 1280 x 720 bytes, 255 = no entry
};

extern HitRegion* g_HitRegions;
extern int32_t g_RegionCaptureActive;

// How the dispatch talks to the owners of one kind. The controls register
// theirs at start-up; tests may install their own.
struct HitRegionOwnerOps {
  int (*hasHover)(uintptr_t owner) = nullptr;
  // index: an entry, -2 the first hover, -1 drop the hover.
  void (*setHover)(uintptr_t owner, int32_t index) = nullptr;
  // Extra step when the pointer leaves the owner (before the hover drops).
  void (*leave)(uintptr_t owner) = nullptr;
  // Decides the hovered entry: fills the decision, returns the code.
  int (*decide)(uintptr_t owner, FocusDecision* info) = nullptr;
  // A click outside every hovered control: -2 when the owner closed.
  int32_t (*clickOutside)(uintptr_t owner) = nullptr;
  // Trigger kinds: runs the trigger; returns the label to queue (34, 35).
  int32_t (*trigger)(uintptr_t owner) = nullptr;
  // Scroll bars: drag and track presses, 1 when the value moved.
  void (*beginDrag)(uintptr_t owner, int32_t x, int32_t y) = nullptr;
  int (*dragTo)(uintptr_t owner, int32_t x, int32_t y) = nullptr;
  void (*endDrag)(uintptr_t owner) = nullptr;
  int (*jumpTo)(uintptr_t owner, int32_t x, int32_t y) = nullptr;
  // Scroll bars: the bar's number and its focus entry.
  int32_t (*number)(uintptr_t owner) = nullptr;
  int32_t (*focusEntry)(uintptr_t owner) = nullptr;
};

// Replaces the operations of one kind (0 .. kHitRegionOwnerKinds - 1) until
// the next reset.
void SetHitRegionOwnerOps(int32_t kind, const HitRegionOwnerOps& ops);
// The operations of one kind that every reset puts in place.
void RegisterHitRegionOwnerOps(int32_t kind, const HitRegionOwnerOps& ops);

HitRegion* CreateHitRegion(int32_t priority, int32_t level);
void DeleteHitRegion(HitRegion* region);
void SetHitRegionsDisabled(uintptr_t owner, int32_t kind, uint8_t disabled);
void RemoveOwnerRegions(uintptr_t owner, int32_t priority);
void BeginRegionCapture(HitRegion* region, int32_t x, int32_t y);
void EndRegionCapture();
void ClearAllHovers();
void DropAllFocus();
HitRegion* FindRegionAt(int32_t x, int32_t y, int32_t level);
int DecideFocused(FocusDecision* info);
int ClickScrollTrack(int32_t x, int32_t y, int32_t level, FocusDecision* info);
bool DispatchMouseMove(int32_t x, int32_t y, int32_t level);

void PushInputEvent(uintptr_t owner, int32_t code, int32_t value);
// Takes the oldest event: its code (0 when none) and its value.
int32_t PopInputEvent(int32_t* valueOut);
void RemoveOwnerEvents(uintptr_t owner);
void FreeInputEvents();

// Frees every region and event; each kind gets its registered operations.
void ResetHitRegions();
void DestroyAllHitRegions();

inline uintptr_t OwnerOf(const void* control) { return reinterpret_cast<uintptr_t>(control); }
