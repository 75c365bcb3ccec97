// Commands of groups 0x8002 (the message window and its parts), 0x8004 (append mode, clearing the pages) and 0x8006
// (faces). The parts are layers at the window's priorities, made hidden; the presentation state shows, hides and
// fades them as one window. Only the button-group command stops the script on an operand it cannot read; the others
// take 0 for it and go on. The message window's state lives here as well.
#include "script/commands_message_window.h"

#include <algorithm>

#include "base/frame_clock.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/group_motions.h"
#include "script/message_window_layers.h"
#include "script/opcode_groups.h"
#include "script/script_lists.h"
#include "script/window_priorities.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"
uint32_t g_MessageFlags = 0;
int32_t g_MessageWindowButtonGroup;
int32_t g_MessageWindowHoverAreas[kMessageWindowHoverAreas];
int32_t g_NameWindowIds[kWindowSlots];
int32_t g_MessageWindowIds[kWindowSlots];

void ResetMessageWindowCommands() {
  g_MessageFlags = 0;
  g_MessageWindowButtonGroup = 0;
  for (int32_t& area : g_MessageWindowHoverAreas) area = 0;
  for (int i = 0; i < kWindowSlots; ++i) {
    g_NameWindowIds[i] = -1;
    g_MessageWindowIds[i] = -1;
  }
}

namespace {

constexpr int32_t kExtraA = 24;
constexpr int32_t kExtraB = 25;
constexpr int32_t kLastPartBelowPlate = 21;  // the parts deleted with the window end below it
constexpr uint32_t kFaceStateBits = kStateBitShown | 0x2;

// An operand that cannot be read counts as 0.
int32_t Value(ScriptInstruction& in) {
  int32_t v = 0;
  if (!in.args.Int(v)) v = 0;
  return v;
}

// The file-name entry of a raw file word; null for 0 or a word outside the table.
const char* FileName(int32_t file) { return file == 0 ? nullptr : GetFileNameEntry(file); }

// Makes a hidden layer of the file at the priority; its id, or 0.
GraphicObject* CreateHiddenLayer(int32_t file, int32_t priority) {
  const char* name = FileName(file);
  if (!name) return nullptr;
  const uint32_t id = CreateNamedObjectWithDef(name, kPositionFromDefinition, priority, 0, nullptr);
  if (id == 0) return nullptr;
  GraphicObject* layer = FindObjectById(static_cast<int32_t>(id));
  SetObjectStateBits(layer, 0, kStateBitGroupShown);
  return layer;
}

void ReportLayer(const GraphicObject* layer) { g_ScriptRegister = layer ? static_cast<int32_t>(layer->id) : 0; }

// A window part shakes along with the scene when a persistent group motion runs.
void JoinGroupMotion(GraphicObject* layer) {
  if (layer && g_ContextLevel == 0 && (g_PendingFx & kPendingPersistentMotion) && g_PersistentGroupMotion) {
    ApplyKindGroupMotion(layer);
  }
}

// Frame parts fade with the window's own alpha.
GraphicObject* CreateFramePart(int32_t file, int32_t priority) {
  GraphicObject* layer = CreateHiddenLayer(file, priority);
  if (layer) {
    EnableParentAlpha(layer);
    SetParentAlpha(layer, g_MessageWindowAlpha);
  }
  JoinGroupMotion(layer);
  return layer;
}

// Slot kind 0 and 2 have priorities of their own; any other kind shares the middle one.
int32_t PartPriority(int32_t kind, int32_t forKind0, int32_t forKind2, int32_t otherwise) {
  return kind == 0 ? forKind0 : kind == 2 ? forKind2 : otherwise;
}

bool Op_CreateWindowPart(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  ReportLayer(CreateFramePart(file, kFramePartShared));
  return true;
}

bool Op_CreateWindowPartForSlot(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  const int32_t kind = Value(in);
  ReportLayer(CreateFramePart(file, PartPriority(kind, kFramePartKind0, kFramePartKind2, kFramePartShared)));
  return true;
}

bool Op_CreateWindowPartWithoutAlpha(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  const int32_t kind = Value(in);
  GraphicObject* layer =
      CreateHiddenLayer(file, PartPriority(kind, kPlainPartKind0, kPlainPartKind2, kPlainPartShared));
  JoinGroupMotion(layer);
  ReportLayer(layer);
  return true;
}

template <int32_t Priority>
bool Op_CreateExtra(ScriptInstruction& in) {
  ReportLayer(CreateHiddenLayer(in.args.RawInt(), Priority));
  return true;
}

// Which pair member it is: the selector of SetAuxWindowVisibility shows one of them.
bool Op_CreateAuxWindow(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  const int32_t which = Value(in);
  ReportLayer(CreateHiddenLayer(file, which != 0 ? kAuxWindowA : kAuxWindowB));
  return true;
}

template <int32_t Priority>
bool Op_DeleteExtra(ScriptInstruction&) {
  DeleteObjectsAtPriority(Priority);
  return true;
}

bool Op_DeleteAuxWindows(ScriptInstruction&) {
  DeleteObjectsAtPriority(kAuxWindowA);
  DeleteObjectsAtPriority(kAuxWindowB);
  return true;
}

// Hidden without keeping what was shown, and its parts gone.
bool Op_DeleteMessageWindow(ScriptInstruction&) {
  ShowMessageWindow(0, 0, 0);
  DeleteObjectsInPriorityWindow(kWindowPartsFirst, kLastPartBelowPlate);
  return true;
}

void SetWait(ScriptInstruction& in, int32_t state) {
  if (in.waitState) *in.waitState = state;
}

bool Op_ShowMessageWindow(ScriptInstruction& in) {
  ShowMessageWindow(1, 1, 0);
  SetWait(in, kWaitRedrawOnce);
  return true;
}

bool Op_HideMessageWindow(ScriptInstruction& in) {
  ShowMessageWindow(0, 1, 0);
  SetWait(in, kWaitRedrawOnce);
  return true;
}

// A new transient queue for the window's fade, started now for ms.
CMotionQueue* NewWindowFadeQueue() {
  if (g_KindGroupMotion) {
    DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = nullptr;
  }
  g_KindGroupMotion = new CMotionQueue;
  return g_KindGroupMotion;
}

void StartWindowFadeQueue(int32_t ms) {
  const int32_t now = static_cast<int32_t>(GetFrameTime());
  g_KindGroupMotion->Start(now, static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms)));
}

