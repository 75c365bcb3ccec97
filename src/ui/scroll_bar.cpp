/*
 * Runs the script-built scroll bars: a bar layer, a thumb layer, extra entry layers such as
 * buttons, and one hit region covering them. Create takes a descriptor, works out the geometry and
 * sets the range; AddEntry then fills slots. Keys, wheel, drags and entry clicks change a value
 * counted from 0 to the range, and PutThumbAt turns it into a thumb position and a hit rectangle.
 * These input methods do not touch the controlled target, so ApplyValue has to be called to send
 * base plus value there. The end of the code writes and reads the save block.
 */
#include "ui/scroll_bar.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/layer_priorities.h"
#include "core/window_messages.h"
#include "graphics/anim_objects.h"
#include "graphics/layer_animation.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "ui/hit_regions.h"
#include "vm/operands.h"

// The slots own their bars, and null marks a free slot. MakeScrollBar fills a slot; the free
// functions delete the bar and put null back, so the slot can be filled again.
CScrollBar* g_ScrollBars[kMaxScrollBars];

namespace {

// Above the bar: a thumb at the bar's priority can fall under it.
constexpr int32_t kWheelNotch = -120;

// finishState is the state an entry passes into once its track has ended. Leave and appear (3 and
// 5) settle in state 1, pressed (4) settles in state 2, and -1 means the state stays as it is.
struct EntryLook {
  int32_t track;
  int32_t finishState;  // -1 none
};
// By entry state.
constexpr EntryLook kEntryLooks[] = {
    {kAnimTrackIdle, -1}, {kAnimTrackNormal, -1}, {kAnimTrackHover, -1},
    {kAnimTrackLeave, 1}, {kAnimTrackPressed, 2}, {kAnimTrackAppear, 1},
};
// Taken from the table's size, so the range check in SetEntryState grows with a new row.
constexpr int32_t kEntryStates = static_cast<int32_t>(sizeof kEntryLooks / sizeof kEntryLooks[0]);

struct TargetDefaults {
  int32_t range, page, line;
};

GraphicObject* Resolve(ObjectHandle h) { return ResolveObjectHandle(h); }

void SetLayerShown(GraphicObject* layer, bool on) {
  if (layer != nullptr) SetObjectStateBits(layer, on ? 1 : 0, kStateBitGroupShown);
}

// Takes a handle and not a pointer: one that no longer resolves to an object is skipped, so a
// layer already gone does no harm here.
void DeleteLayer(ObjectHandle h) {
  if (GraphicObject* o = Resolve(h)) {
    StopObjectAnims(o);
    DeleteObject(o);
  }
}

Rect Offset(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The product is formed in 64 bits, so two large 32-bit factors do not overflow before the
// division. The result is cut towards zero, and a divisor of 0 gives 0.
int32_t Scale(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : static_cast<int32_t>(a * b / c); }

}  // namespace

void FreeScrollBars() {
  for (CScrollBar*& bar : g_ScrollBars) {
    delete bar;
    bar = nullptr;
  }
}

// n must be a valid slot, as it is not checked here. An empty slot is fine, since deleting null
// does nothing.
void FreeScrollBar(int32_t n) {
  delete g_ScrollBars[n];
  g_ScrollBars[n] = nullptr;
}

// A bar already in the slot is returned unchanged and the level given is then ignored; SetLevel
// changes it. n is not range-checked.
CScrollBar* MakeScrollBar(int32_t n, int32_t level) {
  if (g_ScrollBars[n] == nullptr) g_ScrollBars[n] = new CScrollBar(n, level);
  return g_ScrollBars[n];
}

CScrollBar::CScrollBar(int32_t groupId, int32_t level) : groupId(groupId), level(level) {}

// The bar owns its entry descriptors, its own descriptor and the layers behind their handles. The
// hit region is removed through the owner value that MakeRegion set, so the pointer is only
// cleared and not deleted.
CScrollBar::~CScrollBar() {
  for (ScrollBarEntryDesc*& e : entries) {
    if (e == nullptr) continue;
    DeleteLayer(e->layer);
    delete e;
    e = nullptr;
  }
  if (desc != nullptr) {
    DeleteLayer(desc->barLayer);
    DeleteLayer(desc->thumbLayer);
    delete desc;
    desc = nullptr;
  }
  alive = 0;
  RemoveOwnerRegions(OwnerOf(this), -1);
  region = nullptr;
}

// Orientation tells where value 0 lies: 0 at the top, 1 at the left, 2 at the bottom, 3 at the
// right. So 0 and 2 are vertical, and 2 and 3 are reversed, with the value growing upwards or to
// the left.
bool CScrollBar::Vertical() const { return desc != nullptr && (desc->orientation == 0 || desc->orientation == 2); }
bool CScrollBar::Reversed() const { return desc != nullptr && (desc->orientation == 2 || desc->orientation == 3); }

GraphicObject* CScrollBar::ThumbLayer() const { return desc != nullptr ? Resolve(desc->thumbLayer) : nullptr; }
GraphicObject* CScrollBar::BarLayer() const { return desc != nullptr ? Resolve(desc->barLayer) : nullptr; }

int32_t CScrollBar::EntryCount() const {
  int32_t n = 0;
  for (const ScrollBarEntryDesc* e : entries) n += e != nullptr ? 1 : 0;
  return n;
}

// Made on first need by Create or AddEntry, whichever comes first, and shared by the track, the
// thumb and the entries. It starts disabled on a hidden bar, so that bar takes no pointer until
// Show enables the owner's regions.
void CScrollBar::MakeRegion() {
  if (region != nullptr) return;
  region = CreateHitRegion(kScrollBarHitPriority, level);
  if (region == nullptr) return;
  region->SetType(kRegionRectList, nullptr);
  region->SetOwner(kOwnerScrollBar, OwnerOf(this));
  region->disabled = shown ? 0 : 1;
}

// Stores the part of the rectangle inside clipRect under the given index. A rectangle from 10 to
// 50 across with a clip from 0 to 30 is stored as 10 to 30. When nothing is left the index is
// cleared, or the old rectangle would still catch the pointer. Without a region nothing happens,
// so MakeRegion has to run first.
void CScrollBar::WriteHit(const Rect& r, int32_t index) {
  if (region == nullptr) return;
  Rect c{std::max(r.left, clipRect[0]), std::max(r.top, clipRect[1]), std::min(r.right, clipRect[2]),
         std::min(r.bottom, clipRect[3])};
  if (c.left < c.right && c.top < c.bottom) {
    region->SetRect(c, index);
  } else {
    region->ClearRect(index);
  }
}

// --- creation ---

void CScrollBar::ApplyDefaults() {
  static constexpr TargetDefaults kDefaults[] = {{255, 5, 1},        {0, 0, 0},          {0, 0, 0},
                                                 {255, 32, 1},       {10000, 2000, 100}, {10000, 2000, 100},
                                                 {10000, 2000, 100}, {10000, 2000, 100}, {10000, 2000, 100}};
  const int32_t kind = desc->targetKind;
  // A target kind outside the table keeps a range and steps of 0.
  TargetDefaults d{0, 0, 0};
  if (kind >= 0 && kind < static_cast<int32_t>(sizeof kDefaults / sizeof kDefaults[0])) d = kDefaults[kind];
  // The value is kept relative to base. With a minimum of -50 and a maximum of 50, base is -50 and
  // range is 100, so an inner value of 70 stands for 20 outside.
  if (desc->flags & kScrollRangeGiven) {
    base = desc->minimum;
    range = static_cast<int32_t>(static_cast<uint32_t>(desc->maximum) - static_cast<uint32_t>(desc->minimum));
  } else {
    base = 0;
    range = d.range;
    if (kind == kScrollTargetLayerScroll) {
      // Layer scroll runs over what the layer has beyond the screen's width,
      // also for a vertical bar; the layer starts at 0 on the bar's axis.
      GraphicObject* layer = FindObjectById(static_cast<int32_t>(desc->target));
      int32_t w = 0, h = 0;
      if (layer != nullptr && GetObjectSize(layer, &w, &h)) range = std::max(0, w - kScreenWidth);
      if (layer != nullptr) {
        float x = 0, y = 0;
        GetObjectPosition(layer, &x, &y);
        SetObjectPosition(layer, desc->orientation == 0 ? x : 0.0f, desc->orientation == 0 ? 0.0f : y, 0);
      }
      // A tenth and a hundredth of the scroll distance, at least 1 so that short ranges can still
      // be stepped: a range of 1000 gives 100 and 10, a range of 50 gives 5 and 1.
      d.page = std::max(1, range / 10);
      d.line = std::max(1, range / 100);
    }
  }
  // Runs after the range is known, because the steps for a layer scroll are worked out from it.
  // Steps the script gave are left alone.
  if (!(desc->flags & kScrollStepsGiven)) {
    desc->lineStep = d.line;
    desc->pageStep = d.page;
  }
}

// May be called again on a live bar: the descriptor is reused and its layers are replaced, while
// the entries stay. Returns 0 when memory or a layer cannot be had. An empty bar or thumb picture
// name returns 1 with the descriptor stored, but without layers, defaults or hit rectangles.
int CScrollBar::Create(const ScrollBarDesc& given) {
  if (!alive) return 0;
  if (desc == nullptr) {
    desc = new (std::nothrow) ScrollBarDesc;
    if (desc == nullptr) return 0;
  } else {
    // The old layers must go before the descriptor is overwritten, since it holds the only handles
    // to them.
    DeleteLayer(desc->barLayer);
    DeleteLayer(desc->thumbLayer);
  }
  *desc = given;
  // The handles copied from the caller are dropped, so that this bar does not later delete layers
  // it did not make.
  desc->barLayer = {};
  desc->thumbLayer = {};
  if (desc->barPicture[0] == 0 || desc->thumbPicture[0] == 0) return 1;

  GraphicObject* bar = CreateNamedObjectAt(desc->barPicture, kPositionFromDefinition, 0,
                                           level * kLevelPriorityStep + kScrollBarLayerPriority);
  if (bar == nullptr) return 0;
  SetLayerShown(bar, false);
  desc->barLayer = GetObjectHandle(bar);
  if (desc->flags & kScrollBarPositionGiven) {
    SetObjectPosition(bar, static_cast<float>(desc->barX), static_cast<float>(desc->barY), 0);
  } else {
    // With no position given, the bar stays where its picture's definition puts it, and the whole
    // picture becomes the track.
    int32_t w = 0, h = 0;
    GetObjectPositionInt(bar, &desc->barX, &desc->barY);
    GetObjectSize(bar, &w, &h);
    desc->track = Rect{0, 0, w, h};
  }
  desc->trackScreen = Offset(desc->track, desc->barX, desc->barY);

  GraphicObject* thumb = CreateNamedObjectAt(desc->thumbPicture, kPositionFromDefinition, 0,
                                             level * kLevelPriorityStep + kScrollThumbLayerPriority);
  if (thumb == nullptr) return 0;
  SetLayerShown(thumb, false);
  desc->thumbLayer = GetObjectHandle(thumb);
  // Without a given thumb position, the thumb is centred across the track and its zero position is
  // set at the end where the orientation starts. When a position is given, zeroX, zeroY, thumbRect
  // and trackLength are used as they came in the descriptor.
  if (!(desc->flags & kScrollThumbPositionGiven)) {
    int32_t tw = 0, th = 0;
    GetObjectSize(thumb, &tw, &th);
    const Rect& t = desc->trackScreen;
    const int32_t acrossX = t.left + (t.right - t.left - tw) / 2;
    const int32_t acrossY = t.top + (t.bottom - t.top - th) / 2;
    switch (desc->orientation) {
      case 1:
        desc->zeroX = t.left;
        desc->zeroY = acrossY;
        break;
      case 2:
        desc->zeroX = acrossX;
        desc->zeroY = t.bottom - th;
        break;
      case 3:
        desc->zeroX = t.right - tw;
        desc->zeroY = acrossY;
        break;
      default:
        desc->zeroX = acrossX;
        desc->zeroY = t.top;
        break;
    }
    desc->thumbRect = Rect{0, 0, tw, th};
    // The distance the thumb can travel, not the track's full size: a track 200 high with a thumb
    // 20 high leaves 180.
    desc->trackLength = Vertical() ? t.bottom - th - t.top : t.right - tw - t.left;
  }
  thumbX = desc->zeroX;
  thumbY = desc->zeroY;
  // The order matters: PlaceThumb needs the range from ApplyDefaults, and its hit rectangle is
  // written only once MakeRegion has made the region.
  ApplyDefaults();
  MakeRegion();
  WriteHit(desc->trackScreen, kScrollTrackEntry);
  value = 0;
  PlaceThumb();
  return 1;
}

// Takes the first free slot and returns 0 when all are taken or the layer cannot be made. The slot
// is filled last, so a failure leaves it free and the descriptor is released on return.
int CScrollBar::AddEntry(const ScrollBarEntryDesc& given) {
  if (!alive) return 0;
  int32_t index = -1;
  for (int32_t i = 0; i < kMaxScrollEntries && index < 0; ++i) {
    if (entries[i] == nullptr) index = i;
  }
  if (index < 0) return 0;
  auto e = std::make_unique<ScrollBarEntryDesc>(given);
  e->layer = {};
  GraphicObject* layer = (e->flags & kScrollEntryTopLevel)
                             ? CreateNamedObjectPtr(e->picture, kPositionFromDefinition, 0, level * kLevelPriorityStep)
                             : CreateNamedObjectAt(e->picture, kPositionFromDefinition, 0,
                                                   level * kLevelPriorityStep + kScrollBarLayerPriority);
  if (layer == nullptr) return 0;
  SetLayerShown(layer, false);
  e->layer = GetObjectHandle(layer);
  // With any flag set, the given rectangle is already in screen coordinates and serves as the hit
  // rectangle. With no flags it is the picture's own size from 0,0, and the hit rectangle is that
  // size moved to the layer's position. MoveBy relies on this difference.
  if (e->flags != 0) {
    SetObjectPosition(layer, static_cast<float>(e->x), static_cast<float>(e->y), 0);
    e->hit = e->rect;
  } else {
    int32_t w = 0, h = 0;
    GetObjectPositionInt(layer, &e->x, &e->y);
    GetObjectSize(layer, &w, &h);
    e->rect = Rect{0, 0, w, h};
    e->hit = Offset(e->rect, e->x, e->y);
  }
  e->state = 0;
  MakeRegion();
  WriteHit(e->hit, index);
  entries[index] = e.release();
  return 1;
}

// --- value and thumb ---

void CScrollBar::Clamp() { value = std::clamp(value, 0, std::max(range, 0)); }

// The thumb at the value's place on the track; a range of 0 keeps it at the
// zero position.
void CScrollBar::PlaceThumb() {
  if (desc == nullptr) return;
  // For example, a trackLength of 180, a value of 50 and a range of 100 put the thumb at offset
  // 90.
  PutThumbAt(range > 0 ? Scale(desc->trackLength, value, range) : 0);
}

// The thumb at an offset from the zero position along the track (towards the
// far end), stopped at both ends; the value follows it.
void CScrollBar::SetFromOffset(int32_t offset) {
  const int32_t length = desc->trackLength;
  if (offset <= 0 || length <= 0) {
    offset = 0;
    value = 0;
  } else if (offset >= length) {
    offset = length;
    value = std::max(range, 0);
  } else {
    // The reverse of PlaceThumb, rounded down. The thumb keeps the exact offset and not the one
    // its value stands for, so it follows the pointer smoothly: with length 180 and range 10,
    // offset 100 gives value 5 while the thumb stays at 100.
    value = Scale(offset, std::max(range, 0), length);
  }
  PutThumbAt(offset);
}

// The thumb, its layer and its hit rectangle at an offset along the track.
void CScrollBar::PutThumbAt(int32_t offset) {
  thumbX = desc->zeroX;
  thumbY = desc->zeroY;
  // Reversed bars subtract the offset, because their zero position is at the bottom or right end.
  switch (desc->orientation) {
    case 1: thumbX += offset; break;
    case 2: thumbY -= offset; break;
    case 3: thumbX -= offset; break;
    default: thumbY += offset; break;
  }
  if (GraphicObject* thumb = ThumbLayer()) {
    SetObjectPosition(thumb, static_cast<float>(thumbX), static_cast<float>(thumbY), 0);
  }
  desc->thumbScreen = Offset(desc->thumbRect, thumbX, thumbY);
  WriteHit(desc->thumbScreen, kScrollThumbEntry);
}

// v is an outside value, with base included. With base -50 and range 100, 20 is stored as 70, and
// 90 becomes 140 and is clamped to 100.
void CScrollBar::SetValue(int32_t v) {
  value = static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(base));
  Clamp();
  PlaceThumb();
}

