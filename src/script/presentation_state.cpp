#include "script/presentation_state.h"

#include <algorithm>
#include <cstring>

#include "base/frame_clock.h"
#include "core/multibyte.h"
#include "graphics/graphic_object.h"
#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "script/commands_flow.h"
#include "script/commands_message_window.h"
#include "script/script_lists.h"
#include "system_data/settings.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hover_areas.h"
#include "ui/play_mode_codes.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"

uint32_t g_PlayModeFlags = 0;
int32_t g_UnreadMessageShown = 1;
int32_t g_MessageWindowShown = 0;
int32_t g_GroupMotionSettings[kGroupMotionSettingWords];
CMotionQueue* g_KindGroupMotion = nullptr;
CMotionQueue* g_PersistentGroupMotion = nullptr;

namespace {

constexpr uint32_t kFaceBitOwn = 0x10;
constexpr uint32_t kFaceBitWindow = 0x20;
constexpr int kSavedAlphas = 5;
constexpr uint32_t kSkipButtonRead = 0xFFFF0001u;
constexpr uint32_t kSkipButtonReadArmed = 0xFFFF0002u;
constexpr uint32_t kSkipButtonAll = 0xFFFF0003u;
constexpr uint32_t kSkipButtonChoices = 0xFFFF0004u;
constexpr uint32_t kAutoButton = 0xFFFF0101u;

// A button that shows a mode: its group, its entry and its id.
struct ModeButton {
  int32_t group = -1;
  int32_t entry = 0;
  uint32_t id = 0;
};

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

struct AutoAdvance {
  int32_t voiceMs = 0;
  int32_t characters = 0;
};

ModeButton g_SkipButton;
ModeButton g_AutoModeButton;
SavedWindowState g_SavedWindow;
AutoAdvance g_AutoAdvance;
int32_t g_WindowFaded = 0;
int32_t g_SavedAlphas[kSavedAlphas] = {255, 255, 255, 255, 255};
int32_t g_AuxSelector = 0;
char g_NameSplit[kNameSplitBytes];

enum class Look { kToggleOn, kToggleOff, kRestore, kReset };

// The bound button shows the mode: checked while it runs. A binding whose
// group or entry is gone changes nothing.
void SetButtonLook(const ModeButton& button, Look look) {
  if (button.group < 0 || button.group >= kMaxButtonGroups) return;
  CButton* group = g_ButtonGroups[button.group];
  if (group == nullptr) return;
  switch (look) {
    case Look::kToggleOn: group->CheckToggle(button.entry); break;
    case Look::kToggleOff: group->UncheckToggle(button.entry); break;
    case Look::kRestore: group->RestoreButtonLook(button.entry); break;
    case Look::kReset: group->ResetButtonLook(button.entry); break;
  }
}

bool BoundIs(const ModeButton& b, uint32_t id) { return b.group >= 0 && b.id == id; }
bool BoundSkipButton(const ModeButton& b) { return b.group >= 0 && b.id >= kSkipButtonRead && b.id <= kSkipButtonChoices; }

void Bind(ModeButton* b, int32_t code, int32_t arg) {
  switch (code) {
    case 1: b->group = arg; break;
    case 2: b->entry = arg; break;
    case 3:
      b->id = static_cast<uint32_t>(arg);
      if (arg == 0) b->group = -1;
      break;
    default: break;
  }
}

bool Skipping() { return (g_PlayModeFlags & (kPlayModeSkipAll | kPlayModeSkipRead)) != 0; }
bool AutoOn() { return (g_PlayModeFlags & kPlayModeAuto) != 0; }

int32_t CharacterTime(int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(GetAutoAdvanceUnit()) * static_cast<uint32_t>(n) * 10u);
}

// The wait for a message with a voice: the longer voice is waited for only
// when the settings ask; a shorter one only unless the character time is kept.
int32_t ChooseWait(int32_t voiceMs, int32_t n) {
  const int32_t chars = CharacterTime(n);
  if (voiceMs > chars) return WaitsForLongerVoice() ? voiceMs : chars;
  return KeepsCharWaitWhenLonger() ? chars : voiceMs;
}

void StartLevelWait() { g_WaitStartTime[LevelIndex()] = static_cast<int32_t>(GetFrameTime()); }

CButton* MessageButtons() {
  const int32_t n = g_MessageWindowButtonGroup;
  return n >= 0 && n < kMaxButtonGroups ? g_ButtonGroups[n] : nullptr;
}