// The window's parts and text windows come up from transparent to the alpha
// each had, over ms. The shown window then simply stays: its fade is a motion
// like any other and needs no hiding at the end.
void FadeInMessageWindow(CMotionQueue* queue, int32_t ms) {
  int32_t track = 0, position = 0;
  while (GraphicObject* part = FindObjectInPriorityRange(kWindowPartsFirst, kWindowPartsLast, &position)) {
    const int32_t alpha = GetObjectAlpha(part);
    if (track >= kMotionTracks) break;
    SetObjectAlpha(part, 0, 0);
    queue->AddMotionAlpha(track++, part, alpha, ms, 0);
  }
  int32_t faded[2 * kWindowSlots];
  int count = 0;
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    for (int32_t id : {g_NameWindowIds[slot], g_MessageWindowIds[slot]}) {
      CTextWindow* window = FindTextWindow(id);
      if (!window || std::find(faded, faded + count, id) != faded + count || track >= kMotionTracks) continue;
      faded[count++] = id;
      SetTextWindowAlpha(window, 0);
      queue->AddMotionTextWindowAlpha(track++, id, 255, 0, ms, 0);
    }
  }
}

// Shows the window as it was; a positive duration fades it in when the
// group-motion effects are on (the script waits for the fade), 0 or effects
// off show it at once, a negative one shows it without any wait.
bool Op_ShowMessageWindowFaded(ScriptInstruction& in) {
  const int32_t ms = Value(in);
  ShowMessageWindow(1, 1, 0);
  if (ms < 0) return true;
  if (ms == 0 || !IsGroupMotionOn()) {
    SetWait(in, kWaitRedrawOnce);
    return true;
  }
  FadeInMessageWindow(NewWindowFadeQueue(), ms);
  StartWindowFadeQueue(ms);
  SetWait(in, kWaitMotion);
  return true;
}