int32_t CScrollBar::SetRange(int32_t minimum, int32_t maximum) {
  if (desc == nullptr) return 0;
  base = minimum;
  // A maximum of 0 makes the range equal to the thumb's travel, one unit per pixel. The inner
  // value is kept and clamped to the new range, so the outside value moves along with base.
  range = maximum == 0 ? desc->trackLength
                       : static_cast<int32_t>(static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum));
  desc->minimum = minimum;
  desc->maximum = maximum;
  desc->flags |= kScrollRangeGiven;
  Clamp();
  PlaceThumb();
  return range;
}

int CScrollBar::SetSteps(int32_t line, int32_t page) {
  if (desc == nullptr) return 0;
  desc->lineStep = line;
  desc->pageStep = page;
  desc->flags |= kScrollStepsGiven;
  return 1;
}

// Both outputs are written in either case. The result is 1 only for steps that were set
// explicitly, so default steps are delivered with 0.
int CScrollBar::GetSteps(int32_t* line, int32_t* page) {
  *line = desc != nullptr ? desc->lineStep : 0;
  *page = desc != nullptr ? desc->pageStep : 0;
  return desc != nullptr && (desc->flags & kScrollStepsGiven) ? 1 : 0;
}

// Sends base plus value to the target. The volume kinds change both the stored setting and the
// volume now in use, so the two stay in step.
void CScrollBar::ApplyValue() {
  if (desc == nullptr) return;
  const int32_t out = static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(value));
  switch (desc->targetKind) {
    case kScrollTargetVariable:
      // The whole value goes to the variable, negative ones included.
      if (int32_t* slot = VariableSlot(OperandSource(desc->target), OperandField(desc->target))) *slot = out;
      break;
    case kScrollTargetLayerScroll:
      if (GraphicObject* layer = FindObjectById(static_cast<int32_t>(desc->target))) {
        float x = 0, y = 0;
        GetObjectPosition(layer, &x, &y);
        // Scrolling forward moves the layer the other way: a value of 300 places it at -300.
        const float to = -static_cast<float>(out);
        SetObjectPosition(layer, desc->orientation == 0 ? x : to, desc->orientation == 0 ? to : y, 0);
      }
      break;
    case kScrollTargetLayerAlpha: SetObjectAlpha(FindObjectById(static_cast<int32_t>(desc->target)), out, 0); break;
    case kScrollTargetBgmVolume:
      SetBgmVolumeSetting(out);
      SetBgmVolume(out);
      break;
    case kScrollTargetVoiceVolume:
      SetVoiceVolumeSetting(out);
      SetVoiceVolume(out, -1);
      break;
    case kScrollTargetSeVolume:
      SetSeVolumeSetting(out);
      SetSeGroupVolume(out, 0);
      break;
    case kScrollTargetSecondVoiceVolume:
      SetSecondVoiceVolumeSetting(out);
      SetVoiceVolume(out, -2);
      break;
    case kScrollTargetSystemSeVolume:
      SetSystemSeVolumeSetting(out);
      SetSeGroupVolume(out, 1);
      break;
    default: break;
  }
}

