/*
 * Keeps groups of clickable picture buttons, each tying a graphic layer to a hit area in the
 * group's one hit region. Mouse and key input moves the hover and presses buttons; these calls
 * change a button's state, and the state picks the animation track its layer plays. Ids of the
 * skip and auto modes become toggles that carry a checked flag and are bound through the mode
 * hooks. A group must be shown before it takes input, and a lock suspends input while its layers
 * stay visible. The save block holds a fixed-size record per slot and refers to layers by object
 * id.
 */
#include "ui/button_group.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/layer_priorities.h"
#include "core/multibyte.h"
#include "core/window_messages.h"
#include "graphics/anim_objects.h"
#include "graphics/layer_animation.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "text/text_windows.h"
#include "ui/choice_menu.h"
#include "ui/control_label.h"
#include "ui/history_screen.h"
#include "ui/hit_regions.h"
#include "ui/play_mode_codes.h"

// The table owns its groups: an empty slot is null, and replacing or deleting a group ends every
// pointer taken from here.
CButton* g_ButtonGroups[kMaxButtonGroups];
// Either hook may be unset; BindToggle then does nothing for that mode.
ButtonModeHooks g_ButtonModeHooks;

namespace {

// One row per button state: the track SetButtonState starts, and whether the look is a passing
// one. The rows must stay in the order of the state numbers, since the state is the index.
struct StateLook {
  int32_t track;
  bool backToNormal;  // a finish callback sets state 1
};
// By button state.
constexpr StateLook kStateLooks[] = {
    {kAnimTrackIdle, false},         {kAnimTrackNormal, false},  {kAnimTrackHover, false},
    {kAnimTrackLeave, true},         {kAnimTrackPressed, false}, {kAnimTrackAppear, true},
    {kAnimTrackCheck, false},        {kAnimTrackChecked, false}, {kAnimTrackCheckedHover, false},
    {kAnimTrackLeaveChecked, false}, {kAnimTrackUncheck, true},
};
constexpr int32_t kStateCount = static_cast<int32_t>(sizeof kStateLooks / sizeof kStateLooks[0]);

// The unsigned compare turns a negative id into a very large number, so one range test covers it.
bool IsSkipId(int32_t id) {
  const uint32_t u = static_cast<uint32_t>(id);
  return u >= kFirstSkipButtonId && u <= kLastSkipButtonId;
}
bool IsModeId(int32_t id) { return IsSkipId(id) || static_cast<uint32_t>(id) == kAutoButtonId; }

void SetLayerShown(GraphicObject* layer, bool on) {
  if (layer != nullptr) SetObjectStateBits(layer, on ? 1 : 0, kStateBitGroupShown);
}

// A controller counts as running while it has at least one player; empty controller slots are
// skipped. The layer itself must not be null.
bool AnyControllerRunning(const GraphicObject* layer) {
  for (const CAnimController* c : layer->anim) {
    if (c != nullptr && c->PlayerCount() > 0) return true;
  }
  return false;
}

// Intersects r with the clip and returns false when no area is left. Sides 100 to 200 against a
// clip ending at 150 give 100 to 150; against a clip starting at 200 they give 200 to 200, which
// is empty because the test is strict. The result is written to out in both cases.
bool ClipRect(const Rect& r, const int32_t (&clip)[4], Rect* out) {
  out->left = std::max(r.left, clip[0]);
  out->top = std::max(r.top, clip[1]);
  out->right = std::min(r.right, clip[2]);
  out->bottom = std::min(r.bottom, clip[3]);
  return out->left < out->right && out->top < out->bottom;
}

}  // namespace

void FreeButtonGroups() {
  for (CButton*& group : g_ButtonGroups) {
    delete group;
    group = nullptr;
  }
}

void DeleteButtonGroup(int32_t n) {
  if (n < 0 || n >= kMaxButtonGroups) return;
  delete g_ButtonGroups[n];
  g_ButtonGroups[n] = nullptr;
}

// The old group goes first, taking its buttons and hit region with it, before the new one
// registers its own region under the same number.
CButton* ReplaceButtonGroup(int32_t n, int32_t level, const char* mask) {
  if (n < 0 || n >= kMaxButtonGroups) return nullptr;
  DeleteButtonGroup(n);
  g_ButtonGroups[n] = new CButton(n, level, mask);
  return g_ButtonGroups[n];
}

