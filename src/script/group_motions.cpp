/*
 * Shakes whole classes of layers through motion queues, chosen by a code whose high half is the
 * kind and low half the grouping. StartKindGroupMotion walks the layers: the first of a group gets
 * a shake track and the next ones are linked behind it. Transient kinds live in g_KindGroupMotion
 * and make the script wait. Persistent kinds live in g_PersistentGroupMotion and keep their code
 * in g_GroupMotionSettings, from which ApplyKindGroupMotion fits in later layers and
 * RestoreSceneEffects restarts the motion after a load.
 */
#include "script/group_motions.h"

#include <algorithm>

#include "base/frame_clock.h"
#include "graphics/graphic_object.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"

// Word 0 is set here for persistent kinds only, so a nonzero code means there is a motion to
// replay. Transient kinds write just word 2, the amplitude.
int32_t g_GroupMotionSettings[kGroupMotionSettingWords];
CMotionQueue* g_KindGroupMotion = nullptr;
CMotionQueue* g_PersistentGroupMotion = nullptr;

namespace {

// The four kinds must stay consecutive: LeftOut takes the distance from the first as a bit number,
// so 0x8001 tests bit 0 and 0x8004 bit 3.
constexpr uint32_t kKindWholeScene = 0x8001;
constexpr uint32_t kKindWholeSceneSpeed = 0x8002;
constexpr uint32_t kKindPersistent = 0x8003;
constexpr uint32_t kKindBackground = 0x8004;
constexpr int32_t kGroupPerLayer = 0;
enum GroupMotionGrouping : int32_t { kGroupPerPriority = 1, kGroupPerFamily = 2 };
constexpr int32_t kBackgroundLast = 10;

// The cast keeps the shift from spreading the sign bit: 0x80030002 gives kind 0x8003, not
// 0xFFFF8003, and GroupingOf gives 2, per family.
uint32_t KindOf(int32_t code) { return static_cast<uint32_t>(code) >> 16; }
int32_t GroupingOf(int32_t code) { return code & 0xFFFF; }

// The definition flag that keeps a layer out of a kind.
bool LeftOut(const GraphicObject* layer, uint32_t kind) { return (layer->defFlags >> (kind - kKindWholeScene)) & 1u; }

bool Joins(int32_t grouping, int32_t a, int32_t b) {
  return grouping == kGroupPerPriority ? a == b : grouping == kGroupPerFamily && IsSameKindFamily(a, b);
}

// Gives each layer the kind takes a track, or links it after the previous
// one of its priority or family.
void BuildGroupTracks(CMotionQueue* queue, uint32_t kind, int32_t grouping, int32_t direction, float x) {
  if (grouping < kGroupPerLayer || grouping > kGroupPerFamily) return;
  const bool background = kind == kKindBackground;
  // The scan ends at the last priority of the current context level, so the layers of lower levels
  // shake too.
  const int32_t limit = (g_ContextLevel + 1) * kLevelPriorityStep;
  GraphicObject* previous = nullptr;
  int32_t track = 0;
  int32_t position = 0;
  while (GraphicObject* layer = background ? FindObjectInPriorityRange(0, kBackgroundLast, &position)
                                           : FindObjectInPriorityRange(0, limit - 1, &position)) {
    if (LeftOut(layer, kind)) continue;
    if (previous && Joins(grouping, previous->priority, layer->priority)) {
      LinkObjectAfter(previous, layer);
    } else if (track < kMotionTracks) {
      AddKindGroupMotionTrack(queue, layer, track++, direction, x);
    }
    // Linked layers become the previous one as well, so a group forms a chain. Only neighbours in
    // the scan are compared: a taken layer of another group in between ends the chain.
    previous = layer;
  }
}

// A new queue is filled by counting, but a running one has to be searched for an empty slot; -1
// means that every track is taken.
int32_t FreeTrack(const CMotionQueue* queue) {
  for (int32_t t = 0; t < kMotionTracks; ++t) {
    if (!queue->slots[t][0]) return t;
  }
  return -1;
}

// A layer of the priority that the queue moves, other than the one given.
GraphicObject* MovedLayerAt(CMotionQueue* queue, int32_t priority, const GraphicObject* except, ObjectRef** ref) {
  int32_t position = 0;
  while (GraphicObject* o = FindObjectAtPriority(priority, &position)) {
    // The new layer may already be in the object table, so it must not be found as its own
    // partner.
    if (o == except || !o->refs) continue;
    if (ObjectRef* r = o->refs->Find(kRefMotionQueue, queue)) {
      *ref = r;
      return o;
    }
  }
  return nullptr;
}

bool JoinMovedLayer(CMotionQueue* queue, GraphicObject* layer, int32_t priority) {
  ObjectRef* ref = nullptr;
  GraphicObject* moved = MovedLayerAt(queue, priority, layer, &ref);
  if (!moved) return false;
  // The queue has already displaced the found layer; the new one gets the same offset first, so
  // that both move on in step.
  MoveObject(layer, ref->dx, ref->dy, 1);
  LinkObjectAfter(moved, layer);
  return true;
}

}  // namespace