// Returns the new outside value, or -1 for a key the bar does not handle. The keys follow the
// screen and not the value: on a bar with zero at the bottom, Up and Page Up add, and Home goes to
// the range. An arrow across the bar's axis changes nothing but still returns the value.
int32_t CScrollBar::OnKey(uint32_t key) {
  if (!alive || desc == nullptr) return -1;
  const int32_t o = desc->orientation;
  const bool reversed = Reversed();
  const int32_t line = desc->lineStep, page = desc->pageStep;
  const uint32_t v = static_cast<uint32_t>(value);
  auto step = [&](int32_t d) { value = static_cast<int32_t>(v + static_cast<uint32_t>(d)); };
  switch (key) {
    case VK_PRIOR: step(reversed ? page : -page); break;
    case VK_NEXT: step(reversed ? -page : page); break;
    case VK_END: value = reversed ? 0 : range; break;
    case VK_HOME: value = reversed ? range : 0; break;
    case VK_LEFT:
      if (o == 1) step(-line);
      if (o == 3) step(line);
      break;
    case VK_UP:
      if (o == 0) step(-line);
      if (o == 2) step(line);
      break;
    case VK_RIGHT:
      if (o == 1) step(line);
      if (o == 3) step(-line);
      break;
    case VK_DOWN:
      if (o == 0) step(line);
      if (o == 2) step(-line);
      break;
    default: return -1;
  }
  Clamp();
  PlaceThumb();
  return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(value));
}

