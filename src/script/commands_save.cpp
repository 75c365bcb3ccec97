// Commands of group 0x0103: resume points, writing, loading, copying and deleting slots, thumbnails, and printing what
// a slot holds. None of them waits; results go to the register. An operand that cannot be decoded stops the script.
#include "script/commands_save.h"

#include <cstring>
#include <vector>

#include "graphics/image_border.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "save/save_slots.h"
#include "script/commands_flow.h"
#include "script/commands_layers.h"
#include "script/commands_message_window.h"
#include "script/commands_sound.h"
#include "script/commands_weather.h"
#include "script/group_motions.h"
#include "script/menu_context.h"
#include "script/message_window_layers.h"
#include "script/opcode_groups.h"
#include "script/script_lists.h"
#include "sound/sound_requests.h"
#include "system_data/system_data_file.h"
#include "text/text_windows.h"
#include "vm/call_stack.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

constexpr int32_t kThumbnailPriorityInLevel = 30;

// The save screen's words, in the game's code page.
constexpr const char* kYear = "\xC4\xEA";
constexpr const char* kMonth = "\xD4\xC2";
constexpr const char* kDay = "\xC8\xD5";
constexpr const char* kDayNumber = "\xC8\xD5\xC4\xBF";
constexpr const char* kSlash = "\xA3\xAF";
constexpr const char* kColon = "\xA3\xBA";
constexpr const char* kHour = "\xCA\xB1";
constexpr const char* kMinute = "\xB7\xD6";
constexpr const char* kSecond = "\xC3\xEB";
constexpr const char* kMorning = "\xCE\xE7\xC7\xB0";
constexpr const char* kAfternoon = "\xCE\xE7\xBA\xF3";
constexpr const char* kAm = "\xA3\xC1\xA3\xCD";
constexpr const char* kPm = "\xA3\xD0\xA3\xCD";
constexpr const char* kWeekdays[7] = {"\xC8\xD5", "\xD4\xC2", "\xBB\xF0", "\xCB\xAE",
                                      "\xC4\xBE", "\xBD\xF0", "\xCD\xC1"};
constexpr const char* kWeekdayMark = "\xEA\xD7";
// Periods of the day by number; 1 and 4 are the second characters of 0 and 5.
constexpr const char* kPeriods[6] = {"\xD4\xE7\xB3\xAF", "\xB3\xAF", "\xD6\xE7",
                                     "\xCF\xA6\xB7\xBD", "\xD2\xB9", "\xC9\xEE\xD2\xB9"};

void TearDownScript() {
  DestroyGroupMotions();
  // A load may run inside the menu context: its bar goes with the scene.
  g_BacklogScrollBar = nullptr;
}

void RegisterScriptInfoWords() {
  RegisterSaveInfoBytes(kInfoTitle, kSaveTitleSize, g_SaveTitle);
  RegisterSaveInfoWords(kInfoValues, kSaveInfoValueCount, g_SaveInfoValues);
  RegisterSaveInfoWords(kInfoNameWindows, kWindowSlots, g_NameWindowIds);
  RegisterSaveInfoWords(kInfoMessageWindows, kWindowSlots, g_MessageWindowIds);
  RegisterSaveInfoWords(kInfoBgm, 1, &g_CurrentBgm);
  RegisterSaveInfoWords(kInfoLoopingSeFiles, kLoopingSeEntries, g_LoopingSeFiles);
  RegisterSaveInfoWords(kInfoLoopingSeIds, kLoopingSeEntries, g_LoopingSeIds);
  RegisterSaveInfoWords(kInfoMessageButtonGroup, 1, &g_MessageWindowButtonGroup);
  RegisterSaveInfoWords(kInfoMessageHoverAreas, kMessageWindowHoverAreas, g_MessageWindowHoverAreas);
  RegisterSaveInfoWords(kInfoMessageFlags, 1, reinterpret_cast<int32_t*>(&g_MessageFlags));
  RegisterSaveInfoWords(kInfoGroupMotion, kGroupMotionSettingWords, g_GroupMotionSettings);
  RegisterSaveInfoWords(kInfoReplaceBackground, 1, &g_ReplaceBackgroundPending[0]);
  RegisterSaveInfoWords(kInfoReplaceCharacter, 1, &g_ReplaceCharacterPending[0]);
}

