/*
 * Shows, hides and fades the parts of the message window together: graphic objects in a priority
 * range, text windows, buttons, hover areas, click mark, faces and choices. A hide with saving
 * records what was visible, and the show that restores it puts that back, or leaves the window
 * hidden if it was hidden beforehand. Fading is a separate path with its own saved alphas. Face
 * visibility is kept as two bits in g_MessageFlags, so hiding the window does not lose it.
 */
#include "script/message_window_layers.h"

#include <algorithm>

#include "graphics/graphic_object.h"
#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/click_mark.h"
#include "script/commands_message_window.h"
#include "script/group_motions.h"
#include "script/script_lists.h"
#include "script/window_priorities.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hover_areas.h"
#include "vm/interpreter.h"

int32_t g_MessageWindowShown = 0;

namespace {

constexpr uint32_t kFaceBitOwn = 0x10;
constexpr uint32_t kFaceBitWindow = 0x20;
constexpr int kSavedAlphas = 5;

// What the message window looked like when it was last hidden with saving.
struct SavedWindowState {
  int32_t nameVisible[kWindowSlots] = {};
  int32_t messageVisible[kWindowSlots] = {};
  int32_t clickMark = 0;
  int32_t shown = 1;
  // The window's button group was shown: hiding the window hides the group
  // even when the window was hidden already, so the restore brings it back.
  int32_t buttonsShown = 0;
};

SavedWindowState g_SavedWindow;
int32_t g_WindowFaded = 0;
int32_t g_SavedAlphas[kSavedAlphas] = {255, 255, 255, 255, 255};
int32_t g_AuxSelector = 0;

CButton* MessageButtons() {
  const int32_t n = g_MessageWindowButtonGroup;
  return n >= 0 && n < kMaxButtonGroups ? g_ButtonGroups[n] : nullptr;
}

void ShowMessageButtons() {
  if (CButton* buttons = MessageButtons()) buttons->Show(1);
}

// One window may fill both roles of a slot; it is then visited once.
void ForEachSlotWindow(void (*f)(CTextWindow*)) {
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    CTextWindow* name = FindTextWindow(g_NameWindowIds[slot]);
    CTextWindow* message = FindTextWindow(g_MessageWindowIds[slot]);
    if (name) f(name);
    if (message && message != name) f(message);
  }
}

bool AnyNameWindowVisible() {
  for (int32_t id : g_NameWindowIds) {
    if (IsTextWindowVisible(FindTextWindow(id))) return true;
  }
  return false;
}

// The message window's hover areas (keys up to the first 0) react only while
// the window is shown; hiding it runs no leave label.
void SetWindowHoverAreasArmed(bool armed) {
  for (int32_t key : g_MessageWindowHoverAreas) {
    if (key == 0) break;
    HoverArea* area = FindHoverArea(key);
    if (area == nullptr) continue;
    if (armed) {
      area->Rearm();
    } else {
      area->RemoveRegions();
    }
  }
}

bool PersistentMotionRuns(uint32_t pendingFx) {
  return (pendingFx & kPendingPersistentMotion) && g_PersistentGroupMotion != nullptr;
}

}  // namespace

// The saved state starts as shown although the window starts hidden; otherwise the first show with
// restore would return early.
void ResetMessageWindowLayers() {
  g_MessageWindowShown = 0;
  g_SavedWindow = SavedWindowState{};
  g_WindowFaded = 0;
  std::fill(std::begin(g_SavedAlphas), std::end(g_SavedAlphas), 255);
  g_AuxSelector = 0;
}