int32_t CScrollBar::OnWheel(uint32_t word) {
  if (!alive || desc == nullptr) return 0;
  // The high word is the signed wheel movement. Dividing by -120 makes a turn towards the user
  // positive, and less than a whole notch gives 0 and is ignored.
  const int32_t notches = static_cast<int16_t>(word >> 16) / kWheelNotch;
  if (notches == 0) return 0;
  // Only the direction counts: a movement of -240 is two notches but still moves one lineStep. On
  // reversed bars the sign is swapped, so the thumb goes the same way on the screen.
  const bool adds = Reversed() ? notches < 0 : notches > 0;
  const uint32_t line = static_cast<uint32_t>(desc->lineStep);
  value = static_cast<int32_t>(adds ? static_cast<uint32_t>(value) + line : static_cast<uint32_t>(value) - line);
  Clamp();
  PlaceThumb();
  return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(value));
}

int CScrollBar::TakesKeys() { return desc != nullptr && (desc->flags & kScrollTakesKeys) ? 1 : 0; }

// --- pointer ---

void CScrollBar::BeginDrag(int32_t x, int32_t y) {
  if (dragging) return;
  pressX = x;
  pressY = y;
  dragThumbX = thumbX;
  dragThumbY = thumbY;
  dragging = 1;
}