// A mask name makes the region an index map read from that picture; without one it is a list of
// rectangles. The region starts disabled, so nothing answers until Show. It may be null, which is
// why later uses test it.
CButton::CButton(int32_t groupId, int32_t level, const char* mask) : groupId(groupId), level(level) {
  if (mask != nullptr) CopyTextBounded(maskName, sizeof maskName, mask);
  region = CreateHitRegion(kButtonHitPriority, level);
  if (region != nullptr) {
    region->SetType(maskName[0] != 0 ? kRegionIndexMap : kRegionRectList, maskName[0] != 0 ? maskName : nullptr);
    region->SetOwner(kOwnerButtonGroup, OwnerOf(this));
    region->disabled = 1;
  }
}

CButton::~CButton() {
  RemoveOwnerRegions(OwnerOf(this), -1);
  // Nulled before the buttons are freed, because FreeEntry would otherwise clear rectangles in a
  // region that is already removed.
  region = nullptr;
  ClearButtons();
}

// --- buttons ---

int32_t CButton::AddButton(int32_t index, const ButtonDesc& desc) {
  // A negative index is refused. An index of kMaxButtons or more means the first free slot, and
  // the call fails when there is none. The slot really used is returned.
  if (index < 0) return -1;
  if (index >= kMaxButtons) {
    index = -1;
    for (int32_t i = 0; i < kMaxButtons && index < 0; ++i) {
      if (entries[i] == nullptr) index = i;
    }
    if (index < 0) return -1;
  }
  // An occupied slot is emptied before the new layer is looked up, so a failure further down
  // leaves the slot empty.
  if (entries[index] != nullptr) RemoveButton(index);
  ButtonEntry* e = new (std::nothrow) ButtonEntry;
  if (e == nullptr) return -1;
  GraphicObject* layer = nullptr;
  // An object id takes precedence over a picture name, and an id that finds nothing does not fall
  // back to the picture. The object found becomes the button's own: FreeEntry deletes it just like
  // one created here.
  if (desc.objectId != 0) {
    layer = FindObjectById(desc.objectId);
    if (layer != nullptr) CopyTextBounded(e->picture, sizeof e->picture, layer->objectName);
  } else if (desc.picture != nullptr && desc.picture[0] != 0) {
    CopyTextBounded(e->picture, sizeof e->picture, desc.picture);
    layer = CreateNamedObjectPtr(desc.picture, kPositionFromDefinition, 0, level * kLevelPriorityStep);
  }
  if (layer == nullptr) {
    delete e;
    return -1;
  }
  e->layer = layer;
  // Paired with the Release in FreeEntry.
  if (layer->refs != nullptr) layer->refs->AddRef(kRefButton, this);
  SetLayerShown(layer, false);
  // Stored before the hit rectangle is written, since WriteHitRect reads the entry back from the
  // table.
  entries[index] = e;
  e->noRect = desc.noRect;
  if (!desc.noRect) {
    e->rect = Rect{desc.left, desc.top, desc.right, desc.bottom};
    WriteHitRect(index);
  }
  e->value = desc.value;
  e->id = desc.id;
  // Only the mode ids keep their toggle value; for other ids the one in the description is
  // dropped.
  if (IsModeId(desc.id)) {
    e->flags = kButtonSystemToggle;
    e->toggleValue = desc.toggleValue;
  }
  return index;
}

// The hit rectangle is the button's rectangle inside the clip. In an index
// map the mask picture's own pixels of the index are the button's area, so
// a rectangle is only painted over it, never cleared out of it.
void CButton::WriteHitRect(int32_t index) {
  // The slot must be occupied. Needed after each change of the button's rectangle or of the clip.
  const ButtonEntry* e = entries[index];
  if (region == nullptr || e->noRect) return;
  Rect clipped;
  if (ClipRect(e->rect, clipRect, &clipped)) {
    region->SetRect(clipped, index);
  } else if (region->type == kRegionRectList) {
    region->ClearRect(index);
  }
}