void ShowMessageButtons() {
  if (CButton* buttons = MessageButtons()) buttons->Show(1);
}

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

bool ClickMarkExists() { return FindObjectAtPriority(kClickMarkPriority, nullptr) != nullptr; }

void DeleteClickMarks() { DeleteObjectsAtPriority(kClickMarkPriority); }

void CreateClickMark() {
  const int32_t file = AutoOn() && g_AutoClickMarkFile != -1 ? g_AutoClickMarkFile : g_ClickMarkFile;
  if (file == -1) return;
  if (const char* name = GetFileNameEntry(file)) CreateNamedObjectWithDef(name, -1, kClickMarkPriority, 0, nullptr);
}

void SetClickMark(int32_t show) {
  if (show == 0) {
    if (GraphicObject* mark = FindObjectAtPriority(kClickMarkPriority, nullptr)) DeleteObject(mark);
    return;
  }
  DeleteClickMarks();
  CreateClickMark();
}

bool PersistentMotionRuns(uint32_t pendingFx) {
  return (pendingFx & kPendingPersistentMotion) && g_PersistentGroupMotion != nullptr;
}

// --- group motions ---

constexpr uint32_t kKindWholeScene = 0x8001;
constexpr uint32_t kKindWholeSceneSpeed = 0x8002;
constexpr uint32_t kKindPersistent = 0x8003;
constexpr uint32_t kKindBackground = 0x8004;
constexpr int32_t kGroupPerLayer = 0;
constexpr int32_t kGroupPerPriority = 1;
constexpr int32_t kGroupPerFamily = 2;
constexpr int32_t kBackgroundLast = 10;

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
    previous = layer;
  }
}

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
  MoveObject(layer, ref->dx, ref->dy, 1);
  LinkObjectAfter(moved, layer);
  return true;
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

void ResetPresentationState() {
  g_PlayModeFlags = 0;
  g_UnreadMessageShown = 1;
  g_MessageWindowShown = 0;
  std::fill(std::begin(g_GroupMotionSettings), std::end(g_GroupMotionSettings), 0);
  DestroyGroupMotions();
  g_SkipButton = ModeButton{};
  g_AutoModeButton = ModeButton{};
  g_SavedWindow = SavedWindowState{};
  g_AutoAdvance = AutoAdvance{};
  g_WindowFaded = 0;
  std::fill(std::begin(g_SavedAlphas), std::end(g_SavedAlphas), 255);
  g_AuxSelector = 0;
  g_NameSplit[0] = 0;
}

// --- auto advance ---

void SetAutoAdvanceWait(int32_t mode, int32_t voiceMs, int32_t n) {
  AutoAdvance& a = g_AutoAdvance;
  switch (mode) {
    case 0: a = AutoAdvance{}; break;
    case 1:
      g_AutoWaitMs = voiceMs == 0 ? CharacterTime(n) : ChooseWait(voiceMs, n);
      a.voiceMs = voiceMs;
      a.characters = n;
      StartLevelWait();
      break;
    case 2:
      if (voiceMs == 0) {
        if (n == 0 || a.voiceMs != 0) break;
        if (a.characters != 0) {
          a.characters += n;
          g_AutoWaitMs = CharacterTime(a.characters);
        } else {
          a.characters = n;
          g_AutoWaitMs = CharacterTime(n);
          StartLevelWait();
        }
      } else {
        g_AutoWaitMs = ChooseWait(voiceMs, n);
        a.voiceMs = voiceMs;
        StartLevelWait();
      }
      break;
    case 4:
      g_AutoWaitMs = a.voiceMs != 0 ? ChooseWait(a.voiceMs, a.characters) : CharacterTime(a.characters);
      break;
    default: break;
  }
}

int32_t GetAutoWaitMs() {
  switch (GetAutoWaitMode()) {
    case 0: return CharacterTime(1);
    case 1: return 1000;
    case 3: return 5000;
    default: return 3000;
  }
}

// --- click mark ---

void ShowClickMark(int32_t show) {
  SetClickMark(show);
}

void RefreshClickMark() {
  if (!ClickMarkExists()) return;
  DeleteClickMarks();
  CreateClickMark();
}

// --- skip and auto modes ---