// The window fades out over ms, then hides keeping what was shown.
void FadeOutMessageWindow(ScriptInstruction& in, int32_t ms) {
  NewWindowFadeQueue();
  FadeMessageWindowObjects(1, ms);
  StartWindowFadeQueue(ms);
  SetWait(in, kWaitWindowFade);
}

// A click may cut the fade; with effects off the window hides at once.
bool Op_HideMessageWindowFaded(ScriptInstruction& in) {
  const int32_t ms = Value(in);
  g_EffectSkippable = 1;
  if (!IsGroupMotionOn()) return Op_HideMessageWindow(in);
  FadeOutMessageWindow(in, ms);
  return true;
}

// Always fades, whatever the effects setting, and no click cuts it.
bool Op_HideMessageWindowFadedNoCut(ScriptInstruction& in) {
  const int32_t ms = Value(in);
  g_EffectSkippable = 0;
  FadeOutMessageWindow(in, ms);
  return true;
}

// The frame parts that follow the window's alpha (kinds 0, 2 and the rest).
bool Op_SetMessageWindowAlpha(ScriptInstruction& in) {
  SetMessageWindowAlpha(Value(in));
  for (int32_t priority : {kFramePartKind0, kFramePartShared, kFramePartKind2}) {
    int32_t position = 0;
    while (GraphicObject* part = FindObjectAtPriority(priority, &position)) SetParentAlpha(part, g_MessageWindowAlpha);
  }
  return true;
}

bool Op_GetMessageWindowAlpha(ScriptInstruction&) {
  g_ScriptRegister = g_MessageWindowAlpha;
  return true;
}

bool Op_SetClickMarkFile(ScriptInstruction& in) {
  SetClickMarkFile(Value(in));
  return true;
}

bool Op_SetAutoClickMarkFile(ScriptInstruction& in) {
  SetAutoClickMarkFile(Value(in));
  return true;
}

// A number that is no button group leaves the window without one.
bool Op_SetMessageWindowButtonGroup(ScriptInstruction& in) {
  int32_t group;
  if (!in.args.Int(group)) return false;
  g_MessageWindowButtonGroup = group >= 0 && group < kMaxButtonGroups ? group : kNoMessageWindowButtonGroup;
  return true;
}

// --- append mode ---

bool Op_AppendModeOn(ScriptInstruction&) {
  g_MessageFlags |= kMessageFlagAppend;
  return true;
}

bool Op_AppendModeOff(ScriptInstruction&) {
  g_MessageFlags &= ~kMessageFlagAppend;
  return true;
}

// Every slot's pages, used or not.
bool Op_ClearPages(ScriptInstruction&) {
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    if (CTextWindow* name = FindTextWindow(g_NameWindowIds[slot])) ClearTextWindow(name);
    if (CTextWindow* message = FindTextWindow(g_MessageWindowIds[slot])) ClearTextWindow(message);
  }
  return true;
}

// --- faces ---

// Replaces every face with the new one; auto-released faces go when the click
// wait ends.
template <int32_t AutoRelease>
bool Op_CreateFace(ScriptInstruction& in) {
  const int32_t id = Value(in);
  const int32_t file = in.args.RawInt();
  const int32_t position = Value(in);
  RemoveFaceObjects(g_PendingFx);
  g_ScriptRegister = static_cast<int32_t>(
      CreateFaceObject(FileName(file), static_cast<uint32_t>(id), position, g_PendingFx, AutoRelease));
  MarkFileSeen(file);
  return true;
}