// Ids outside the skip range go to the auto hook, so callers pass only ids of toggle entries.
// Unbinding sends just a zero id; binding sends group, index and id, and asks for the redraw last,
// once all three are handed over.
void CButton::BindToggle(int32_t index, int32_t id, bool bind) {
  const bool skip = IsSkipId(id);
  void (*control)(int32_t, int32_t) = skip ? g_ButtonModeHooks.controlSkipMode : g_ButtonModeHooks.controlAutoMode;
  if (control == nullptr) return;
  if (!bind) {
    control(skip ? kSkipCodeBindId : kAutoCodeBindId, 0);
    return;
  }
  control(skip ? kSkipCodeBindGroup : kAutoCodeBindGroup, groupId);
  control(skip ? kSkipCodeBindIndex : kAutoCodeBindIndex, index);
  control(skip ? kSkipCodeBindId : kAutoCodeBindId, id);
  control(skip ? kSkipCodeRedrawButton : kAutoCodeRedrawButton, 0);
}

// With layerGoing the layer is already being deleted elsewhere, so it is neither stopped, released
// nor deleted again here.
void CButton::FreeEntry(int32_t index, bool layerGoing) {
  ButtonEntry* e = entries[index];
  if (e == nullptr) return;
  // Cleared first: the calls below may call back into the group.
  entries[index] = nullptr;
  if (e->layer != nullptr && !layerGoing) {
    StopObjectAnims(e->layer);
    if (e->layer->refs != nullptr) e->layer->refs->Release(kRefButton, this);
    DeleteObject(e->layer);
  }
  if (e->flags & kButtonSystemToggle) BindToggle(index, e->id, false);
  // The mask keeps its pixels: the next button at this index answers there.
  if (region != nullptr && region->type == kRegionRectList) region->ClearRect(index);
  // Hover and decision are kept as slot numbers; left alone they would pass to the next button
  // placed in this slot.
  if (hover == index) hover = -1;
  if (decided == index) decided = -1;
  delete e;
}

void CButton::RemoveButton(int32_t index) {
  if (Valid(index)) FreeEntry(index, false);
}

void CButton::ClearButtons() {
  for (int32_t i = 0; i < kMaxButtons; ++i) FreeEntry(i, false);
}

// Goes through all slots without stopping at a match, as more than one entry may hold the same
// layer.
void CButton::RemoveButtonByLayer(GraphicObject* layer) {
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    if (entries[i] != nullptr && entries[i]->layer == layer) FreeEntry(i, true);
  }
}

// Swaps the pointers only; reference counts are not touched here.
void CButton::RetargetLayer(GraphicObject* from, GraphicObject* to) {
  for (ButtonEntry* e : entries) {
    if (e != nullptr && e->layer == from) e->layer = to;
  }
}

// --- showing ---

void CButton::Show(int32_t argument) {
  // The argument is stored in every case, even when the group is already shown. A locked group is
  // merely unlocked, with no appear animation played again; a hidden one has each of its buttons
  // shown.
  afterDecideAction = argument;
  if (activeFlags & kGroupLocked) {
    activeFlags &= ~kGroupLocked;
    if (region != nullptr) region->disabled = 0;
    // ChangeHover plays the leave look but does not write the hover field, so the field is reset
    // after it.
    ChangeHover(hover, -1);
    hover = -1;
    return;
  }
  if (activeFlags & kGroupShown) return;
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    if (entries[i] != nullptr) ShowEntry(i);
  }
  if (region != nullptr) region->disabled = 0;
  activeFlags = kGroupShown;
  ChangeHover(hover, -1);
  hover = -1;
}

// A toggle with a loaded animation resumes where Hide paused it and keeps its state; other buttons
// play the appear look from the start.
void CButton::ShowEntry(int32_t index) {
  ButtonEntry* e = entries[index];
  e->shownWithGroup = true;
  SetLayerShown(e->layer, true);
  if (!(e->flags & kButtonSystemToggle) || !HasObjectAnimLoaded(e->layer)) {
    SetButtonState(index, kButtonAppear, 1);
  } else {
    SetObjectAnimsPaused(e->layer, 0, 1);
    BindToggle(index, e->id, true);
  }
}

// Picks up buttons added since the group was shown: their shownWithGroup is still false, and the
// others are left undisturbed. A hidden group is shown whole with the remembered argument, and a
// locked one is left alone.
void CButton::Refresh() {
  if (activeFlags & kGroupLocked) return;
  if (!(activeFlags & kGroupShown)) {
    Show(afterDecideAction);
    return;
  }
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    if (entries[i] != nullptr && !entries[i]->shownWithGroup) ShowEntry(i);
  }
}