void ControlSkipMode(int32_t code, int32_t arg) {
  uint32_t& f = g_PlayModeFlags;
  ModeButton& b = g_SkipButton;
  switch (static_cast<uint32_t>(code)) {
    case kSkipCodeUnbind:
      b.id = 0;
      g_UnreadMessageShown = arg;
      break;
    case kSkipCodeBindGroup:
    case kSkipCodeBindIndex:
    case kSkipCodeBindId: Bind(&b, code, arg); break;
    case kSkipCodeClick:
      if (!Skipping()) break;
      [[fallthrough]];
    case kSkipCodeStop:
      if (BoundSkipButton(b)) SetButtonLook(b, Look::kToggleOff);
      f &= ~kPlayModeSkipLowByte;
      break;
    case kSkipCodeAtChoice:
      if (Skipping() && !(f & kPlayModeSkipOptions)) {
        if (BoundIs(b, kSkipButtonRead) || BoundIs(b, kSkipButtonAll)) SetButtonLook(b, Look::kToggleOff);
        f &= ~kPlayModeSkipMask;
      }
      break;
    case kSkipCodeStopAll:
      if (f & kPlayModeSkipLowByte) {
        SetButtonLook(b, Look::kToggleOff);
        if (BoundIs(b, kSkipButtonRead) && g_UnreadMessageShown) SetButtonLook(b, Look::kReset);
      }
      f &= ~kPlayModeSkipLowByte;
      break;
    case kSkipCodeUnreadMessage:
      if (arg == 1) {
        g_UnreadMessageShown = 1;
        break;
      }
      if (!g_UnreadMessageShown && BoundIs(b, kSkipButtonRead)) {
        SetButtonLook(b, Look::kToggleOff);
        SetButtonLook(b, Look::kReset);
      }
      g_UnreadMessageShown = 1;
      f &= ~kPlayModeSkipRead;
      break;
    case kSkipCodeReadMessage:
      if (g_UnreadMessageShown) {
        if (BoundIs(b, kSkipButtonRead)) SetButtonLook(b, Look::kRestore);
        g_UnreadMessageShown = 0;
      }
      if (f & kPlayModeRearmReadSkip) f |= kPlayModeSkipRead;
      break;
    case kSkipCodeReadText:
    case kSkipButtonRead:
      if (!g_UnreadMessageShown) {
        // Only a bound read-text skip button shows this mode.
        if (BoundIs(b, kSkipButtonRead)) SetButtonLook(b, Look::kToggleOn);
        f |= kPlayModeSkipRead;
      }
      break;
    case kSkipCodeReadTextArmed:
    case kSkipButtonReadArmed:
      SetButtonLook(b, Look::kToggleOn);
      if (!g_UnreadMessageShown) f |= kPlayModeSkipRead;
      f |= kPlayModeRearmReadSkip;
      break;
    case kSkipCodeEverything:
    case kSkipButtonAll:
      SetButtonLook(b, Look::kToggleOn);
      f |= kPlayModeSkipAll;
      break;
    case kSkipCodeThroughChoices:
    case kSkipButtonChoices:
      SetButtonLook(b, Look::kToggleOn);
      f |= kPlayModeSkipAll | kPlayModeSkipChoices;
      break;
    case kSkipCodeRedrawButton:
      if (Skipping()) {
        SetButtonLook(b, Look::kRestore);
        SetButtonLook(b, Look::kToggleOn);
      } else if (b.id == kSkipButtonRead) {
        SetButtonLook(b, g_UnreadMessageShown ? Look::kReset : Look::kRestore);
        if (!g_UnreadMessageShown) SetButtonLook(b, Look::kToggleOff);
      } else if (b.id == kSkipButtonReadArmed || b.id == kSkipButtonChoices) {
        if (f & kPlayModeSkipOptions) {
          SetButtonLook(b, Look::kRestore);
          SetButtonLook(b, Look::kToggleOn);
        } else {
          SetButtonLook(b, Look::kToggleOff);
        }
      } else if (b.id == kSkipButtonAll) {
        SetButtonLook(b, Look::kRestore);
        SetButtonLook(b, Look::kToggleOff);
      }
      break;
    default: break;
  }
}