bool Ints(ScriptInstruction& in, int32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    if (!in.args.Int(out[i])) return false;
  }
  return true;
}

template <int N>
bool Ints(ScriptInstruction& in, int32_t (&out)[N]) {
  return Ints(in, out, N);
}

// --- writing, loading and the slot files --------------------------------------

bool Op_WriteSaveSlot(ScriptInstruction& in) {
  int32_t slot;
  if (!in.args.Int(slot)) return false;
  WriteSaveSlot(slot);
  return true;
}

enum class Resumed { kStopped, kAtMarker, kNext };

// A loaded slot resumes at its marker. A refused one leaves the game as it
// was (its pair list too) and still restarts the sound and resumes at the
// current marker; before the script has passed any (a title screen's load
// with no save) there is none to go back to, and the script goes on with the
// next instruction, everything as it was.
Resumed LoadAndResume(ScriptInstruction& in, int32_t slot) {
  const bool loaded = LoadSaveSlot(slot) != 0;
  if (!loaded && (!HasResumePoint() || FindScenarioMarker(g_ResumeMarkerId) == 0)) return Resumed::kNext;
  if (loaded) AddOrClearPairList(0, 0);
  ResumeAfterLoad(in.pendingFx, loaded);
  const uint32_t marker = FindScenarioMarker(g_ResumeMarkerId);
  return marker != 0 && in.JumpTo(marker) ? Resumed::kAtMarker : Resumed::kStopped;
}

bool Op_LoadSaveSlot(ScriptInstruction& in) {
  int32_t slot;
  return in.args.Int(slot) && LoadAndResume(in, slot) != Resumed::kStopped;
}

// After the load, a call to the offset that returns to the marker (a full
// stack goes straight to the marker).
bool Op_LoadSaveSlotAndCall(ScriptInstruction& in) {
  int32_t slot;
  if (!in.args.Int(slot)) return false;
  const int32_t offset = in.args.RawInt();
  const Resumed resumed = LoadAndResume(in, slot);
  if (resumed != Resumed::kAtMarker) return resumed == Resumed::kNext;
  if (offset == 0) return true;
  if (!IsValidJumpTarget(offset)) return in.RefuseJump(offset);
  if (!PushCallFrame(static_cast<int32_t>(in.next), 0, 0, g_ContextLevel)) return true;
  return in.JumpTo(offset);
}

template <int (*Query)(int32_t)>
bool SlotQuery(ScriptInstruction& in) {
  int32_t slot;
  if (!in.args.Int(slot)) return false;
  g_ScriptRegister = Query(slot);
  return true;
}

template <bool (*Action)(int32_t)>
bool SlotAction(ScriptInstruction& in) {
  int32_t slot;
  if (!in.args.Int(slot)) return false;
  g_ScriptRegister = Action(slot) ? 1 : 0;
  return true;
}

bool Op_FindNewestSave(ScriptInstruction&) {
  g_ScriptRegister = FindNewestSave();
  return true;
}

bool Op_FindNewestSaveInRange(ScriptInstruction& in) {
  int32_t v[2];
  if (!Ints(in, v)) return false;
  g_ScriptRegister = FindNewestSaveInRange(v[0], v[1]);
  return true;
}

bool Op_CopySaveSlot(ScriptInstruction& in) {
  int32_t v[2];
  if (!Ints(in, v)) return false;
  g_ScriptRegister = CopySaveSlot(v[0], v[1]) ? 1 : 0;
  return true;
}

bool Op_SavePoint(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  BuildSaveImage(id);
  return true;
}

bool Op_WriteSystemData(ScriptInstruction&) {
  WriteSystemData();
  return true;
}

bool Op_SetThumbnailSize(ScriptInstruction& in) {
  return in.args.Int(g_ThumbnailSize.width) && in.args.Int(g_ThumbnailSize.height);
}

bool Op_WriteThumbnail(ScriptInstruction& in) {
  int32_t v[2];
  if (!Ints(in, v)) return false;
  g_ScriptRegister = WriteSlotThumbnail(v[1], FindObjectById(v[0]));
  return true;
}

// --- showing thumbnails ------------------------------------------------------------