// Toggles are paused rather than stopped, which is what lets ShowEntry resume them. Clearing all
// flags also drops a lock.
void CButton::Hide() {
  if (!(activeFlags & kGroupShown)) return;
  if (region != nullptr) region->disabled = 1;
  for (ButtonEntry* e : entries) {
    if (e == nullptr) continue;
    e->shownWithGroup = false;
    SetLayerShown(e->layer, false);
    if (e->flags & kButtonSystemToggle) {
      SetObjectAnimsPaused(e->layer, 1, 1);
    } else {
      StopObjectAnims(e->layer);
    }
  }
  activeFlags = 0;
  hover = -1;
}

// The shown bit stays set, so the layers remain on screen and a later Show only has to lift the
// lock.
void CButton::Lock() {
  activeFlags |= kGroupLocked;
  if (region != nullptr) region->disabled = 1;
}

// Compares for equality, not for a bit: a group that is shown and also locked is not active.
int CButton::IsActive() { return activeFlags == kGroupShown ? 1 : 0; }

// The clip narrows only where buttons answer, not how they are drawn. Every hit rectangle is
// worked out again from the button's full rectangle.
void CButton::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  clipRect[0] = left;
  clipRect[1] = top;
  clipRect[2] = right;
  clipRect[3] = bottom;
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    if (entries[i] != nullptr) WriteHitRect(i);
  }
}

// --- looks ---

int32_t CButton::SetButtonState(int32_t index, int32_t state, int animate) {
  // Returns the index when a track was started, else -1. Without animate only the state number is
  // recorded, and a state already held does not restart its track.
  if (!Valid(index) || state < 0 || state >= kStateCount) return -1;
  ButtonEntry* e = entries[index];
  if (!animate) {
    e->state = state;
    return -1;
  }
  if (e->state == state) return -1;
  e->state = state;
  const StateLook& look = kStateLooks[state];
  PlayObjectAnimTrack(e->layer, look.track);
  if (look.backToNormal) {
    // A layer without a track player never calls back: it takes the state
    // its look ends in at once.
    if (ObjectAnimCanCallBack(e->layer)) {
      // The finish callback carries the index so that the right button goes to normal. Leave, for
      // example, plays its track and then ends in state 1.
      SetObjectAnimCallback(e->layer, kAnimCallbackButtonNormal, this, index);
    } else {
      e->state = kButtonNormal;
    }
  }
  return index;
}

// The flag, not the state, records that a toggle is checked: hover and leave change the state,
// then choose their look by the flag. Plain buttons and toggles already checked are ignored.
void CButton::CheckToggle(int32_t index) {
  if (!Valid(index)) return;
  ButtonEntry* e = entries[index];
  if (!(e->flags & kButtonSystemToggle) || (e->flags & kButtonCheckedBit)) return;
  e->flags |= kButtonCheckedBit;
  SetButtonState(index, kButtonCheck, 1);
}

void CButton::UncheckToggle(int32_t index) {
  if (!Valid(index)) return;
  ButtonEntry* e = entries[index];
  if (!(e->flags & kButtonSystemToggle) || !(e->flags & kButtonCheckedBit)) return;
  e->flags &= ~kButtonCheckedBit;
  SetButtonState(index, kButtonUncheck, 1);
}

void CButton::FlipToggle(int32_t index) {
  if (!Valid(index)) return;
  if (entries[index]->flags & kButtonCheckedBit) {
    UncheckToggle(index);
  } else {
    CheckToggle(index);
  }
}

// Wakes a button only out of the idle state; ResetButtonLook is the way back, except that a
// checked toggle keeps its checked look there.
void CButton::RestoreButtonLook(int32_t index) {
  if (!Valid(index) || entries[index]->state != kButtonIdle) return;
  SetButtonState(index, (entries[index]->flags & kButtonCheckedBit) ? kButtonChecked : kButtonNormal, 1);
}

void CButton::ResetButtonLook(int32_t index) {
  if (!Valid(index) || entries[index]->state == kButtonIdle) return;
  SetButtonState(index, (entries[index]->flags & kButtonCheckedBit) ? kButtonChecked : kButtonIdle, 1);
}

// Returns the index only when a plain button becomes newly pressed. A toggle is flipped and gives
// -1, as does a button already pressed, so callers record no decision for them.
int32_t CButton::PressButton(int32_t index) {
  if (!Valid(index)) return -1;
  if (entries[index]->flags & kButtonSystemToggle) {
    FlipToggle(index);
    return -1;
  }
  if (entries[index]->state == kButtonPressed) return -1;
  SetButtonState(index, kButtonPressed, 1);
  return index;
}