void DestroyGroupMotions() {
  if (g_PersistentGroupMotion) {
    DestroyMotionQueue(g_PersistentGroupMotion);
    g_PersistentGroupMotion = nullptr;
  }
  if (g_KindGroupMotion) {
    DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = nullptr;
  }
}

void ResetGroupMotions() {
  // Object links and the pending effect bits are left alone here; stopping with code 0 clears
  // those.
  std::fill(std::begin(g_GroupMotionSettings), std::end(g_GroupMotionSettings), 0);
  DestroyGroupMotions();
}

bool IsSameKindFamily(int32_t a, int32_t b) {
  // Each family is a list of closed ranges of priorities.
  struct Family {
    int32_t low1, high1, low2, high2;
  };
  // A second range of 0 to -1 is empty and matches nothing. Only 11 to 14 and 17 to 20 form one
  // split family: 12 and 18 belong together, while 15 has no family.
  static constexpr Family kFamilies[] = {
      {1, 3, 0, -1},   {4, 4, 0, -1},   {5, 7, 0, -1},   {8, 10, 0, -1},  {11, 14, 17, 20}, {21, 22, 0, -1},
      {24, 25, 0, -1}, {28, 28, 0, -1}, {29, 31, 0, -1}, {32, 32, 0, -1}, {33, 34, 0, -1},  {35, 39, 0, -1},
  };
  auto familyOf = [](int32_t p) {
    for (int i = 0; i < static_cast<int>(std::size(kFamilies)); ++i) {
      const Family& f = kFamilies[i];
      if ((p >= f.low1 && p <= f.high1) || (p >= f.low2 && p <= f.high2)) return i;
    }
    return -1;
  };
  const int fa = familyOf(a);
  // Two priorities outside the table both give -1, and the first test keeps them from counting as
  // one family.
  return fa >= 0 && fa == familyOf(b);
}

// The amplitude comes from settings word 2, not from a parameter, so callers must store it first.
// An unknown direction adds no shake, yet the track number is returned all the same.
int32_t AddKindGroupMotionTrack(CMotionQueue* queue, GraphicObject* layer, int32_t track, int32_t direction, float x) {
  float angle = 0.0f, extra = 0.0f;
  switch (direction) {
    case 0:
    case 4: angle = 90.0f; break;
    case 1: angle = -90.0f; break;
    case 2: angle = 180.0f; break;
    case 3:
    case 5: break;
    case 6: extra = 150.0f; break;
    case 7: extra = -1.0f; break;
    default: return track;
  }
  if (queue && layer) {
    queue->AddMotionShake(track, layer, static_cast<float>(g_GroupMotionSettings[2]), 100.0f, x, angle, extra, 1, 0, 0);
  }
  return track;
}