int32_t ThumbnailPriority() { return g_ContextLevel * kLevelPriorityStep + kThumbnailPriorityInLevel; }

uint32_t CreateThumbnailLayer(int32_t layer, int32_t slot) {
  const char* name = GetThumbnailFileName(slot, nullptr);
  if (!name) return 0;
  return CreateNamedObjectWithDef(name, kPositionFromDefinition, ThumbnailPriority(), static_cast<uint32_t>(layer),
                                  nullptr);
}

bool Op_ShowThumbnailAt(ScriptInstruction& in) {
  int32_t v[4];
  if (!Ints(in, v)) return false;
  const uint32_t id = CreateThumbnailLayer(v[0], v[1]);
  g_ScriptRegister = static_cast<int32_t>(id);
  if (id)
    SetObjectPosition(FindObjectById(static_cast<int32_t>(id)), static_cast<float>(v[2]), static_cast<float>(v[3]), 0);
  return true;
}

// A transparent layer of the thumbnail size; 0 for a size no image can have.
uint32_t CreateBlankThumbnailLayer(int32_t layer) {
  const int32_t width = g_ThumbnailSize.width, height = g_ThumbnailSize.height;
  if (!ImageSizeAllowed(width, height)) return 0;
  std::vector<uint32_t> blank(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return CreatePixelObject(blank.data(), width, height, ThumbnailPriority(), static_cast<uint32_t>(layer));
}

// Mode 0 puts a blank layer of the thumbnail size where no thumbnail loads;
// mode 1 leaves 0; other modes leave what the failed creation gave.
void ShowThumbnail(int32_t layer, int32_t slot, int32_t mode) {
  uint32_t id = CreateThumbnailLayer(layer, slot);
  if (!id && mode == 0) id = CreateBlankThumbnailLayer(layer);
  g_ScriptRegister = (!id && mode == 1) ? 0 : static_cast<int32_t>(id);
}

bool Op_ShowThumbnail(ScriptInstruction& in) {
  int32_t v[2];
  if (!Ints(in, v)) return false;
  ShowThumbnail(v[0], v[1], 0);
  return true;
}

bool Op_ShowThumbnailMode(ScriptInstruction& in) {
  int32_t v[3];
  if (!Ints(in, v)) return false;
  ShowThumbnail(v[0], v[1], v[2]);
  return true;
}

bool Op_LoadSlotBank1(ScriptInstruction& in) {
  int32_t slot;
  if (!in.args.Int(slot)) return false;
  ReadSaveSlotField(slot, nullptr, 3);
  return true;
}

// --- printing what a slot holds ------------------------------------------------------

// The window of the printing commands at its cursor, or null.
CTextWindow* PrintWindow(int32_t id, int32_t column, int32_t row) {
  CTextWindow* w = FindTextWindow(id);
  if (w) SetTextWindowCursor(w, column, row);
  return w;
}

struct Printer {
  CTextWindow* w;
  void Text(const char* s) const { PrintTextWindowString(w, s, 1); }
  void Number(int32_t v) const { PrintTextWindowNumber(w, v, 1); }
  void Padded(int32_t v, int32_t digits) const { PrintTextWindowPaddedNumber(w, v, digits, 1); }
  // "午前"/"AM" or "午後"/"PM"; the hour on the 12-hour dial.
  int32_t HalfDay(int32_t hour, bool latin) const {
    Text(hour < 12 ? (latin ? kAm : kMorning) : (latin ? kPm : kAfternoon));
    return hour < 12 ? hour : hour - 12;
  }
};

// Reads the slot's save info values; false when it cannot be read.
bool SlotInfo(int32_t slot, int32_t (&values)[kSaveInfoValueCount]) { return ReadSaveSlotField(slot, values, 2) != 0; }

// The common operands: slot, window, column, row and (n > 4) the format.
bool PrintOperands(ScriptInstruction& in, int32_t* v, int n, CTextWindow** w) {
  if (!Ints(in, v, n)) return false;
  *w = PrintWindow(v[1], v[2], v[3]);
  return true;
}

bool Op_PrintSlotTitle(ScriptInstruction& in) {
  int32_t v[4];
  CTextWindow* w;
  if (!PrintOperands(in, v, 4, &w)) return false;
  int32_t title[64];
  if (w && ReadSaveSlotField(v[0], title, 1)) PrintTextWindowString(w, reinterpret_cast<const char*>(title), 1);
  return true;
}

bool Op_PrintSlotGameDate(ScriptInstruction& in) {
  int32_t v[5];
  CTextWindow* w;
  if (!PrintOperands(in, v, 5, &w)) return false;
  int32_t info[kSaveInfoValueCount];
  if (!w || !SlotInfo(v[0], info)) return true;
  const Printer p{w};
  const int32_t y = info[0], m = info[1], d = info[2];
  switch (v[4]) {
    case 0:
      p.Number(y);
      p.Text(kYear);
      [[fallthrough]];
    case 1:
      p.Number(m);
      p.Text(kMonth);
      [[fallthrough]];
    case 2:
      p.Number(d);
      p.Text(kDay);
      break;
    case 3:
      p.Number(d);
      p.Text(kDayNumber);
      break;
    case 10:
      p.Number(y);
      p.Text(kSlash);
      [[fallthrough]];
    case 11:
      p.Number(m);
      p.Text(kSlash);
      [[fallthrough]];
    case 12: p.Number(d); break;
    default: break;
  }
  return true;
}

bool Op_PrintSlotFileDate(ScriptInstruction& in) {
  int32_t v[5];
  CTextWindow* w;
  if (!PrintOperands(in, v, 5, &w)) return false;
  SlotTime t;
  if (!w || !GetSaveSlotTime(v[0], &t)) return true;
  const Printer p{w};
  const int32_t format = v[4];
  const bool slash = format >= 10;
  const int32_t kind = format % 10;
  if (format != 0 && format != 1 && format != 2 && format != 10 && format != 11 && format != 12) return true;
  if (kind == 0) p.Padded(t.year, 4);
  if (kind == 1) p.Padded(t.year % 100, 2);
  if (kind != 2) p.Text(slash ? kSlash : kYear);
  p.Padded(t.month, 2);
  p.Text(slash ? kSlash : kMonth);
  p.Padded(t.day, 2);
  if (!slash) p.Text(kDay);
  return true;
}

// Hours, minutes and (full forms) seconds: with units, or colon-separated.
void PrintClock(const Printer& p, int32_t h, int32_t m, int32_t s, int parts, bool colons, bool padded) {
  auto number = [&](int32_t value) { padded ? p.Padded(value, 2) : p.Number(value); };
  number(h);
  if (parts == 1) {
    if (!colons) p.Text(kHour);
    return;
  }
  p.Text(colons ? kColon : kHour);
  number(m);
  if (parts == 2) {
    if (!colons) p.Text(kMinute);
    return;
  }
  p.Text(colons ? kColon : kMinute);
  number(s);
  if (!colons) p.Text(kSecond);
}

bool Op_PrintSlotFileTime(ScriptInstruction& in) {
  int32_t v[5];
  CTextWindow* w;
  if (!PrintOperands(in, v, 5, &w)) return false;
  SlotTime t;
  if (!w || !GetSaveSlotTime(v[0], &t)) return true;
  const Printer p{w};
  const int32_t format = v[4], tens = format / 10, kind = format % 10;
  if (format < 0 || tens > 3 || kind > 1) return true;
  int32_t hour = t.hour;
  if (tens == 1 || tens == 3) hour = p.HalfDay(hour, tens == 3);
  PrintClock(p, hour, t.minute, t.second, kind == 0 ? 3 : 2, tens >= 2, true);
  return true;
}

bool Op_PrintSlotWeekday(ScriptInstruction& in) {
  int32_t v[5];
  CTextWindow* w;
  if (!PrintOperands(in, v, 5, &w)) return false;
  int32_t info[kSaveInfoValueCount];
  if (!w || (v[4] != 0 && v[4] != 1) || !SlotInfo(v[0], info)) return true;
  if (info[3] >= 0 && info[3] < 7) PrintTextWindowString(w, kWeekdays[info[3]], 1);
  PrintTextWindowString(w, kWeekdayMark, 1);
  return true;
}

bool Op_PrintSlotGameTime(ScriptInstruction& in) {
  int32_t v[5];
  CTextWindow* w;
  if (!PrintOperands(in, v, 5, &w)) return false;
  int32_t info[kSaveInfoValueCount];
  if (!w || !SlotInfo(v[0], info)) return true;
  const Printer p{w};
  const int32_t format = v[4], tens = format / 10, kind = format % 10;
  if (format == 40) {
    const int32_t period = info[6];
    if (period >= 0 && period < 6) p.Text(kPeriods[period]);
    if (period == 10) p.Text(kMorning);
    if (period == 11) p.Text(kAfternoon);
    return true;
  }
  if (format < 0 || tens > 3 || kind > 3 || (kind == 3 && (tens == 0 || tens == 2))) return true;
  int32_t hour = info[4];
  if (tens == 1 || tens == 3) hour = p.HalfDay(hour, tens == 3);
  if (kind == 3) return true;
  PrintClock(p, hour, info[5], info[6], 3 - kind, tens >= 2, true);
  return true;
}

// The speaker and the text of the message the slot was saved at.
bool Op_PrintSlotMessage(ScriptInstruction& in) {
  int32_t v[7];
  if (!Ints(in, v)) return false;
  int32_t marker = 0;
  if (!ReadSaveSlotField(v[0], &marker, 4)) return true;
  // The marker is an offset of the code space, whose first instruction is
  // where the scenario's code starts.
  const uint32_t at = FindScenarioMarker(marker);
  const uint8_t* code = GetScenarioCode();
  if (at < kScenarioCodeStart || !code || static_cast<uint64_t>(at) + 16 > GetScenarioCodeEnd()) return true;
  const uint8_t* instruction = code + (at - kScenarioCodeStart);
  if (CodeWordAt(instruction) != kOpMessage) return true;
  const int32_t nameOffset = static_cast<int32_t>(CodeWordAt(instruction + 8));
  const int32_t textOffset = static_cast<int32_t>(CodeWordAt(instruction + 12));
  CTextWindow* name = FindTextWindow(v[1]);
  if (nameOffset != 0 && name) {
    SetTextWindowCursor(name, v[2], v[3]);
    if (const char* s = GetTextData(nameOffset)) PrintTextWindowString(name, s, 1);
  }
  CTextWindow* text = FindTextWindow(v[4]);
  if (textOffset != 0 && text) {
    SetTextWindowCursor(text, v[5], v[6]);
    if (const char* s = GetTextData(textOffset)) PrintTextWindowString(text, s, 1);
  }
  return true;
}

// --- single values of a slot ------------------------------------------------------

// A save info value; the register keeps its value when the slot cannot be read.
template <int Word>
bool Op_SlotInfoValue(ScriptInstruction& in) {
  int32_t slot;
  if (!in.args.Int(slot)) return false;
  int32_t info[kSaveInfoValueCount];
  if (SlotInfo(slot, info)) g_ScriptRegister = info[Word];
  return true;
}

// A part of the slot file's time; 0 when it cannot be read.
template <int32_t SlotTime::*Part>
bool Op_SlotFileTimePart(ScriptInstruction& in) {
  int32_t slot;
  if (!in.args.Int(slot)) return false;
  SlotTime t;
  g_ScriptRegister = GetSaveSlotTime(slot, &t) ? t.*Part : 0;
  return true;
}

bool RemoveSlot(int32_t slot) { return DeleteSaveSlot(slot); }
bool RemoveThumbnail(int32_t slot) { return DeleteThumbnailFile(slot); }

const OpcodeDef kSaveOps[] = {
    {0x01030002, "WriteSaveSlot", "slot", &Op_WriteSaveSlot},
    {0x01030102, "LoadSaveSlot", "slot", &Op_LoadSaveSlot},
    {0x01030F03, "LoadSaveSlotAndCall", "slot script-offset:label?", &Op_LoadSaveSlotAndCall},
    {0x01030202, "SaveSlotExists", "slot", &SlotQuery<&SaveSlotExists>},
    {0x01030301, "FindNewestSave", "", &Op_FindNewestSave},
    {0x01031503, "FindNewestSaveInRange", "first end", &Op_FindNewestSaveInRange},
    {0x01031303, "CopySaveSlot", "from to", &Op_CopySaveSlot},
    {0x01031402, "DeleteSaveSlot", "slot", &SlotAction<&RemoveSlot>},
    {0x01031702, "DeleteThumbnailFile", "slot", &SlotAction<&RemoveThumbnail>},
    {0x01030D02, "SavePoint", "marker-id", &Op_SavePoint},
    {0x01031001, "WriteSystemData", "", &Op_WriteSystemData},
    {0x01030903, "SetThumbnailSize", "width height", &Op_SetThumbnailSize},
    {0x01031103, "WriteThumbnail", "layer-id slot", &Op_WriteThumbnail},
    {0x01030405, "ShowThumbnailAt", "layer-id slot x y", &Op_ShowThumbnailAt},
    {0x01031203, "ShowThumbnail", "layer-id slot", &Op_ShowThumbnail},
    {0x01031204, "ShowThumbnailMode", "layer-id slot mode", &Op_ShowThumbnailMode},
    {0x01030A02, "LoadSlotBank1", "slot", &Op_LoadSlotBank1},
    {0x01030505, "PrintSlotTitle", "slot window column row", &Op_PrintSlotTitle},
    {0x01030606, "PrintSlotGameDate", "slot window column row format", &Op_PrintSlotGameDate},
    {0x01030706, "PrintSlotFileDate", "slot window column row format", &Op_PrintSlotFileDate},
    {0x01030806, "PrintSlotFileTime", "slot window column row format", &Op_PrintSlotFileTime},
    {0x01030B06, "PrintSlotWeekday", "slot window column row format", &Op_PrintSlotWeekday},
    {0x01030C06, "PrintSlotGameTime", "slot window column row format", &Op_PrintSlotGameTime},
    {0x01030E08, "PrintSlotMessage", "slot name-window name-column name-row message-window message-column message-row",
     &Op_PrintSlotMessage},
    {0x01032002, "GetSlotInfo0", "slot", &Op_SlotInfoValue<0>},
    {0x01032102, "GetSlotInfo1", "slot", &Op_SlotInfoValue<1>},
    {0x01032202, "GetSlotInfo2", "slot", &Op_SlotInfoValue<2>},
    {0x01032302, "GetSlotInfo3", "slot", &Op_SlotInfoValue<3>},
    {0x01032402, "GetSlotInfo4", "slot", &Op_SlotInfoValue<4>},
    {0x01032502, "GetSlotInfo5", "slot", &Op_SlotInfoValue<5>},
    {0x01032602, "GetSlotInfo6", "slot", &Op_SlotInfoValue<6>},
    {0x01033002, "GetSlotFileYear", "slot", &Op_SlotFileTimePart<&SlotTime::year>},
    {0x01033102, "GetSlotFileMonth", "slot", &Op_SlotFileTimePart<&SlotTime::month>},
    {0x01033202, "GetSlotFileDay", "slot", &Op_SlotFileTimePart<&SlotTime::day>},
    {0x01033402, "GetSlotFileHour", "slot", &Op_SlotFileTimePart<&SlotTime::hour>},
    {0x01033502, "GetSlotFileMinute", "slot", &Op_SlotFileTimePart<&SlotTime::minute>},
    {0x01033602, "GetSlotFileSecond", "slot", &Op_SlotFileTimePart<&SlotTime::second>},
};

}  // namespace

void ResumeAfterLoad(uint32_t* pendingFx, bool loaded) {
  g_ContextLevel = 0;
  // A load cleared the weather and the group motions: the pending word starts
  // empty and gains what the saved settings start again. A refused load kept
  // the scene and so what its word says runs.
  uint32_t pending = pendingFx && !loaded ? *pendingFx : 0;
  pending = RestoreSceneEffects(-1, pending);
  pending = ReplaySavedWeather(pending);
  if (pendingFx) *pendingFx = pending;
  if (g_CurrentBgm == 0) StopBgm();
  UnloadSoundEffect(-1, 0);
  RestartSavedSound();
  g_InMenuContext = 0;
  MarkMessageWindowSavedShown();
}

void ResetSaveCommands() { RegisterScriptInfoWords(); }

void RegisterSaveCommandHooks() { g_SaveImageHooks.tearDownScript = &TearDownScript; }

int RegisterSaveCommands() { return RegisterOpcodeGroup("save", kSaveOps); }