Rect CScrollBar::DragTo(int32_t x, int32_t y) {
  if (desc == nullptr || !dragging) return desc != nullptr ? desc->thumbScreen : Rect{};
  // Worked out from the start of the drag and not from the last move, so overshooting an end does
  // not build up an error. With zeroY 100, the thumb at 150, a press at 160 and the pointer now at
  // 180, the offset is 150 + 20 - 100 = 70.
  int32_t offset = 0;
  switch (desc->orientation) {
    case 1: offset = dragThumbX + (x - pressX) - desc->zeroX; break;
    case 2: offset = desc->zeroY - (dragThumbY + (y - pressY)); break;
    case 3: offset = desc->zeroX - (dragThumbX + (x - pressX)); break;
    default: offset = dragThumbY + (y - pressY) - desc->zeroY; break;
  }
  SetFromOffset(offset);
  return desc->thumbScreen;
}

Rect CScrollBar::EndDrag() {
  dragging = 0;
  if (desc == nullptr) return Rect{};
  // Snaps the thumb from the pointer's offset to the place its value stands for; in the case of
  // length 180 and value 5 of 10, it goes from 100 back to 90.
  PlaceThumb();
  return desc->thumbScreen;
}

// Centres the thumb on the pointer: with zeroY 100, a thumb 20 high and y 200, the offset is 90.
// Returns false when no part of the thumb lies inside the clip rectangle, though the value has
// changed by then; otherwise the visible part goes to thumb.
bool CScrollBar::JumpToPointer(int32_t x, int32_t y, Rect* thumb) {
  if (desc == nullptr) return false;
  const int32_t halfW = (desc->thumbRect.right - desc->thumbRect.left) / 2;
  const int32_t halfH = (desc->thumbRect.bottom - desc->thumbRect.top) / 2;
  int32_t offset = 0;
  switch (desc->orientation) {
    case 1: offset = x - halfW - desc->zeroX; break;
    case 2: offset = desc->zeroY - (y - halfH); break;
    case 3: offset = desc->zeroX - (x - halfW); break;
    default: offset = y - halfH - desc->zeroY; break;
  }
  SetFromOffset(offset);
  // Setting the same value again moves the thumb from the raw pointer offset to the place that
  // belongs to the value.
  SetValue(static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(value)));
  Rect c{std::max(desc->thumbScreen.left, clipRect[0]), std::max(desc->thumbScreen.top, clipRect[1]),
         std::min(desc->thumbScreen.right, clipRect[2]), std::min(desc->thumbScreen.bottom, clipRect[3])};
  if (c.left >= c.right || c.top >= c.bottom) return false;
  if (thumb != nullptr) *thumb = c;
  return true;
}