void SetFaceStateBits(int32_t set) {
  int32_t position = 0;
  while (GraphicObject* face = FindObjectInPriorityRange(kFirstFacePriority, kLastFacePriority, &position)) {
    SetObjectStateBits(face, set, kFaceStateBits);
  }
  UpdateFaceVisibility(1, set);
}

bool Op_ShowFaces(ScriptInstruction&) {
  SetFaceStateBits(1);
  return true;
}

bool Op_HideFaces(ScriptInstruction&) {
  SetFaceStateBits(0);
  return true;
}

bool Op_DeleteFaces(ScriptInstruction&) {
  RemoveFaceObjects(g_PendingFx);
  return true;
}

const OpcodeDef kMessageWindowOps[] = {
    {0x80020002, "CreateWindowPart", "file:pic", &Op_CreateWindowPart},
    {0x80020003, "CreateWindowPartForSlot", "file:pic slot-kind", &Op_CreateWindowPartForSlot},
    {0x80020C03, "CreateWindowPartWithoutAlpha", "file:pic slot-kind", &Op_CreateWindowPartWithoutAlpha},
    {0x80020602, "CreateWindowExtraA", "file:pic", &Op_CreateExtra<kExtraA>},
    {0x80020802, "CreateWindowExtraB", "file:pic", &Op_CreateExtra<kExtraB>},
    {0x80021303, "CreateReadMarkLayer", "file:pic which", &Op_CreateAuxWindow},
    {0x80020701, "DeleteWindowExtraA", "", &Op_DeleteExtra<kExtraA>},
    {0x80020901, "DeleteWindowExtraB", "", &Op_DeleteExtra<kExtraB>},
    {0x80021401, "DeleteReadMarkLayers", "", &Op_DeleteAuxWindows},
    {0x80020501, "DeleteMessageWindow", "", &Op_DeleteMessageWindow},
    {0x80020101, "ShowMessageWindow", "", &Op_ShowMessageWindow},
    {0x80020201, "HideMessageWindow", "", &Op_HideMessageWindow},
    {0x80020102, "ShowMessageWindowFaded", "ms", &Op_ShowMessageWindowFaded},
    {0x80020A02, "HideMessageWindowFaded", "ms", &Op_HideMessageWindowFaded},
    {0x80021202, "HideMessageWindowFadedNoCut", "ms", &Op_HideMessageWindowFadedNoCut},
    {0x80020B02, "SetMessageWindowAlpha", "alpha", &Op_SetMessageWindowAlpha},
    {0x80020D01, "GetMessageWindowAlpha", "", &Op_GetMessageWindowAlpha},
    {0x80020302, "SetClickMarkFile", "file-index:pic?*", &Op_SetClickMarkFile},
    {0x80020E02, "SetAutoClickMarkFile", "file-index:pic?*", &Op_SetAutoClickMarkFile},
    {0x80020402, "SetMessageWindowButtonGroup", "group-number", &Op_SetMessageWindowButtonGroup},
};

const OpcodeDef kAppendModeOps[] = {
    {0x80040101, "AppendModeOn", "", &Op_AppendModeOn},
    {0x80040201, "AppendModeOff", "", &Op_AppendModeOff},
    {0x80040301, "ClearPages", "", &Op_ClearPages},
};

const OpcodeDef kFaceOps[] = {
    {0x80060104, "CreateFace", "id file:pic position", &Op_CreateFace<0>},
    {0x80060504, "CreateFaceAutoRelease", "id file:pic position", &Op_CreateFace<1>},
    {0x80060201, "ShowFaces", "", &Op_ShowFaces},
    {0x80060301, "HideFaces", "", &Op_HideFaces},
    {0x80060401, "DeleteFaces", "", &Op_DeleteFaces},
};

}  // namespace

int RegisterMessageWindowCommands() {
  return RegisterOpcodeGroup("message window", kMessageWindowOps) &&
         RegisterOpcodeGroup("append mode", kAppendModeOps) && RegisterOpcodeGroup("faces", kFaceOps);
}