int StartKindGroupMotion(int32_t code, int32_t direction, int32_t amplitude, int32_t duration, int32_t fourth) {
  // This comes before the test for 0, so replaying empty settings acts as a stop. The duration is
  // not saved, as persistent kinds do not use it.
  if (code == -1) {
    code = g_GroupMotionSettings[0];
    direction = g_GroupMotionSettings[1];
    amplitude = g_GroupMotionSettings[2];
    fourth = g_GroupMotionSettings[3];
  }
  // Stopping is handled before the check of the player's setting, so a motion can be ended even
  // while group motions are off.
  if (code == 0) {
    if (g_PersistentGroupMotion) {
      DestroyMotionQueue(g_PersistentGroupMotion);
      g_PersistentGroupMotion = nullptr;
    }
    ClearObjectLinks(nullptr);
    std::fill(std::begin(g_GroupMotionSettings), std::end(g_GroupMotionSettings), 0);
    g_PendingFx &= ~(kPendingPersistentMotion | kPendingBackgroundMotion);
    return 0;
  }
  const uint32_t kind = KindOf(code);
  if (kind < kKindWholeScene || kind > kKindBackground || !IsGroupMotionOn()) return 0;
  const int32_t now = static_cast<int32_t>(GetFrameTime());
  const int32_t grouping = GroupingOf(code);
  if (kind == kKindWholeScene || kind == kKindWholeSceneSpeed) {
    g_GroupMotionSettings[2] = amplitude;
    if (g_KindGroupMotion) DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = new CMotionQueue;
    float x = 0.0f;
    // The amplitude is spread over the duration in seconds, with a floor of 1: 20 over 1000 ms
    // gives 20, over 500 ms 40.
    if (kind == kKindWholeSceneSpeed) {
      // A duration of 0 gives the slowest decay rather than a division by 0.
      x = duration > 0 ? std::max(1.0f, static_cast<float>(amplitude) * 1000.0f / static_cast<float>(duration)) : 1.0f;
    }
    BuildGroupTracks(g_KindGroupMotion, kind, grouping, direction, x);
    g_KindGroupMotion->Start(now, now + duration);
    // This wait state differs from kWaitMotion so that AdvanceWaitByClick, on cutting the motion
    // short, also clears the links made for it.
    return kWaitGroupMotionUnlink;
  }
  g_GroupMotionSettings[0] = code;
  g_GroupMotionSettings[1] = direction;
  g_GroupMotionSettings[2] = amplitude;
  g_GroupMotionSettings[3] = fourth;
  if (g_PersistentGroupMotion) DestroyMotionQueue(g_PersistentGroupMotion);
  // Links of the previous grouping have to go before BuildGroupTracks makes new ones.
  ClearObjectLinks(nullptr);
  g_PersistentGroupMotion = CMotionQueue::CMotionQueueRelative(1);
  BuildGroupTracks(g_PersistentGroupMotion, kind, grouping, direction, 0.0f);
  // The end lies before the start, as this motion has no duration; the caller gets 0 and the
  // script does not wait.
  g_PersistentGroupMotion->Start(now, now - 1);
  g_PendingFx |= kPendingPersistentMotion;
  if (kind == kKindBackground) g_PendingFx |= kPendingBackgroundMotion;
  return 0;
}

void ApplyKindGroupMotion(GraphicObject* layer) {
  CMotionQueue* queue = g_PersistentGroupMotion;
  if (!layer || !queue || !IsGroupMotionOn()) return;
  const uint32_t kind = KindOf(g_GroupMotionSettings[0]);
  const int32_t grouping = GroupingOf(g_GroupMotionSettings[0]);
  if (kind == kKindPersistent && LeftOut(layer, kind)) return;
  if (kind == kKindBackground && (layer->priority > kBackgroundLast || LeftOut(layer, kind))) return;
  if (kind != kKindPersistent && kind != kKindBackground) return;
  bool joined = false;
  if (grouping == kGroupPerPriority) {
    joined = JoinMovedLayer(queue, layer, layer->priority);
  } else if (grouping == kGroupPerFamily) {
    // 39 is the highest priority in the family table; background motion stops at 10. A layer of
    // priority 18 thus tries 11 to 14, then 17 to 20, until a moved layer is found.
    const int32_t last = kind == kKindPersistent ? 39 : kBackgroundLast;
    for (int32_t p = 1; p <= last && !joined; ++p) {
      if (IsSameKindFamily(layer->priority, p)) joined = JoinMovedLayer(queue, layer, p);
    }
  } else if (grouping != kGroupPerLayer) {
    return;
  }
  if (joined) return;
  // With no moved partner the layer starts a track of its own; when none is free it stays still.
  const int32_t track = FreeTrack(queue);
  if (track >= 0) AddKindGroupMotionTrack(queue, layer, track, g_GroupMotionSettings[1], 0.0f);
}

uint32_t RestoreSceneEffects(int32_t flags, uint32_t pendingFx) {
  if (!IsGroupMotionOn()) return pendingFx;
  if ((flags & 1) && g_GroupMotionSettings[0] != 0) {
    // StartKindGroupMotion changes the global bits, so the caller's value goes in first and is
    // read back with the new bits added.
    g_PendingFx = pendingFx;
    StartKindGroupMotion(-1, 0, 0, 0, 0);
    pendingFx = g_PendingFx;
  }
  // The weather restarts with the weather effects themselves.
  return pendingFx;
}