void CButton::SetLabelColour(const ButtonEntry& e, bool hovered) {
  ColourControlLabel(e.labelKind, e.label, e.labelBox, hovered ? e.hoverColour : e.normalColour,
                     hovered ? e.hoverColour2 : e.normalColour2);
}

// Only stores the colours; they reach the label at the next hover change. The box is cleared
// because a label is named either by number or by box.
void CButton::SetButtonLabelColours(int32_t index, int32_t kind, int32_t label, uint32_t normal, uint32_t hoverC,
                                    uint32_t normal2, uint32_t hover2) {
  if (!Valid(index)) return;
  ButtonEntry* e = entries[index];
  e->labelKind = kind;
  e->label = label;
  e->labelBox = nullptr;
  e->normalColour = normal;
  e->hoverColour = hoverC;
  e->normalColour2 = normal2;
  e->hoverColour2 = hover2;
}

void CButton::SetButtonLabelBox(int32_t index, BacklogTextBox* box, uint32_t normal, uint32_t hoverC, uint32_t normal2,
                                uint32_t hover2) {
  if (!Valid(index)) return;
  SetButtonLabelColours(index, box != nullptr ? 2 : 0, 0, normal, hoverC, normal2, hover2);
  // Set after the call above, which clears it. The pointer is kept for later hover changes, so the
  // box has to stay valid until then.
  entries[index]->labelBox = box;
}

// --- hover and decisions ---

int CButton::HasHover() { return hover != -1 ? 1 : 0; }

// Either index may be -1 for none. Callers set the hover field themselves afterwards.
void CButton::ChangeHover(int32_t oldIndex, int32_t newIndex) {
  if (Valid(oldIndex)) {
    const ButtonEntry* e = entries[oldIndex];
    SetButtonState(oldIndex, (e->flags & kButtonCheckedBit) ? kButtonCheckedLeave : kButtonLeave, 1);
    SetLabelColour(*e, false);
  }
  if (Valid(newIndex)) {
    const ButtonEntry* e = entries[newIndex];
    SetButtonState(newIndex, (e->flags & kButtonCheckedBit) ? kButtonCheckedHover : kButtonHover, 1);
    SetLabelColour(*e, true);
  }
}

// Walks the slots in steps and wraps at both ends. The second modulo handles negatives: from 0
// with step -1 the first try is -1, which becomes kMaxButtons - 1. The count stops one short of a
// full round, so from is not offered again.
int32_t CButton::NextSelectable(int32_t from, int32_t step) {
  for (int32_t k = 1; k < kMaxButtons; ++k) {
    const int32_t i = ((from + step * k) % kMaxButtons + kMaxButtons) % kMaxButtons;
    if (entries[i] != nullptr && IsSelectableState(entries[i]->state)) return i;
  }
  return -1;
}

void CButton::SetHover(int32_t index) {
  if (!IsActive()) return;
  // -2 asks for the first selectable button, but only when nothing is hovered; -1 clears the
  // hover.
  if (index == -2) {
    if (hover != -1) return;
    index = NextSelectable(-1, 1);
    if (index == -1) return;
  }
  if (index == hover) return;
  if (index != -1 && !Valid(index)) return;
  ChangeHover(hover, index);
  hover = index;
}

// -2 decides the present hover; another occupied index is hovered first. The id comes back even
// when a toggle was flipped or the button was already pressed, but decided changes only on a new
// press.
int32_t CButton::DecideHover(int32_t index) {
  if (!IsActive()) return -1;
  if (index != -2 && index != hover && Valid(index)) {
    ChangeHover(hover, index);
    hover = index;
  }
  if (!Valid(hover)) return -1;
  const int32_t id = entries[hover]->id;
  const int32_t pressed = PressButton(hover);
  if (pressed >= 0) decided = pressed;
  return id;
}