void ControlAutoMode(int32_t code, int32_t arg) {
  ModeButton& b = g_AutoModeButton;
  switch (static_cast<uint32_t>(code)) {
    case kAutoCodeOff:
      g_PlayModeFlags &= ~kPlayModeAuto;
      b.id = 0;
      break;
    case kAutoCodeBindGroup:
    case kAutoCodeBindIndex:
    case kAutoCodeBindId: Bind(&b, code, arg); break;
    case kAutoCodeSetWaitMode: SetAutoWaitMode(arg); break;
    case kAutoCodeStop:
      if (!AutoOn()) break;
      if (BoundIs(b, kAutoButton)) SetButtonLook(b, Look::kToggleOff);
      g_PlayModeFlags &= ~kPlayModeAuto;
      RefreshClickMark();
      break;
    case kAutoCodeStart:
    case kAutoButton:
      if (AutoOn()) break;
      SetButtonLook(b, Look::kToggleOn);
      g_PlayModeFlags |= kPlayModeAuto;
      RefreshClickMark();
      break;
    case kAutoCodeRedrawButton:
      SetButtonLook(b, Look::kRestore);
      if (AutoOn()) SetButtonLook(b, Look::kToggleOn);
      break;
    default: break;
  }
}

// --- the message window ---

void FadeMessageWindowObjects(int32_t mode, int32_t ms) {
  switch (mode) {
    case 0:
      std::fill(std::begin(g_SavedAlphas), std::end(g_SavedAlphas), 255);
      g_WindowFaded = 0;
      break;
    case 1: {
      if (CButton* buttons = MessageButtons()) buttons->Hide();
      SetWindowHoverAreasArmed(false);
      SetClickMark(0);
      if (ms == 0 || !g_KindGroupMotion) break;
      int32_t track = 0, saved = 0, position = 0;
      while (GraphicObject* part = FindObjectInPriorityRange(kWindowPartsFirst, kWindowPartsLast, &position)) {
        const int32_t alpha = GetObjectAlpha(part);
        if (saved < kSavedAlphas) g_SavedAlphas[saved++] = alpha;
        if (track < kMotionTracks) g_KindGroupMotion->AddMotionAlpha(track++, part, -alpha, ms, 0);
      }
      int32_t faded[2 * kWindowSlots];
      int count = 0;
      for (int slot = 0; slot < kWindowSlots; ++slot) {
        for (int32_t id : {g_NameWindowIds[slot], g_MessageWindowIds[slot]}) {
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

int ShowMessageWindow(int32_t show, int32_t saveRestore, int32_t query) {
  if (query) return g_MessageWindowShown;
  const int32_t before = g_MessageWindowShown;
  if (show) {
    if (saveRestore) {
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
      if (g_SavedWindow.clickMark) SetClickMark(1);
    }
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
      g_SavedWindow.clickMark = ClickMarkExists() ? 1 : 0;
      g_SavedWindow.shown = g_MessageWindowShown;
      const CButton* buttons = MessageButtons();
      g_SavedWindow.buttonsShown = buttons != nullptr && (buttons->ActiveFlags() & kGroupShown) ? 1 : 0;
    }
    if (CButton* buttons = MessageButtons()) buttons->Hide();
    SetWindowHoverAreasArmed(false);
    SetClickMark(0);
    SetStateBitsInPriorityRange(kWindowPartsFirst, 16, 0);
    SetStateBitsAtPriority(kWindowPartsLast, 0);
    UpdateFaceVisibility(2, 0);
    SetAuxWindowVisibility(1, 0);
    if (g_ChoiceMenu != nullptr) g_ChoiceMenu->HideChoices();
    g_MessageWindowShown = 0;
  }
  return before != g_MessageWindowShown ? 1 : 0;
}

// --- faces ---

void UpdateFaceVisibility(int32_t which, int32_t on) {
  const uint32_t bit = which == 1 ? kFaceBitOwn : which == 2 ? kFaceBitWindow : 0;
  if (bit) g_MessageFlags = on ? (g_MessageFlags | bit) : (g_MessageFlags & ~bit);
  const bool visible = (g_MessageFlags & (kFaceBitOwn | kFaceBitWindow)) == (kFaceBitOwn | kFaceBitWindow);
  SetStateBitsInPriorityRange(kFirstFacePriority, kLastFacePriority, visible ? 1 : 0);
}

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
    if (PersistentMotionRuns(pendingFx)) g_PersistentGroupMotion->StopObjectMotions(face);
    DeleteObject(face);
  }
}

uint32_t CreateFaceObject(const char* name, uint32_t id, int32_t position, uint32_t pendingFx, int32_t autoRelease) {
  static constexpr int32_t kFacePriorities[] = {18, 19, 17};
  if (!name || position < 0 || position > 2) return 0;
  const uint32_t made = CreateNamedObjectWithDef(name, 3, kFacePriorities[position], id, nullptr);
  if (made == 0) return 0;
  UpdateFaceVisibility(0, 1);
  if (PersistentMotionRuns(pendingFx)) ApplyKindGroupMotion(FindObjectById(static_cast<int32_t>(made)));
  if (autoRelease) RegisterAutoRelease(static_cast<int32_t>(made), 1, 1, 1);
  return made;
}

// --- group motions ---

bool IsSameKindFamily(int32_t a, int32_t b) {
  // Each family is a list of closed ranges of priorities.
  struct Family {
    int32_t low1, high1, low2, high2;
  };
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
  return fa >= 0 && fa == familyOf(b);
}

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
    queue->AddMotionShake(track, layer, static_cast<float>(g_GroupMotionSettings[2]), 100.0f, x, angle, extra, 1, 0,
                          0);
  }
  return track;
}