// Mode 0 forgets a fade, mode 1 starts one lasting ms, and mode 2 puts the alphas back at once. If
// mode 1 has no duration or no motion queue, it hides the controls but marks nothing as faded, so
// mode 2 then does nothing.
void FadeMessageWindowObjects(int32_t mode, int32_t ms) {
  switch (mode) {
    case 0:
      std::fill(std::begin(g_SavedAlphas), std::end(g_SavedAlphas), 255);
      g_WindowFaded = 0;
      break;
    case 1: {
      if (CButton* buttons = MessageButtons()) buttons->Hide();
      SetWindowHoverAreasArmed(false);
      ShowClickMark(0);
      if (ms == 0 || !g_KindGroupMotion) break;
      int32_t track = 0, saved = 0, position = 0;
      while (GraphicObject* part = FindObjectInPriorityRange(kWindowPartsFirst, kWindowPartsLast, &position)) {
        const int32_t alpha = GetObjectAlpha(part);
        if (saved < kSavedAlphas) g_SavedAlphas[saved++] = alpha;
        // The change is relative: a part at 200 gets -200 and ends at 0. Parts and text windows
        // share the track counter, so windows get only the tracks that parts leave.
        if (track < kMotionTracks) g_KindGroupMotion->AddMotionAlpha(track++, part, -alpha, ms, 0);
      }
      int32_t faded[2 * kWindowSlots];
      int count = 0;
      for (int slot = 0; slot < kWindowSlots; ++slot) {
        for (int32_t id : {g_NameWindowIds[slot], g_MessageWindowIds[slot]}) {
          // A window id used by several slots gets a single motion; a second would subtract 255
          // again.
          if (!FindTextWindow(id) || std::find(faded, faded + count, id) != faded + count) continue;
          faded[count++] = id;
          if (track < kMotionTracks) g_KindGroupMotion->AddMotionTextWindowAlpha(track++, id, -255, 0, ms, 0);
        }
      }
      g_WindowFaded = 1;
      break;
    }
    case 2: {
      if (!g_WindowFaded) break;
      int32_t saved = 0, position = 0;
      while (GraphicObject* part = FindObjectInPriorityRange(kWindowPartsFirst, kWindowPartsLast, &position)) {
        // Relies on the walk meeting the parts in the order they were saved. Parts past the fifth
        // get 255.
        SetObjectAlpha(part, saved < kSavedAlphas ? g_SavedAlphas[saved++] : 255, 0);
      }
      ForEachSlotWindow([](CTextWindow* w) { SetTextWindowAlpha(w, 255); });
      g_WindowFaded = 0;
      break;
    }
    default: break;
  }
}

int AreWindowObjectsIdle() {
  int32_t position = 0;
  while (const GraphicObject* part = FindObjectInPriorityRange(kWindowPartsFirst, kWindowPartsLast, &position)) {
    for (const CAnimController* anim : part->anim) {
      if (anim && anim->first) return 0;
    }
  }
  return 1;
}

// A query returns the shown flag and changes nothing. Otherwise the result is 1 only if the flag
// changed: hiding a shown window twice gives 1, then 0.
int ShowMessageWindow(int32_t show, int32_t saveRestore, int32_t query) {
  if (query) return g_MessageWindowShown;
  const int32_t before = g_MessageWindowShown;
  if (show) {
    if (saveRestore) {
      // Hiding an already hidden window with saving stores shown as 0, so the show that follows
      // ends here and does not reveal it.
      if (!g_SavedWindow.shown) {
        // The window stays hidden; what its hide took away that the script
        // may be waiting on comes back.
        if (g_SavedWindow.buttonsShown) ShowMessageButtons();
        g_SavedWindow.buttonsShown = 0;
        if (g_ChoiceMenu != nullptr) g_ChoiceMenu->ShowChoices();
        return 0;
      }
      for (int slot = 0; slot < kWindowSlots; ++slot) {
        if (g_SavedWindow.nameVisible[slot]) SetTextWindowVisible(FindTextWindow(g_NameWindowIds[slot]), 1);
        if (g_SavedWindow.messageVisible[slot]) SetTextWindowVisible(FindTextWindow(g_MessageWindowIds[slot]), 1);
      }
      if (g_SavedWindow.clickMark) ShowClickMark(1);
    }
    // Priorities 15 and 16 are left out because they show only beside a visible name window. That
    // check must follow the slot restore above to see the restored names.
    SetStateBitsInPriorityRange(kWindowPartsFirst, 14, 1);
    SetStateBitsAtPriority(kWindowPartsLast, 1);
    const int32_t plates = AnyNameWindowVisible() ? 1 : 0;
    SetStateBitsInPriorityRange(15, 16, plates);
    ShowMessageButtons();
    g_SavedWindow.buttonsShown = 0;
    SetWindowHoverAreasArmed(true);
    UpdateFaceVisibility(2, 1);
    SetAuxWindowVisibility(1, 1);
    if (g_ChoiceMenu != nullptr) g_ChoiceMenu->ShowChoices();
    g_MessageWindowShown = 1;
  } else {
    if (saveRestore) {
      for (int slot = 0; slot < kWindowSlots; ++slot) {
        CTextWindow* name = FindTextWindow(g_NameWindowIds[slot]);
        if (!name) continue;
        CTextWindow* message = FindTextWindow(g_MessageWindowIds[slot]);
        g_SavedWindow.nameVisible[slot] = IsTextWindowVisible(name);
        g_SavedWindow.messageVisible[slot] = IsTextWindowVisible(message);
        SetTextWindowVisible(name, 0);
        SetTextWindowVisible(message, 0);
      }
      // Read before the hiding below, after which mark, flag and buttons would all count as
      // hidden.
      g_SavedWindow.clickMark = ClickMarkShown() ? 1 : 0;
      g_SavedWindow.shown = g_MessageWindowShown;
      const CButton* buttons = MessageButtons();
      g_SavedWindow.buttonsShown = buttons != nullptr && (buttons->ActiveFlags() & kGroupShown) ? 1 : 0;
    }
    if (CButton* buttons = MessageButtons()) buttons->Hide();
    SetWindowHoverAreasArmed(false);
    ShowClickMark(0);
    // Stops at 16 because faces are created at 17 to 19 and follow their own bits.
    SetStateBitsInPriorityRange(kWindowPartsFirst, 16, 0);
    SetStateBitsAtPriority(kWindowPartsLast, 0);
    UpdateFaceVisibility(2, 0);
    SetAuxWindowVisibility(1, 0);
    if (g_ChoiceMenu != nullptr) g_ChoiceMenu->HideChoices();
    g_MessageWindowShown = 0;
  }
  return before != g_MessageWindowShown ? 1 : 0;
}