// Returns the id of the button decided on, else -1. Since a toggle also returns its id, *pressed
// is what tells a real press from a flip.
int32_t CButton::OnKey(uint32_t key, int32_t* pressed) {
  if (pressed != nullptr) *pressed = 0;
  if (!IsActive()) return -1;
  const bool decides = key == VK_RETURN || key == VK_SPACE;
  if (!Valid(hover)) {
    if (decides) return -1;
    // With no hover yet, the first key that does not decide only places it and makes no step.
    SetHover(-2);
    return -1;
  }
  if (decides) {
    const int32_t id = entries[hover]->id;
    const int32_t r = PressButton(hover);
    if (r >= 0) {
      decided = r;
      if (pressed != nullptr) *pressed = 1;
    }
    return id;
  }
  // Arrows step through slot numbers, not screen positions: left and up go down by one, right and
  // down go up by one.
  int32_t step = 0;
  if (key == VK_LEFT || key == VK_UP) step = -1;
  if (key == VK_RIGHT || key == VK_DOWN) step = 1;
  if (step == 0) return -1;
  const int32_t next = NextSelectable(hover, step);
  if (next == -1) return -1;
  ChangeHover(hover, next);
  hover = next;
  return -1;
}

void CButton::DropHoverChildren() {
  if (Valid(hover) && entries[hover]->layer != nullptr) DeleteObjectChildren(entries[hover]->layer);
}

// Also reports done when there is no decided button or it has been removed, so a caller waiting on
// it is not held up.
int CButton::IsDecideAnimDone() {
  if (!Valid(decided) || entries[decided]->layer == nullptr) return 1;
  return AnyControllerRunning(entries[decided]->layer) ? 0 : 1;
}

// --- moves ---

void CButton::MoveButtonTo(int32_t index, int32_t x, int32_t y) {
  if (!Valid(index) || entries[index]->noRect) return;
  const Rect& r = entries[index]->rect;
  // Subtracting as unsigned wraps instead of overflowing. From left 100 to x 40 gives 4294967236,
  // which is -60 as a signed offset.
  MoveButtonBy(index, static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(r.left)),
               static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(r.top)));
}

// An index of kMaxButtons or more moves all buttons that have a rectangle. The stored rectangle
// stays unclipped: sides 100 to 200 under a clip ending at 150 answer up to 150, and after a move
// by -50 the whole 50 to 150 answers again.
void CButton::MoveButtonBy(int32_t index, int32_t dx, int32_t dy) {
  const bool all = index >= kMaxButtons;
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    if ((!all && i != index) || !Valid(i) || entries[i]->noRect) continue;
    ButtonEntry* e = entries[i];
    MoveObject(e->layer, static_cast<float>(dx), static_cast<float>(dy), 0);
    e->rect.left += dx;
    e->rect.top += dy;
    e->rect.right += dx;
    e->rect.bottom += dy;
    WriteHitRect(i);
  }
}

// --- queries ---

GraphicObject* CButton::GetButtonLayer(int32_t index) { return Valid(index) ? entries[index]->layer : nullptr; }

// Uses the unclipped rectangle; halves are cut off, so sides 10 and 15 give 12. On false, x and y
// are left unwritten.
bool CButton::GetButtonCentre(int32_t index, int32_t* x, int32_t* y) {
  if (!Valid(index)) return false;
  const Rect& r = entries[index]->rect;
  *x = (r.left + r.right) / 2;
  *y = (r.top + r.bottom) / 2;
  return true;
}

int32_t CButton::GetButtonValue(int32_t index) { return Valid(index) ? entries[index]->toggleValue : 0; }

// The lowest slot with the id wins. A result of 0 may mean no match or a stored 0.
int32_t CButton::FindValueById(int32_t id) {
  for (const ButtonEntry* e : entries) {
    if (e != nullptr && e->id == id) return e->toggleValue;
  }
  return 0;
}

ButtonSaveRecord CButton::GetButtonDesc(int32_t index) {
  ButtonSaveRecord r;
  if (!Valid(index)) return r;
  const ButtonEntry* e = entries[index];
  r.present = 1;
  r.noRect = e->noRect;
  r.objectId = e->layer != nullptr ? static_cast<int32_t>(e->layer->id) : 0;
  r.left = e->rect.left;
  r.top = e->rect.top;
  r.right = e->rect.right;
  r.bottom = e->rect.bottom;
  // The state shrinks to idle or not idle, and the checked flag is not part of the record.
  r.stateWord = e->state != 0 ? 1 : 0;
  r.id = e->id;
  r.toggleValue = e->toggleValue;
  return r;
}

// --- save block ---

