// Commands of groups 0x8003 (the menu context, the history screen's steps,
// voices and settings) and 0xF002 (more layout, the entry buttons and the
// jump back to an entry).
#include "script/commands_history.h"

#include "base/layer_priorities.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "save/save_image.h"
#include "script/commands_message_window.h"
#include "script/commands_save.h"
#include "script/commands_sound.h"
#include "script/commands_weather.h"
#include "script/group_motions.h"
#include "script/menu_context.h"
#include "script/opcode_groups.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "system_data/voice_table.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "ui/history_screen.h"
#include "vm/call_stack.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

HistoryJumpHooks g_HistoryJumpHooks = {};

namespace {
bool CheckCopiedImage(const std::vector<uint8_t>& image) { return CheckSaveImage(image.data(), image.size()); }
int RestoreCopiedImage(const std::vector<uint8_t>& image) { return RestoreSaveImage(image.data(), image.size()); }
}  // namespace

void RegisterHistoryJumpHooks() { g_HistoryJumpHooks = {&CheckCopiedImage, &RestoreCopiedImage}; }

namespace {

const char* FileName(int32_t file) { return file == 0 ? nullptr : GetFileNameEntry(file); }

// Reads count operands into consecutive words; false on a bad operand.
bool ReadWords(ScriptInstruction& in, int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    if (!in.args.Int(words[i])) return false;
  }
  return true;
}

// Plays an entry's voices again at the voice-table volume of the first one.
void ReplayVoices(const BacklogVoiceList& voices) {
  if (voices.count <= 0 || voices.names[0] == nullptr) return;
  int32_t voiceId = -1;
  const int32_t entry = LookupVoiceVolume(voices.names[0], &voiceId);
  if (entry == 0) return;
  const int32_t volume = static_cast<int32_t>(static_cast<int64_t>(g_VoiceVolume) * entry / kFullVolume);
  const VoiceList list{voices.count, voices.names};
  PlayVoiceList(&list, kCentrePan, voiceId, volume);
}

// --- settings --------------------------------------------------------------------

// Settings words 0 to n - 1 from the operands; the frame images not given are none.
template <int N>
bool Op_SetBacklogScreen(ScriptInstruction& in) {
  int32_t words[6] = {0, 0, 0, 0, -1, -1};
  if (!ReadWords(in, words, N)) return false;
  SetBacklogScreenSettings(words, 6);
  return true;
}

// Layout words [first, first + count) from the operands.
template <int First, int Count>
bool Op_SetLayoutWords(ScriptInstruction& in) {
  int32_t words[Count];
  if (!ReadWords(in, words, Count)) return false;
  SetBacklogLayoutWords(First, words, Count);
  return true;
}

// Layout words 0-19; the ruby style comes from the message window of slot 1.
bool Op_SetBacklogLayout(ScriptInstruction& in) {
  if (!Op_SetLayoutWords<0, 20>(in)) return false;
  SetBacklogRubyStyle(FindTextWindow(g_MessageWindowIds[1]));
  return true;
}

bool Op_SetBacklogFrameImage(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  int32_t mode, x, y;
  if (!in.args.Int(mode) || !in.args.Int(x) || !in.args.Int(y)) return false;
  SetBacklogFrameImage(FileName(file), mode, static_cast<float>(x), static_cast<float>(y));
  return true;
}

bool Op_ClearBacklogButtons(ScriptInstruction&) {
  ClearBacklogButtons();
  return true;
}

// A third definition is refused and changes nothing.
bool Op_AddBacklogButton(ScriptInstruction& in) {
  int32_t v[5];
  if (!ReadWords(in, v, 5)) return false;
  const char* image = FileName(in.args.RawInt());
  const char* disabled = FileName(in.args.RawInt());
  const int32_t data = in.args.RawInt();
  AddBacklogButton(v[0], v[1], v[2], v[3], v[4], image, disabled, data);
  return true;
}

bool Op_InitBacklog(ScriptInstruction&) {
  InitBacklog();
  return true;
}

// --- the menu context ------------------------------------------------------------

