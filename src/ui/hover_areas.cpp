/*
 * Keeps a linked list of script-made rectangles, each tied by owner to one hit region that matches
 * its state. Arming gives an area a region over its rectangle, and entering swaps that for one of
 * the outside kind that waits for the pointer to leave. Setting or moving an area ends in the
 * armed state, even if it was entered. Saving writes the fields in list order, and restoring
 * replays them through SetHoverArea, so restored areas come back armed.
 */
#include "ui/hover_areas.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/layer_priorities.h"
#include "core/byte_io.h"
#include "ui/hit_regions.h"

HoverArea* g_HoverAreas = nullptr;

namespace {

// The area keeps no pointer to its region; the owner value set here is what RemoveRegions finds it
// by. On failure the area stays listed without a region, and the next arm or enter tries again.
void MakeRegion(HoverArea* area, int32_t priority, int32_t kind, int32_t type) {
  HitRegion* r = CreateHitRegion(priority, area->level);
  if (r == nullptr) return;
  r->SetOwner(kind, OwnerOf(area));
  if (!r->SetType(type, nullptr)) {
    DeleteHitRegion(r);
    return;
  }
  // A rect wholly off the screen keeps an empty entry: the area never enters.
  r->SetRect(area->rect, 0);
}

// Script-chosen edges wrap in 32 bits rather than overflow.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

int32_t HoverArea::Arm() {
  RemoveRegions();
  MakeRegion(this, kHoverArmedHitPriority, kOwnerHoverArmed, kRegionRectList);
  return leaveLabel;
}

int32_t HoverArea::OnEnter() {
  RemoveRegions();
  MakeRegion(this, kHoverEnteredHitPriority, kOwnerHoverEntered, kRegionOutside);
  return enterLabel;
}

void HoverArea::Rearm() { Arm(); }

void HoverArea::RemoveRegions() { RemoveOwnerRegions(OwnerOf(this), -1); }

void HoverArea::Unlink() {
  RemoveRegions();
  if (prev != nullptr) {
    prev->next = next;
  } else if (g_HoverAreas == this) {
    // An area already unlinked has no predecessor either, so the head is compared first; without
    // that, a second call would empty the list.
    g_HoverAreas = next;
  }
  if (next != nullptr) next->prev = prev;
  prev = next = nullptr;
}

HoverArea* FindHoverArea(int32_t key) {
  for (HoverArea* a = g_HoverAreas; a != nullptr; a = a->next) {
    if (a->key == key) return a;
  }
  return nullptr;
}

HoverArea* SetHoverArea(int32_t key, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t enterLabel,
                        int32_t leaveLabel, int32_t level) {
  HoverArea* area = FindHoverArea(key);
  if (area == nullptr) {
    area = new (std::nothrow) HoverArea;
    if (area == nullptr) return nullptr;
    area->key = key;
    area->level = level;
    // Appending keeps creation order, which is also the order of the save block.
    HoverArea* last = g_HoverAreas;
    while (last != nullptr && last->next != nullptr) last = last->next;
    area->prev = last;
    if (last != nullptr) {
      last->next = area;
    } else {
      g_HoverAreas = area;
    }
  }
  area->rect = Rect{left, top, right, bottom};
  area->enterLabel = enterLabel;
  area->leaveLabel = leaveLabel;
  area->Arm();
  return area;
}

void DeleteHoverArea(int32_t key) {
  HoverArea* area = FindHoverArea(key);
  if (area == nullptr) return;
  area->Unlink();
  delete area;
}

void MoveHoverArea(int32_t key, int32_t dx, int32_t dy) {
  HoverArea* area = FindHoverArea(key);
  if (area == nullptr) return;
  Rect& r = area->rect;
  // Example: left 2147483647 moved by 1 becomes -2147483648.
  r = Rect{Wrap(int64_t{r.left} + dx), Wrap(int64_t{r.top} + dy), Wrap(int64_t{r.right} + dx),
           Wrap(int64_t{r.bottom} + dy)};
  area->Arm();
}

void DeleteAllHoverAreas() {
  while (g_HoverAreas != nullptr) {
    HoverArea* area = g_HoverAreas;
    // Unlinking moves the head on, which ends the loop; it reads the area's links, so it must come
    // before the delete.
    area->Unlink();
    delete area;
  }
}

void ResetHoverAreas() { DeleteAllHoverAreas(); }

size_t SaveHoverAreas(ByteWriter* out) {
  uint32_t count = 0;
  for (HoverArea* a = g_HoverAreas; a != nullptr; a = a->next) ++count;
  // Three areas take 4 + 32 * 3 = 100 bytes.
  const size_t size = 4 + kHoverAreaRecordSize * count;
  if (out == nullptr) return size;
  out->Reserve(size);
  out->U32(count);
  for (HoverArea* a = g_HoverAreas; a != nullptr; a = a->next) {
    for (int32_t v :
         {a->rect.left, a->rect.top, a->rect.right, a->rect.bottom, a->enterLabel, a->leaveLabel, a->key, a->level}) {
      out->I32(v);
    }
  }
  return size;
}

size_t RestoreHoverAreas(const uint8_t* data, size_t remaining) {
  if (data == nullptr) return 0;
  ByteReader in(data, remaining);
  // Dividing the remaining bytes avoids an overflow in count times record size: of 100 bytes, 96
  // remain after the count, enough for 3 records.
  uint32_t count = 0;
  // The whole block is checked before the live areas go.
  if (!in.U32(count) || count > in.Remaining() / kHoverAreaRecordSize) return 0;
  DeleteAllHoverAreas();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t f[8] = {};
    for (int32_t& v : f) in.I32(v);
    // The record holds the rect, the labels, the key and the level, so the key is f[6] and the
    // level f[7]. A key that occurs twice updates the area of its first record.
    SetHoverArea(f[6], f[0], f[1], f[2], f[3], f[4], f[5], f[7]);
  }
  return in.Position();
}