// --- entries ---

int CScrollBar::SetEntryState(int32_t index, int32_t state, int animate) {
  if (index < 0 || index >= kMaxScrollEntries || entries[index] == nullptr || state < 0 || state >= kEntryStates) {
    return -1;
  }
  ScrollBarEntryDesc* e = entries[index];
  if (!animate) {
    e->state = state;
    return 0;
  }
  if (e->state == state) return -1;
  e->state = state;
  GraphicObject* layer = Resolve(e->layer);
  if (layer == nullptr) return 0;
  const EntryLook& look = kEntryLooks[state];
  PlayObjectAnimTrack(layer, look.track);
  if (look.finishState >= 0) {
    // The follow-up state comes through a callback when the animation ends. A layer that cannot
    // call back would stay in the passing state, so the follow-up is stored at once: pressed (4)
    // becomes 2 right away.
    if (ObjectAnimCanCallBack(layer)) {
      const int32_t callback = look.finishState == 1 ? kAnimCallbackScrollEntryNormal : kAnimCallbackScrollEntryHover;
      SetObjectAnimCallback(layer, callback, this, index);
    } else {
      e->state = look.finishState;
    }
  }
  return 0;
}

void CScrollBar::SetFocusEntry(int32_t index) {
  if (!alive || desc == nullptr) return;
  // -2 asks for a first focus: it picks entry 0, and only when nothing has the focus yet.
  if (index == -2) {
    if (focusEntry != -1 || entries[0] == nullptr) return;
    index = 0;
  }
  if (index == focusEntry) return;
  const bool isEntry = index >= 0 && index < kMaxScrollEntries && entries[index] != nullptr;
  if (index != -1 && !isEntry && index != kScrollThumbEntry && index != kScrollTrackEntry) return;
  // The old entry gets its leave state before the new one gets hover. The thumb and the track can
  // hold the focus too, but they have no entry look to play.
  if (focusEntry >= 0 && focusEntry < kMaxScrollEntries) SetEntryState(focusEntry, 3, 1);
  focusEntry = index;
  if (isEntry) SetEntryState(index, 2, 1);
}

int CScrollBar::HasFocusEntry() { return focusEntry != -1 ? 1 : 0; }

int32_t CScrollBar::ClickFocusEntry(int32_t index) {
  if (!alive || desc == nullptr) return -1;
  const int32_t i = index == -2 ? focusEntry : index;
  // A click that arrives during a drag only ends the drag; the entry's action is not run.
  if (dragging) {
    EndDrag();
    return -1;
  }
  if (i < 0 || i >= kMaxScrollEntries || entries[i] == nullptr) return -1;
  SetEntryState(i, 4, 1);
  const bool forward = !Reversed();
  const uint32_t v = static_cast<uint32_t>(value);
  switch (entries[i]->action) {
    case 1: value = static_cast<int32_t>(v + static_cast<uint32_t>(desc->lineStep)); break;
    case 2: value = static_cast<int32_t>(v - static_cast<uint32_t>(desc->lineStep)); break;
    case 3: value = static_cast<int32_t>(v + static_cast<uint32_t>(desc->pageStep)); break;
    case 4: value = static_cast<int32_t>(v - static_cast<uint32_t>(desc->pageStep)); break;
    // Actions 5 and 6 go to the top or left end and to the bottom or right end in any orientation,
    // so the values swap on reversed bars. Actions 1 to 4 add or subtract without regard to
    // orientation.
    case 5: value = forward ? 0 : range; break;
    case 6: value = forward ? range : 0; break;
    case kScrollSpecialAction: return kScrollSpecialAction;
    default: break;
  }
  Clamp();
  PlaceThumb();
  return 0;
}

// --- placement, level and visibility ---