// Opens the menu context; the script goes on in its idle program. When the
// context was open already, or cannot open, the script goes on after this.
bool Op_EnterMenuContext(ScriptInstruction& in) {
  const bool wasOpen = g_InMenuContext != 0;
  if (EnterMenuContext() && !wasOpen) {
    in.next = g_ScriptIP;
    *in.waitState = g_WaitState;
  }
  return true;
}

// Leaves the context; the script returns to where it was opened.
bool Op_LeaveMenuContext(ScriptInstruction& in) {
  if (!g_InMenuContext) return true;
  LeaveMenuContext();
  if (g_ScriptIP == 0) return false;
  in.next = g_ScriptIP;
  *in.waitState = g_WaitState;
  return true;
}

template <int32_t State>
bool Op_HistoryStep(ScriptInstruction& in) {
  if (g_InMenuContext) *in.waitState = State;
  return true;
}

bool Op_IsInMenuContext(ScriptInstruction&) {
  g_ScriptRegister = g_InMenuContext ? 1 : 0;
  return true;
}

bool Op_ReplayCursorVoice(ScriptInstruction&) {
  BacklogVoiceList voices;
  if (g_InMenuContext && GetBacklogVoiceNames(&voices)) ReplayVoices(voices);
  return true;
}

bool Op_ReplaySelectedVoice(ScriptInstruction&) {
  BacklogVoiceList voices;
  if (g_InMenuContext && GetSelectedBacklogVoiceNames(&voices)) ReplayVoices(voices);
  return true;
}

// A hidden layer at the history screen's priority; the register gets its id, or 0.
bool Op_CreateBacklogLayer(ScriptInstruction& in) {
  const char* name = FileName(in.args.RawInt());
  const uint32_t id =
      name ? CreateNamedObjectWithDef(name, kPositionFromDefinition, kBacklogLayerPriority, 0, nullptr) : 0;
  if (id != 0) SetObjectStateBits(FindObjectById(static_cast<int32_t>(id)), 0, kStateBitGroupShown);
  g_ScriptRegister = static_cast<int32_t>(id);
  return true;
}

bool Op_DeleteBacklogLayers(ScriptInstruction&) {
  DeleteObjectsAtPriority(kBacklogLayerPriority);
  return true;
}

// --- the jump back ---------------------------------------------------------------

// Music and looping effects as the restored image recorded them.
void RestartRestoredSound() {
  if (g_CurrentBgm == 0) StopBgm();
  UnloadSoundEffect(-1, 0);
  RestartSavedSound();
}

// Restores the scene of the selected entry and goes on at its message; the
// entry and every newer one leave the history. The copy is checked before the
// menu is left, so a copy that cannot restore leaves the screen as it was.
// The routine (0 none) runs first, returning to the message.
bool Op_JumpBackToEntry(ScriptInstruction& in) {
  const int32_t routine = in.args.RawInt();
  if (routine != 0 && !IsValidJumpTarget(routine)) return in.RefuseJump(routine);
  const std::vector<uint8_t>* selected = GetSelectedBacklogSaveImage();
  if (selected == nullptr || g_HistoryJumpHooks.restoreSaveImage == nullptr) return true;
  if (g_HistoryJumpHooks.checkSaveImage != nullptr && !g_HistoryJumpHooks.checkSaveImage(*selected)) return true;
  const int32_t number = GetSelectedBacklogEntry();
  // The restore may replace the history, and the entry with it.
  const std::vector<uint8_t> image = *selected;
  if (g_InMenuContext) LeaveMenuContext();
  if (!g_HistoryJumpHooks.restoreSaveImage(image)) {
    if (g_ScriptIP == 0) return false;
    in.next = g_ScriptIP;
    *in.waitState = g_WaitState;
    return true;
  }
  DeleteBacklogFrom(number);
  g_ContextLevel = 0;
  *in.waitState = kWaitRun;
  // The restore cleared the weather: the entry's own starts again.
  *in.pendingFx = ReplaySavedWeather(RestoreSceneEffects(-1, 0));
  RestartRestoredSound();
  g_InMenuContext = 0;
  const uint32_t marker = FindScenarioMarker(g_ResumeMarkerId);
  if (marker == 0) return false;
  in.next = marker;
  if (routine != 0 && PushCallFrame(static_cast<int32_t>(marker), kWaitRun, g_SelectedButtonGroup, 0)) {
    in.next = static_cast<uint32_t>(routine);
  }
  return true;
}