// Faces show only while both bits are set. With both on (0x30), hiding the window clears 0x20 and
// leaves 0x10; showing it again gives 0x30 and the faces return. A value of which other than 1 or
// 2 changes no bit and just applies the current ones.
void UpdateFaceVisibility(int32_t which, int32_t on) {
  const uint32_t bit = which == 1 ? kFaceBitOwn : which == 2 ? kFaceBitWindow : 0;
  if (bit) g_MessageFlags = on ? (g_MessageFlags | bit) : (g_MessageFlags & ~bit);
  const bool visible = (g_MessageFlags & (kFaceBitOwn | kFaceBitWindow)) == (kFaceBitOwn | kFaceBitWindow);
  SetStateBitsInPriorityRange(kFirstFacePriority, kLastFacePriority, visible ? 1 : 0);
}

// Mode 0 only stores the choice; the objects change at the next mode 1 call. When on, a non-zero
// selector shows kAuxWindowB and zero shows kAuxWindowA.
void SetAuxWindowVisibility(int32_t mode, int32_t on) {
  if (mode == 0) {
    g_AuxSelector = on;
    return;
  }
  if (mode != 1) return;
  SetStateBitsAtPriority(kAuxWindowB, on && g_AuxSelector ? 1 : 0);
  SetStateBitsAtPriority(kAuxWindowA, on && !g_AuxSelector ? 1 : 0);
}

void RemoveFaceObjects(uint32_t pendingFx) {
  int32_t position = 0;
  while (GraphicObject* face = FindObjectInPriorityRange(kFirstFacePriority, kLastFacePriority, &position)) {
    // Motions are stopped while the face still exists; after the deletion the pointer could no
    // longer be passed on.
    if (PersistentMotionRuns(pendingFx)) g_PersistentGroupMotion->StopObjectMotions(face);
    DeleteObject(face);
  }
}

// Position picks the priority, not in rising order: 0 gives 18, 1 gives 19 and 2 gives 17. Returns
// 0 for a null name, a position out of range or a failed creation.
uint32_t CreateFaceObject(const char* name, uint32_t id, int32_t position, uint32_t pendingFx, int32_t autoRelease) {
  static constexpr int32_t kFacePriorities[] = {18, 19, 17};
  if (!name || position < 0 || position > 2) return 0;
  const uint32_t made = CreateNamedObjectWithDef(name, 3, kFacePriorities[position], id, nullptr);
  if (made == 0) return 0;
  // Gives the new object the current visibility, so a face made while the window bit is off stays
  // hidden.
  UpdateFaceVisibility(0, 1);
  if (PersistentMotionRuns(pendingFx)) ApplyKindGroupMotion(FindObjectById(static_cast<int32_t>(made)));
  if (autoRelease) RegisterAutoRelease(static_cast<int32_t>(made), 1, 1, 1);
  return made;
}

// Lets the next show with restore go through even if the window was already hidden at the last
// save.
void MarkMessageWindowSavedShown() { g_SavedWindow.shown = 1; }
