// Commands of group 0x0100: end and halt, jumps, calls and returns, waits,
// handler bindings and the save-info values.
#include "script/commands_flow.h"

#include "app/frame_clock.h"
#include "save/settings.h"
#include "script/call_stack.h"
#include "script/context_levels.h"
#include "script/interpreter.h"
#include "script/opcode_groups.h"
#include "script/opcode_registry.h"
#include "script/presentation_state.h"
#include "ui/hit_regions.h"

uint32_t g_AutoClickTime;

namespace {

// Ends the script: the frame step then quits the program.
bool Op_End(ScriptInstruction& in) {
  *in.waitState = kWaitEnd;
  return true;
}

// Stops the script until an input handler or a load moves it on.
bool Op_Halt(ScriptInstruction& in) {
  *in.waitState = kWaitHalt;
  return true;
}

bool Op_Jump(ScriptInstruction& in) { return in.JumpTo(in.args.Raw()); }

// Calls a subroutine; with a full stack the script goes on in place. A call
// to an offset that is no instruction fails before anything is pushed.
bool CallTo(ScriptInstruction& in, int64_t target) {
  if (!IsValidJumpTarget(target)) return in.JumpTo(target);
  if (!PushCallFrame(static_cast<int32_t>(in.next), 0, 0, g_ContextLevel)) return true;
  return in.JumpTo(target);
}

bool Op_Call(ScriptInstruction& in) { return CallTo(in, in.args.Raw()); }

// Returns to the newest frame and restores the wait state, level and group it
// holds, so a handler that interrupted a wait resumes that wait. Popping the
// menu context's marker frame leaves wait state 108 for the frame step.
bool Op_Return(ScriptInstruction& in) {
  if (g_CallStack.count == 0) return true;
  int32_t wait = 0, level = 0, group = 0;
  int32_t offset = PopCallFrame(&wait, &level, &group);
  if (offset == kMenuMarkerOffset && wait == kMenuMarkerWaitState) {
    *in.waitState = wait;
    return true;
  }
  if (!in.JumpTo(offset)) return false;
  if (level < 0 || level >= kContextLevels) return false;
  *in.waitState = wait;
  if (level != g_ContextLevel) ClearAllHovers();
  g_ContextLevel = level;
  g_SelectedButtonGroup = group;
  return true;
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
  if (offset == kMenuMarkerOffset && wait == kMenuMarkerWaitState) return true;
  if (!in.JumpTo(offset)) return false;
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
  if (g_ContextLevel + 1 >= kContextLevels || !IsValidJumpTarget(target)) return false;
  if (!PushCallFrame(static_cast<int32_t>(in.next), *in.waitState, g_SelectedButtonGroup, g_ContextLevel)) {
    return false;
  }
  in.JumpTo(target);
  ClearAllHovers();
  g_ContextLevel += 1;
  *in.waitState = kWaitRun;
  return true;
}

// Jumps when the value is 0, that is after a comparison that was false.
bool Op_JumpIfZero(ScriptInstruction& in) {
  int32_t value;
  if (!in.args.Int(value)) return false;
  uint32_t target = in.args.Raw();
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

const OpcodeDef kFlowOps[] = {
    {0x01000001, "End", 0, &Op_End},
    {0x01000101, "Halt", 0, &Op_Halt},
    {0x01000202, "Jump", 1, &Op_Jump},
    {0x01000302, "Call", 1, &Op_Call},
    {0x01000401, "Return", 0, &Op_Return},
    {0x01000502, "TimedWait", 1, &Op_TimedWait},
    {0x01000602, "ClickWait", 1, &Op_ClickWait},
    {0x01000703, "JumpIfZero", 2, &Op_JumpIfZero},
    {0x01000801, "Mark", 0, &Op_Mark},
    {0x01000901, "Nop", 0, &Op_Nothing},
    {0x01000A02, "WaitSinceMark", 1, &Op_WaitSinceMark},
    {0x01000B02, "SetRegister", 1, &Op_SetRegister},
    {0x01000C03, "SetSystemVariable", 2, nullptr},
    {0x01000D02, "SetSaveTitle", 1, nullptr},
    {0x01000E04, "SetSaveInfo012", 3, nullptr},
    {0x01000F03, "BindHandler", 2, &Op_BindHandler},
    {0x01001001, "ReturnFromLevel", 0, &Op_ReturnFromLevel},
    {0x01001102, "PopFrames", 1, nullptr},
    {0x01001201, "ClearLevelObjects", 0, nullptr},
    {0x01001302, "LevelCall", 1, &Op_LevelCall},
    {0x01001401, "ResetStacks", 0, nullptr},
    {0x01001502, "SetSaveInfo3", 1, nullptr},
    {0x01001604, "SetSaveInfo456", 3, nullptr},
    {0x01001702, "Random", 1, nullptr},
    {0x01001801, "AutoClick", 0, nullptr},
    {0x01001902, "SetAutoClickTime", 1, nullptr},
    {0x01001A04, "LaunchProgram", 3, nullptr},
    {0x01001B01, "ClearLaunch", 0, nullptr},
    {0x01001C01, "GetSaveInfo0", 0, nullptr},
    {0x01001D01, "GetSaveInfo1", 0, nullptr},
    {0x01001E01, "GetSaveInfo2", 0, nullptr},
    {0x01001F01, "GetSaveInfo3", 0, nullptr},
    {0x01002001, "GetSaveInfo4", 0, nullptr},
    {0x01002101, "GetSaveInfo5", 0, nullptr},
    {0x01002201, "GetSaveInfo6", 0, nullptr},
    {0x01002303, "OpenFolder", 2, nullptr},
    {0x01002401, "OpenVolumeMixer", 0, nullptr},
    {0x01002501, "SaveTitleLength", 0, nullptr},
    {0x01002602, "ElapsedSinceMark", 1, nullptr},
    {0x01002701, "DropAllFocus", 0, nullptr},
    {0x01002803, "CompareSaveTitle", 2, nullptr},
    {0x01008002, "RelativeJump", 1, &Op_RelativeJump},
    // Recognised and does nothing; like every instruction it is left by its length.
    {0x01008103, "SkipTwoWords", 2, &Op_Nothing},
    {0x01009004, "JumpOrCall", 3, &Op_JumpOrCall},
    {0x01009103, "CallForm", 2, &Op_CallForm},
};

}  // namespace

int RegisterFlowCommands() { return RegisterOpcodeGroup("flow", kFlowOps); }