int CScrollBar::MoveBy(int32_t dx, int32_t dy) {
  if (desc == nullptr) return 0;
  const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  if (GraphicObject* bar = BarLayer()) MoveObject(bar, fx, fy, 0);
  desc->barX += dx;
  desc->barY += dy;
  desc->trackScreen = Offset(desc->trackScreen, dx, dy);
  desc->zeroX += dx;
  desc->zeroY += dy;
  for (int32_t i = 0; i < kMaxScrollEntries; ++i) {
    ScrollBarEntryDesc* e = entries[i];
    if (e == nullptr) continue;
    if (GraphicObject* layer = Resolve(e->layer)) MoveObject(layer, fx, fy, 0);
    e->x += dx;
    e->y += dy;
    e->hit = Offset(e->hit, dx, dy);
    // Only entries with flags keep this rectangle in screen coordinates; for the others it is
    // relative to the picture and must not move.
    if (e->flags != 0) e->rect = Offset(e->rect, dx, dy);
    WriteHit(e->hit, i);
  }
  WriteHit(desc->trackScreen, kScrollTrackEntry);
  PlaceThumb();
  return 1;
}

// A negative level becomes 0. The thumb has its own priority offset, so it is set apart from the
// bar and the entries, and the hit region follows so that pointer order matches the drawing
// levels.
void CScrollBar::SetLevel(int32_t newLevel) {
  level = std::max(newLevel, 0);
  const int32_t priority = level * kLevelPriorityStep + kScrollBarLayerPriority;
  if (GraphicObject* bar = BarLayer()) SetObjectPriority(bar, priority);
  if (GraphicObject* thumb = ThumbLayer())
    SetObjectPriority(thumb, level * kLevelPriorityStep + kScrollThumbLayerPriority);
  for (ScrollBarEntryDesc* e : entries) {
    if (e == nullptr) continue;
    if (GraphicObject* layer = Resolve(e->layer)) SetObjectPriority(layer, priority);
  }
  if (region != nullptr) region->level = level;
}

void CScrollBar::Show(int32_t argument) {
  // Stored even when the bar is already shown; the rest then is skipped, so the entries do not
  // play their appear track again.
  showArgument = argument;
  if (shown) return;
  SetLayerShown(BarLayer(), true);
  SetLayerShown(ThumbLayer(), true);
  for (int32_t i = 0; i < kMaxScrollEntries; ++i) {
    if (entries[i] == nullptr) continue;
    SetLayerShown(Resolve(entries[i]->layer), true);
    SetEntryState(i, 5, 1);
  }
  SetHitRegionsDisabled(OwnerOf(this), kOwnerScrollBar, 0);
  shown = 1;
}

void CScrollBar::Hide() {
  for (ScrollBarEntryDesc* e : entries) {
    if (e == nullptr) continue;
    GraphicObject* layer = Resolve(e->layer);
    if (layer == nullptr) continue;
    StopObjectAnims(layer);
    SetLayerShown(layer, false);
  }
  SetLayerShown(BarLayer(), false);
  SetLayerShown(ThumbLayer(), false);
  SetHitRegionsDisabled(OwnerOf(this), kOwnerScrollBar, 1);
  // Cleared directly and not through SetFocusEntry, which would start a leave animation on a layer
  // that has just been hidden.
  focusEntry = -1;
  shown = 0;
}

// Limits the hit rectangles only; the layers are not touched here. They are rewritten from the
// stored full rectangles, so widening the clip brings back parts that were cut before.
void CScrollBar::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  clipRect[0] = left;
  clipRect[1] = top;
  clipRect[2] = right;
  clipRect[3] = bottom;
  if (desc == nullptr) return;
  WriteHit(desc->trackScreen, kScrollTrackEntry);
  WriteHit(desc->thumbScreen, kScrollThumbEntry);
  for (int32_t i = 0; i < kMaxScrollEntries; ++i) {
    if (entries[i] != nullptr) WriteHit(entries[i]->hit, i);
  }
}

// --- save block ---