const OpcodeDef kHistoryOps[] = {
    {0x80030005, "SetBacklogScreen", "mode second-word frame-opacity control-index", &Op_SetBacklogScreen<4>},
    {0x80030006, "SetBacklogScreenWithFrame", "mode second-word frame-opacity control-index frame-image-a:pic?*",
     &Op_SetBacklogScreen<5>},
    {0x80030007, "SetBacklogScreenWithFrames",
     "mode second-word frame-opacity control-index frame-image-a:pic?* frame-image-b:pic?*", &Op_SetBacklogScreen<6>},
    {0x80030101, "EnterMenuContext", "", &Op_EnterMenuContext},
    {0x80030201, "BacklogLineBack", "", &Op_HistoryStep<kWaitHistoryBack>},
    {0x80030301, "BacklogLineForward", "", &Op_HistoryStep<kWaitHistoryForward>},
    {0x80030401, "ReplayBacklogVoice", "", &Op_ReplayCursorVoice},
    {0x80030501, "LeaveMenuContext", "", &Op_LeaveMenuContext},
    {0x80030801, "LeaveMenuContextAlias", "", &Op_LeaveMenuContext},
    {0x80030602, "CreateBacklogLayer", "image:pic", &Op_CreateBacklogLayer},
    {0x80030701, "DeleteBacklogLayers", "", &Op_DeleteBacklogLayers},
    {0x80030901, "IsInMenuContext", "", &Op_IsInMenuContext},
    {0x80030A01, "InitBacklog", "", &Op_InitBacklog},
    // Twenty words in both forms; the short form's last word reads as 0.
    {0x80030B14, "SetBacklogLayoutShort",
     "left-x width text-pitch text-line-pitch text-font-size text-font-type text-colour text-hover-colour name-pitch "
     "name-line-pitch name-font-size name-font-type name-colour name-hover-colour left-margin top-margin right-margin "
     "bottom-margin name-flags",
     &Op_SetBacklogLayout},
    {0x80030B15, "SetBacklogLayout",
     "left-x width text-pitch text-line-pitch text-font-size text-font-type text-colour text-hover-colour name-pitch "
     "name-line-pitch name-font-size name-font-type name-colour name-hover-colour left-margin top-margin right-margin "
     "bottom-margin name-flags text-flags",
     &Op_SetBacklogLayout},
    {0x80030C05, "SetBacklogFrameImage", "image:pic mode x y", &Op_SetBacklogFrameImage},
    {0x80030D07, "SetBacklogEntryLayout", "word-20 entry-height name-x name-y text-x text-y",
     &Op_SetLayoutWords<20, 6>},
    // Two words; the second reads as 0.
    {0x80030E02, "SetBacklogLayoutTail", "word-26", &Op_SetLayoutWords<26, 2>},
};

const OpcodeDef kHistoryLayoutOps[] = {
    {0xF002000F, "SetBacklogLayoutHead",
     "left-x width text-pitch text-line-pitch text-font-size text-font-type text-colour text-hover-colour name-pitch "
     "name-line-pitch name-font-size name-font-type name-colour name-hover-colour",
     &Op_SetLayoutWords<0, 14>},
    {0xF0020101, "ClearBacklogButtons", "", &Op_ClearBacklogButtons},
    {0xF0020209, "AddBacklogButton", "x y w h flags image:pic disabled-image:pic? data:raw", &Op_AddBacklogButton},
    {0xF0020302, "JumpBackToEntry", "routine:label?", &Op_JumpBackToEntry},
    {0xF0020401, "ReplaySelectedBacklogVoice", "", &Op_ReplaySelectedVoice},
    {0xF0020505, "SetBacklogClipRect", "clip-left clip-top clip-right clip-bottom", &Op_SetLayoutWords<28, 4>},
};

}  // namespace

int RegisterHistoryCommands() {
  return RegisterOpcodeGroup("history", kHistoryOps) && RegisterOpcodeGroup("history layout", kHistoryLayoutOps);
}