uint32_t SaveButtonGroup(CButton* group, ByteWriter* out) {
  // The block has a fixed size, so it can be told without a writer or a group.
  if (out == nullptr || group == nullptr) return static_cast<uint32_t>(kButtonGroupSaveBytes);
  const size_t before = out->Size();
  out->Reserve(kButtonGroupSaveBytes);
  out->U32(static_cast<uint32_t>(kButtonGroupSaveBytes));
  out->U32(static_cast<uint32_t>(kMaxButtons));
  out->FixedString(group->MaskName(), kButtonNameChars);
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    const ButtonSaveRecord r = group->GetButtonDesc(i);
    // Ten words per slot, in the same order as ReadSavedGroup takes them; a change here must be
    // made there too. Empty slots are written as zeros to keep the size fixed.
    for (int32_t w :
         {r.present, r.noRect, r.objectId, r.left, r.top, r.right, r.bottom, r.stateWord, r.id, r.toggleValue}) {
      out->I32(r.present ? w : 0);
    }
  }
  out->I32(group->ActiveFlags());
  out->I32(group->afterDecideAction);
  return static_cast<uint32_t>(out->Size() - before);
}

namespace {

// Holds a whole block while it is read, so that a bad one is rejected before any button is
// touched.
struct SavedGroup {
  char mask[kButtonNameChars] = {};
  ButtonSaveRecord records[kMaxButtons];
  int32_t activeFlags = 0;
  int32_t showArgument = 0;
};

bool ReadSavedGroup(ByteReader& in, SavedGroup* g) {
  uint32_t size = 0, count = 0;
  if (!in.Has(kButtonGroupSaveBytes) || !in.U32(size) || !in.U32(count)) return false;
  if (size != static_cast<uint32_t>(kButtonGroupSaveBytes) || count != static_cast<uint32_t>(kMaxButtons)) return false;
  if (!in.Bytes(g->mask, kButtonNameChars)) return false;
  // Ends the name even if the saved bytes fill the whole field.
  g->mask[kButtonNameChars - 1] = 0;
  for (ButtonSaveRecord& r : g->records) {
    for (int32_t* w : {&r.present, &r.noRect, &r.objectId, &r.left, &r.top, &r.right, &r.bottom, &r.stateWord, &r.id,
                       &r.toggleValue}) {
      if (!in.I32(*w)) return false;
    }
  }
  return in.I32(g->activeFlags) && in.I32(g->showArgument);
}

}  // namespace

// Reads through a copy, so on failure the caller's reader stays where it was and 0 is returned.
// Buttons are found by object id, so the objects must exist beforehand; a record whose object is
// gone adds no button. The saved mask name is not applied here.
int32_t RestoreButtonGroup(CButton* group, ByteReader& block) {
  if (group == nullptr) return 0;
  auto saved = std::make_unique<SavedGroup>();
  ByteReader probe = block;
  if (!ReadSavedGroup(probe, saved.get())) return 0;
  block = probe;
  for (int32_t i = 0; i < kMaxButtons; ++i) {
    const ButtonSaveRecord& r = saved->records[i];
    if (!r.present) continue;
    ButtonDesc d;
    d.noRect = r.noRect;
    d.objectId = r.objectId;
    d.left = r.left;
    d.top = r.top;
    d.right = r.right;
    d.bottom = r.bottom;
    d.value = r.stateWord;
    d.id = r.id;
    d.toggleValue = r.toggleValue;
    group->AddButton(i, d);
  }
  // Show has to come before Lock: on a locked group it would only lift the lock and show nothing.
  if (saved->activeFlags & kGroupShown) group->Show(saved->showArgument);
  if (saved->activeFlags & kGroupLocked) group->Lock();
  // Set again for a group saved while hidden, where Show was not called.
  group->afterDecideAction = saved->showArgument;
  return kButtonGroupSaveBytes;
}

// Lets a caller learn the mask name before building the group. The reader is copied, so its
// position does not move. The 8 bytes skipped are the size and count words, whose values are not
// checked here.
bool GetSavedButtonGroupName(const ByteReader& block, char (&name)[kButtonNameChars]) {
  ByteReader in = block;
  name[0] = 0;
  if (!in.Has(kButtonGroupSaveBytes) || !in.Skip(8) || !in.Bytes(name, kButtonNameChars)) return false;
  name[kButtonNameChars - 1] = 0;
  return true;
}