namespace {

void WriteRect(ByteWriter* out, const Rect& r) {
  out->I32(r.left);
  out->I32(r.top);
  out->I32(r.right);
  out->I32(r.bottom);
}

bool ReadRect(ByteReader& in, Rect* r) {
  return in.I32(r->left) && in.I32(r->top) && in.I32(r->right) && in.I32(r->bottom);
}

void WriteName(ByteWriter* out, const char (&name)[kScrollNameChars]) {
  // The length stops at the end of the array, so a name without a terminator is not read beyond
  // it.
  out->FixedString(std::string(name, strnlen(name, kScrollNameChars)), kScrollNameChars);
}

bool ReadName(ByteReader& in, char (&name)[kScrollNameChars]) {
  if (!in.Bytes(name, kScrollNameChars)) return false;
  // Ends the name whatever the block holds, at the cost of the last character when the field is
  // full.
  name[kScrollNameChars - 1] = 0;
  return true;
}

// ReadDesc must read the same fields in the same order. The two zero words keep the places of the
// layer handles, so the size still matches kScrollDescWords.
void WriteDesc(ByteWriter* out, const ScrollBarDesc& d) {
  out->U32(d.flags);
  out->I32(d.orientation);
  WriteName(out, d.barPicture);
  WriteRect(out, d.track);
  WriteName(out, d.thumbPicture);
  WriteRect(out, d.thumbRect);
  for (int32_t w :
       {d.barX, d.barY, d.zeroX, d.zeroY, d.trackLength, d.lineStep, d.pageStep, d.maximum, d.minimum, d.targetKind}) {
    out->I32(w);
  }
  out->U32(d.target);
  out->U32(0);  // layers are not saved
  out->U32(0);
  WriteRect(out, d.trackScreen);
  WriteRect(out, d.thumbScreen);
}

bool ReadDesc(ByteReader& in, ScrollBarDesc* d) {
  uint32_t layerWord = 0;
  if (!in.U32(d->flags) || !in.I32(d->orientation) || !ReadName(in, d->barPicture) || !ReadRect(in, &d->track) ||
      !ReadName(in, d->thumbPicture) || !ReadRect(in, &d->thumbRect)) {
    return false;
  }
  for (int32_t* w : {&d->barX, &d->barY, &d->zeroX, &d->zeroY, &d->trackLength, &d->lineStep, &d->pageStep, &d->maximum,
                     &d->minimum, &d->targetKind}) {
    if (!in.I32(*w)) return false;
  }
  return in.U32(d->target) && in.U32(layerWord) && in.U32(layerWord) && ReadRect(in, &d->trackScreen) &&
         ReadRect(in, &d->thumbScreen);
}

void WriteEntry(ByteWriter* out, const ScrollBarEntryDesc& e) {
  out->U32(e.flags);
  out->I32(e.action);
  WriteName(out, e.picture);
  WriteRect(out, e.rect);
  out->I32(e.x);
  out->I32(e.y);
  out->U32(0);  // the layer
  WriteRect(out, e.hit);
  out->I32(e.state);
}

bool ReadEntry(ByteReader& in, ScrollBarEntryDesc* e) {
  uint32_t layerWord = 0;
  return in.U32(e->flags) && in.I32(e->action) && ReadName(in, e->picture) && ReadRect(in, &e->rect) && in.I32(e->x) &&
         in.I32(e->y) && in.U32(layerWord) && ReadRect(in, &e->hit) && in.I32(e->state);
}

// The head is the entry count and the descriptor. An entry is its slot number followed by its own
// words; a new field must be added to the writer, the reader and the word count together.
constexpr uint32_t kSaveHeadBytes = 4 + kScrollDescWords * 4;
constexpr uint32_t kSaveEntryBytes = 4 + kScrollEntryWords * 4;

}  // namespace

// Returns the bytes written. Without an output or a bar it writes nothing and returns the size
// needed, counting no entries for a null bar. The slot number is stored with the entry because
// there may be gaps between used slots.
uint32_t SaveScrollBar(const CScrollBar* bar, ByteWriter* out) {
  const int32_t n = bar != nullptr ? bar->EntryCount() : 0;
  const uint32_t size = kSaveHeadBytes + kSaveEntryBytes * static_cast<uint32_t>(n) + 4;
  if (out == nullptr || bar == nullptr) return size;
  const size_t before = out->Size();
  out->Reserve(size);
  out->I32(n);
  WriteDesc(out, bar->Desc() != nullptr ? *bar->Desc() : ScrollBarDesc{});
  for (int32_t i = 0; i < kMaxScrollEntries; ++i) {
    const ScrollBarEntryDesc* e = bar->EntryAt(i);
    if (e == nullptr) continue;
    out->I32(i);
    WriteEntry(out, *e);
  }
  out->I32(bar->shown);
  return static_cast<uint32_t>(out->Size() - before);
}

bool ReadSavedScrollBar(ByteReader& block, SavedScrollBar* out) {
  // Reads on a copy and moves the caller's reader only after full success, so a failed block
  // leaves it where it was. out may be partly filled by then and should be used only when the
  // result is true.
  ByteReader in = block;
  int32_t n = 0;
  if (!in.I32(n) || n < 0 || n > kMaxScrollEntries) return false;
  // The count is checked before it is multiplied, and the whole block must be present before the
  // descriptor and entries are read.
  if (!in.Has(kScrollDescWords * 4 + kSaveEntryBytes * static_cast<size_t>(n) + 4)) return false;
  if (!ReadDesc(in, &out->desc)) return false;
  out->entryCount = n;
  for (int32_t i = 0; i < n; ++i) {
    // The slot number comes from saved data and is checked here, so it fits the entry array.
    if (!in.I32(out->indices[i]) || out->indices[i] < 0 || out->indices[i] >= kMaxScrollEntries) return false;
    if (!ReadEntry(in, &out->entries[i])) return false;
  }
  if (!in.I32(out->shown)) return false;
  block = in;
  return true;
}