int StartKindGroupMotion(int32_t code, int32_t direction, int32_t amplitude, int32_t duration, int32_t fourth) {
  if (code == -1) {
    code = g_GroupMotionSettings[0];
    direction = g_GroupMotionSettings[1];
    amplitude = g_GroupMotionSettings[2];
    fourth = g_GroupMotionSettings[3];
  }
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
    if (kind == kKindWholeSceneSpeed) {
      // A duration of 0 gives the slowest decay rather than a division by 0.
      x = duration > 0 ? std::max(1.0f, static_cast<float>(amplitude) * 1000.0f / static_cast<float>(duration)) : 1.0f;
    }
    BuildGroupTracks(g_KindGroupMotion, kind, grouping, direction, x);
    g_KindGroupMotion->Start(now, now + duration);
    return kWaitGroupMotionUnlink;
  }
  g_GroupMotionSettings[0] = code;
  g_GroupMotionSettings[1] = direction;
  g_GroupMotionSettings[2] = amplitude;
  g_GroupMotionSettings[3] = fourth;
  if (g_PersistentGroupMotion) DestroyMotionQueue(g_PersistentGroupMotion);
  ClearObjectLinks(nullptr);
  g_PersistentGroupMotion = CMotionQueue::CMotionQueueRelative(1);
  BuildGroupTracks(g_PersistentGroupMotion, kind, grouping, direction, 0.0f);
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
    const int32_t last = kind == kKindPersistent ? 39 : kBackgroundLast;
    for (int32_t p = 1; p <= last && !joined; ++p) {
      if (IsSameKindFamily(layer->priority, p)) joined = JoinMovedLayer(queue, layer, p);
    }
  } else if (grouping != kGroupPerLayer) {
    return;
  }
  if (joined) return;
  const int32_t track = FreeTrack(queue);
  if (track >= 0) AddKindGroupMotionTrack(queue, layer, track, g_GroupMotionSettings[1], 0.0f);
}

uint32_t RestoreSceneEffects(int32_t flags, uint32_t pendingFx) {
  if (!IsGroupMotionOn()) return pendingFx;
  if ((flags & 1) && g_GroupMotionSettings[0] != 0) {
    g_PendingFx = pendingFx;
    StartKindGroupMotion(-1, 0, 0, 0, 0);
    pendingFx = g_PendingFx;
  }
  // The weather restarts with the weather effects themselves.
  return pendingFx;
}

// --- speaker names ---

const char* SplitAtNameMark(const char* text, int32_t part) {
  std::memset(g_NameSplit, 0, sizeof g_NameSplit);
  if (!text) return g_NameSplit;
  size_t n = 0;
  const char* p = text;
  while (*p && n < kNameSplitBytes - 1) {
    const uint8_t lead = static_cast<uint8_t>(p[0]);
    if (p[1] && IsLeadByteAt(p, 2)) {
      const uint8_t trail = static_cast<uint8_t>(p[1]);
      if (lead == 0x81 && (trail == 0x97 || trail == 0xA8 || trail == 0xA9)) {
        if (part == 1) {
          std::memset(g_NameSplit, 0, sizeof g_NameSplit);
          std::strncpy(g_NameSplit, p + 2, kNameSplitBytes - 1);
        }
        return g_NameSplit;
      }
      if (n + 2 > kNameSplitBytes - 1) break;
      g_NameSplit[n++] = p[0];
      g_NameSplit[n++] = p[1];
      p += 2;
    } else {
      g_NameSplit[n++] = *p++;
    }
  }
  return g_NameSplit;
}

int HasYEscape(const char* text) {
  if (!text) return 0;
  return std::strstr(text, "\\Y") || std::strstr(text, "\\y") ? 1 : 0;
}

void MarkMessageWindowSavedShown() { g_SavedWindow.shown = 1; }
