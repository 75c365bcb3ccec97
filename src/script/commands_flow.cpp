// Commands of group 0x0100: end and halt, jumps, calls and returns, waits,
// handler bindings, the save-info values and title, random numbers, the
// auto-click and the programs the game starts.
#include "script/commands_flow.h"

#include <cstring>
#include <string>

#include "base/external_programs.h"
#include "base/frame_clock.h"
#include "base/main_window_state.h"
#include "base/shared_routines.h"
#include "core/multibyte.h"
#include "graphics/motion_queue.h"
#include "graphics/object_table.h"
#include "platform/window.h"
#include "script/click_mark.h"
#include "script/group_motions.h"
#include "script/menu_context.h"
#include "script/opcode_groups.h"
#include "script/script_lists.h"
#include "system_data/settings.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hit_regions.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

uint32_t g_AutoClickTime;
int32_t g_SaveInfoValues[kSaveInfoValueCount];
char g_SaveTitle[kSaveTitleSize];

void ResetFlowCommands() {
  g_AutoClickTime = 0;
  for (int32_t& value : g_SaveInfoValues) value = 0;
  std::memset(g_SaveTitle, 0, sizeof g_SaveTitle);
}

namespace {

// Ends the script: the frame step then quits the program.
bool Op_End(ScriptInstruction& in) {
  AddOrClearPairList(0, 0);
  *in.waitState = kWaitEnd;
  return true;
}

// Stops the script until an input handler or a load moves it on.
bool Op_Halt(ScriptInstruction& in) {
  *in.waitState = kWaitHalt;
  return true;
}

// Calls a subroutine; with a full stack the script goes on in place. A call
// to an offset that is no instruction fails before anything is pushed.
bool CallTo(ScriptInstruction& in, int64_t target) {
  if (!IsValidJumpTarget(target)) return in.JumpTo(target);
  if (!PushCallFrame(static_cast<int32_t>(in.next), 0, 0, g_ContextLevel)) return true;
  return in.JumpTo(target);
}

bool Op_Call(ScriptInstruction& in) { return CallTo(in, in.args.Raw()); }

// Continues where a popped frame returns, with its wait state, level and
// group; a frame that names no position or level stops the script.
bool ResumeAtFrame(ScriptInstruction& in, int32_t offset, int32_t wait, int32_t level, int32_t group,
                   bool clearHoversOnLevelChange) {
  if (!in.ReturnTo(offset)) return false;
  if (level < 0 || level >= kContextLevels) return false;
  *in.waitState = wait;
  if (clearHoversOnLevelChange && level != g_ContextLevel) ClearAllHovers();
  g_ContextLevel = level;
  g_SelectedButtonGroup = group;
  return true;
}

// Returns to the newest frame and restores the wait state, level and group it
// holds, so a handler that interrupted a wait resumes that wait. Popping the
// menu context's marker frame leaves wait state 108 for the frame step.
bool Op_Return(ScriptInstruction& in) {
  if (g_CallStack.count == 0) return true;
  int32_t wait = 0, level = 0, group = 0;
  int32_t offset = PopCallFrame(&wait, &level, &group);
  if (IsMenuMarkerFrame(offset, wait)) {
    *in.waitState = wait;
    return true;
  }
  return ResumeAtFrame(in, offset, wait, level, group, true);
}

// Waits ms of frame time (0 or -1: until skip, auto or input ends it).
bool Op_TimedWait(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  *in.waitState = kWaitTimed;
  g_WaitStartTime[g_ContextLevel] = static_cast<int32_t>(GetFrameTime());
  g_WaitDurationMs[g_ContextLevel] = ms;
  return true;
}

// Waits for a click, at most ms (0 or -1: no limit), showing the click mark.
bool Op_ClickWait(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  *in.waitState = kWaitClick;
  g_WaitStartTime[g_ContextLevel] = static_cast<int32_t>(GetFrameTime());
  g_WaitDurationMs[g_ContextLevel] = ms;
  if (g_ClickMarkFile != -1) ShowClickMark(1);
  return true;
}

// Remembers the real time for the waits and queries since the mark.
bool Op_Mark(ScriptInstruction&) {
  g_MarkTime[g_ContextLevel] = static_cast<int32_t>(GetRealElapsedTime());
  return true;
}

// Waits until ms of real time have passed since the mark.
bool Op_WaitSinceMark(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  *in.waitState = kWaitSinceMark;
  g_WaitDurationMs[g_ContextLevel] = ms;
  return true;
}

// Pops the frames of the current level; the script goes on where the last
// one returns, at the level of the frame that belongs to another level.
bool Op_ReturnFromLevel(ScriptInstruction& in) {
  if (g_CallStack.count == 0) return true;
  const int32_t current = g_ContextLevel;
  int32_t offset = 0, wait = 0, level = current, group = 0;
  while (g_CallStack.count > 0) {
    offset = PopCallFrame(&wait, &level, &group);
    *in.waitState = wait;
    g_SelectedButtonGroup = group;
    if (level != current) break;
  }
  if (IsMenuMarkerFrame(offset, wait)) return true;
  if (!in.ReturnTo(offset)) return false;
  if (level != current) {
    if (level < 0 || level >= kContextLevels) return false;
    ClearAllHovers();
    g_ContextLevel = level;
  }
  return true;
}

// Calls into the next context level; a full stack, the top level or a bad
// target stops the script.
bool Op_LevelCall(ScriptInstruction& in) {
  int32_t target;
  if (!in.args.Int(target)) return false;
  if (g_ContextLevel + 1 >= kContextLevels) {
    return FailInstruction("a call into the next context level at the highest one");
  }
  if (!IsValidJumpTarget(target)) return false;
  if (!PushCallFrame(static_cast<int32_t>(in.next), *in.waitState, g_SelectedButtonGroup, g_ContextLevel)) {
    return FailInstruction("a call into the next context level with the call stack full");
  }
  in.JumpTo(target);
  ClearAllHovers();
  g_ContextLevel += 1;
  *in.waitState = kWaitRun;
  return true;
}

// Jumps when the value is 0, that is after a comparison that was false.
bool Op_JumpIfZero(ScriptInstruction& in) {
  uint32_t condition, target;
  in.args.Raw(condition, target);
  int32_t value;
  if (!EvalOperand(condition, &value)) return false;
  return value != 0 || in.JumpTo(target);
}

bool Op_Nothing(ScriptInstruction&) { return true; }

bool Op_SetRegister(ScriptInstruction& in) { return in.args.Int(g_ScriptRegister); }

// Binds a script offset to an event slot of the current level; 0 unbinds. A
// slot outside the table is ignored.
bool Op_BindHandler(ScriptInstruction& in) {
  int32_t slot, target;
  if (!in.args.Int(slot) || !in.args.Int(target)) return false;
  SetEventHandler(g_ContextLevel, slot, target);
  return true;
}

// Continues n words after the following instruction (n counts from there).
bool Op_RelativeJump(ScriptInstruction& in) {
  int32_t n = in.args.RawInt();
  return in.JumpTo(static_cast<int64_t>(in.next) + 4 * static_cast<int64_t>(n));
}

// Mode 0 jumps, any other mode calls.
bool Op_JumpOrCall(ScriptInstruction& in) {
  in.args.Raw();
  int32_t mode, target;
  if (!in.args.Int(mode) || !in.args.Int(target)) return false;
  return mode == 0 ? in.JumpTo(target) : CallTo(in, target);
}

bool Op_CallForm(ScriptInstruction& in) {
  in.args.Raw();
  int32_t target;
  if (!in.args.Int(target)) return false;
  return CallTo(in, target);
}

// Writes one entry of the system bank; an index outside the bank stops the
// script like any bad bank index.
bool Op_SetSystemVariable(ScriptInstruction& in) {
  int32_t index, v;
  if (!in.args.Int(index) || !in.args.Int(v)) return false;
  if (index < 0 || index >= kVariableBankSize) return false;
  SetSystemVariable(index, v);
  return true;
}

// Sets the title of the next save; a text longer than the title is cut
// before the character that does not fit.
bool Op_SetSaveTitle(ScriptInstruction& in) {
  const int32_t offset = in.args.RawInt();
  std::memset(g_SaveTitle, 0, sizeof g_SaveTitle);
  if (const char* text = offset != 0 ? GetTextData(offset) : nullptr) {
    CopyTextBounded(g_SaveTitle, sizeof g_SaveTitle, text);
  }
  return true;
}

// Evaluates count operands into consecutive save-info entries from first.
bool SetSaveInfo(ScriptInstruction& in, int first, int count) {
  int32_t v[3];
  for (int i = 0; i < count; ++i) {
    if (!in.args.Int(v[i])) return false;
  }
  for (int i = 0; i < count; ++i) g_SaveInfoValues[first + i] = v[i];
  return true;
}

bool Op_SetSaveInfo012(ScriptInstruction& in) { return SetSaveInfo(in, 0, 3); }
bool Op_SetSaveInfo3(ScriptInstruction& in) { return SetSaveInfo(in, 3, 1); }
bool Op_SetSaveInfo456(ScriptInstruction& in) { return SetSaveInfo(in, 4, 3); }

// Copies save-info entry n into the register; n is the command number less 0x1C.
bool Op_GetSaveInfo(ScriptInstruction& in) {
  const uint32_t n = ((in.opcode >> 8) & 0xFF) - 0x1C;
  g_ScriptRegister = g_SaveInfoValues[n];
  return true;
}

// Pops up to n frames, restoring the wait state, level and group of each, and
// goes on where the last one returns. The menu context's marker frame ends the
// popping and hands wait state 108 to the frame step.
bool Op_PopFrames(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  if (n <= 0 || g_CallStack.count == 0) return true;
  int32_t offset = 0, wait = 0, level = g_ContextLevel, group = 0;
  for (int32_t i = 0; i < n && g_CallStack.count > 0; ++i) {
    offset = PopCallFrame(&wait, &level, &group);
    if (IsMenuMarkerFrame(offset, wait)) {
      *in.waitState = wait;
      return true;
    }
  }
  return ResumeAtFrame(in, offset, wait, level, group, false);
}

// Above level 0: removes the button groups of this level and above and the
// layers of the level's priorities.
bool Op_ClearLevelObjects(ScriptInstruction&) {
  if (g_ContextLevel <= 0) return true;
  for (CButton*& group : g_ButtonGroups) {
    if (group != nullptr && group->level >= g_ContextLevel) {
      delete group;
      group = nullptr;
    }
  }
  DeleteObjectsFromPriority(g_ContextLevel * kLevelPriorityStep);
  return true;
}

// Puts the machine back at level 0 with empty stacks and no choice, button
// group 0 or transient group motion.
bool Op_ResetStacks(ScriptInstruction& in) {
  AddOrClearPairList(0, 0);
  ClearCallStack();
  g_ContextLevel = 0;
  *in.waitState = kWaitRun;
  g_InMenuContext = 0;
  if (g_KindGroupMotion != nullptr) {
    DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = nullptr;
  }
  DeleteButtonGroup(0);
  DeleteChoiceMenu();
  return true;
}

// A number in [0, n); 0 for n <= 0.
bool Op_Random(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  g_ScriptRegister = RandomInt(n);
  return true;
}

// Once the frame time reaches the auto-click time, posts a click at no
// position, which the input handlers take as a plain click.
bool Op_AutoClick(ScriptInstruction&) {
  if (GetFrameTime() >= g_AutoClickTime) platform::PostWindowMessage(g_hWnd, WM_LBUTTONUP, 0, -1);
  return true;
}

bool Op_SetAutoClickTime(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  g_AutoClickTime = GetFrameTime() + static_cast<uint32_t>(ms);
  return true;
}

// Starts a program of the game folder now, or asks for it at exit (with the
// flag it is handed). A file number that names no file does nothing.
bool Op_LaunchProgram(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  int32_t flag, now;
  if (!in.args.Int(flag) || !in.args.Int(now)) return false;
  const char* name = GetFileNameEntry(file);
  if (name == nullptr) return true;
  if (now != 0) {
    SetLaunchOnExit(name, 0);
    RunLaunchOnExit();
    ClearLaunchOnExit();
  } else {
    SetLaunchOnExit(name, flag != 0 ? 1 : 0);
  }
  return true;
}

bool Op_ClearLaunch(ScriptInstruction&) {
  ClearLaunchOnExit();
  return true;
}

// External windows cannot be seen over a full-screen game.
void LeaveFullscreen() {
  if (IsFullScreenSetting()) platform::PostWindowMessage(g_hWnd, WM_KESTO_TOGGLE_FULLSCREEN, 0, 0);
}

// Shows a folder of the game in the file manager: the text names a folder
// inside the game folder and the file entry a name inside that. Neither may
// lead out of the game folder.
bool Op_OpenFolder(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  const int32_t text = in.args.RawInt();
  const char* name = file != 0 ? GetFileNameEntry(file) : nullptr;
  const char* folder = text != 0 ? GetTextData(text) : nullptr;
  std::string sub = folder != nullptr ? folder : "";
  if (name != nullptr) sub += name;
  LeaveFullscreen();
  OpenFolderInExplorer(sub.c_str(), nullptr);
  return true;
}

bool Op_OpenVolumeMixer(ScriptInstruction&) {
  LeaveFullscreen();
  OpenVolumeMixer();
  return true;
}

bool Op_SaveTitleLength(ScriptInstruction&) {
  g_ScriptRegister = static_cast<int32_t>(strnlen(g_SaveTitle, sizeof g_SaveTitle));
  return true;
}

// Real time since the mark of level + k; 0 for a level that does not exist.
bool Op_ElapsedSinceMark(ScriptInstruction& in) {
  int32_t k;
  if (!in.args.Int(k)) return false;
  const int64_t level = static_cast<int64_t>(g_ContextLevel) + k;
  if (level < 0 || level >= kContextLevels) {
    g_ScriptRegister = 0;
    return true;
  }
  g_ScriptRegister = static_cast<int32_t>(GetRealElapsedTime() - static_cast<uint32_t>(g_MarkTime[level]));
  return true;
}

bool Op_DropAllFocus(ScriptInstruction&) {
  DropAllFocus();
  return true;
}

// Compares the save title with a text: -1, 0 or 1. Letters order without
// regard to case first, and a lower-case letter before its capital when that
// is the only difference, as the system comparison the scripts were written
// against does. Other kinds, and a text offset that names no text, leave the
// register.
bool Op_CompareSaveTitle(ScriptInstruction& in) {
  int32_t kind, offset;
  if (!in.args.Int(kind) || !in.args.Int(offset)) return false;
  if (kind != kCompareSaveTitleKind) return true;
  const char* text = GetTextData(offset);
  if (text == nullptr) return true;
  // A title restored from a save may fill all its bytes without an end.
  char title[kSaveTitleSize + 1];
  std::memcpy(title, g_SaveTitle, kSaveTitleSize);
  title[kSaveTitleSize] = 0;
  int c = CompareNoCase(title, text);
  if (c == 0) c = -std::strcmp(title, text);
  g_ScriptRegister = c < 0 ? -1 : (c > 0 ? 1 : 0);
  return true;
}

const OpcodeDef kFlowOps[] = {
    {0x01000001, "End", "", &Op_End},
    {0x01000101, "Halt", "", &Op_Halt},
    {0x01000202, "Jump", "target:label", &JumpCommand},
    {0x01000302, "Call", "target:label", &Op_Call},
    {0x01000401, "Return", "", &Op_Return},
    {0x01000502, "TimedWait", "ms", &Op_TimedWait},
    {0x01000602, "ClickWait", "ms", &Op_ClickWait},
    {0x01000703, "JumpIfZero", "value target:label", &Op_JumpIfZero},
    {0x01000801, "Mark", "", &Op_Mark},
    {0x01000901, "Nop", "", &Op_Nothing},
    {0x01000A02, "WaitSinceMark", "ms", &Op_WaitSinceMark},
    {0x01000B02, "SetRegister", "v:addr", &Op_SetRegister},
    {0x01000C03, "SetSystemVariable", "index v", &Op_SetSystemVariable},
    {0x01000D02, "SetSaveTitle", "text:text?", &Op_SetSaveTitle},
    {0x01000E04, "SetSaveInfo012", "a b c", &Op_SetSaveInfo012},
    {0x01000F03, "BindHandler", "slot target:label?*", &Op_BindHandler},
    {0x01001001, "ReturnFromLevel", "", &Op_ReturnFromLevel},
    {0x01001102, "PopFrames", "n", &Op_PopFrames},
    {0x01001201, "ClearLevelObjects", "", &Op_ClearLevelObjects},
    {0x01001302, "LevelCall", "target:label*", &Op_LevelCall},
    {0x01001401, "ResetStacks", "", &Op_ResetStacks},
    {0x01001502, "SetSaveInfo3", "v", &Op_SetSaveInfo3},
    {0x01001604, "SetSaveInfo456", "a b c", &Op_SetSaveInfo456},
    {0x01001702, "Random", "n", &Op_Random},
    {0x01001801, "AutoClick", "", &Op_AutoClick},
    {0x01001902, "SetAutoClickTime", "ms", &Op_SetAutoClickTime},
    {0x01001A04, "LaunchProgram", "file:name flag now", &Op_LaunchProgram},
    {0x01001B01, "ClearLaunch", "", &Op_ClearLaunch},
    {0x01001C01, "GetSaveInfo0", "", &Op_GetSaveInfo},
    {0x01001D01, "GetSaveInfo1", "", &Op_GetSaveInfo},
    {0x01001E01, "GetSaveInfo2", "", &Op_GetSaveInfo},
    {0x01001F01, "GetSaveInfo3", "", &Op_GetSaveInfo},
    {0x01002001, "GetSaveInfo4", "", &Op_GetSaveInfo},
    {0x01002101, "GetSaveInfo5", "", &Op_GetSaveInfo},
    {0x01002201, "GetSaveInfo6", "", &Op_GetSaveInfo},
    {0x01002303, "OpenFolder", "file:name text:text?", &Op_OpenFolder},
    {0x01002401, "OpenVolumeMixer", "", &Op_OpenVolumeMixer},
    {0x01002501, "SaveTitleLength", "", &Op_SaveTitleLength},
    {0x01002602, "ElapsedSinceMark", "k", &Op_ElapsedSinceMark},
    {0x01002701, "DropAllFocus", "", &Op_DropAllFocus},
    {0x01002803, "CompareSaveTitle", "kind text:text*", &Op_CompareSaveTitle},
    {0x01008002, "RelativeJump", "n:rel", &Op_RelativeJump},
    // Recognised and does nothing; like every instruction it is left by its length.
    {0x01008103, "SkipTwoWords", "unused:raw unused-2:raw", &Op_Nothing},
    {0x01009004, "JumpOrCall", "ignored:raw mode target:label*", &Op_JumpOrCall},
    {0x01009103, "CallForm", "ignored:raw target:label*", &Op_CallForm},
};

}  // namespace

int RegisterFlowCommands() { return RegisterOpcodeGroup("flow", kFlowOps); }
