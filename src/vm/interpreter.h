// The interpreter: the script position, the wait state that the frame step
// services, the per-level wait timers, and the instruction loop.
#pragma once

#include <cstdint>

#include "core/capacities.h"

// Wait-state codes (g_WaitState and the call frames hold them as int32_t).
enum WaitCode : int32_t {
  kWaitRun = 0,
  kWaitClick = 1,
  kWaitTimed = 2,
  kWaitReveal = 3,
  kWaitRevealThenClick = 4,
  kWaitMotion = 5,
  kWaitEnd = 6,
  kWaitHalt = 7,
  kWaitRedrawOnce = 8,
  kWaitSkipFrame = 9,
  kWaitTransition = 10,
  kWaitChoice = 11,
  kWaitSinceMark = 12,
  kWaitMovie = 13,
  kWaitButtonGroup = 15,
  kWaitDecideAnimation = 17,
  kWaitWindowFade = 18,
  kWaitScreenEffect = 19,
  kWaitFrameBars = 20,
  kWaitGroupMotionUnlink = 21,
  kWaitWindowSettle = 22,
  kWaitHistoryBack = 101,
  kWaitHistoryForward = 102,
  kWaitMenuMarker = 108,
};

// Bits of g_PendingFx: the effects that run beside the script.
enum PendingFx : uint32_t {
  kPendingPersistentMotion = 0x1,  // a persistent group motion runs
  kPendingSnow = 0x2,
  kPendingRain = 0x4,
  kPendingPetals = 0x8,
  kPendingBackgroundMotion = 0x10,  // the persistent group motion is of kind 0x8004
};

// Offset of the next instruction in the code space; 0 once the script ended.
extern uint32_t g_ScriptIP;
extern int32_t g_WaitState;
extern uint32_t g_PendingFx;
extern int32_t g_ContextLevel;
extern int32_t g_WaitDurationMs[kContextLevels];
extern int32_t g_WaitStartTime[kContextLevels];
extern int32_t g_MarkTime[kContextLevels];
extern int32_t g_SelectedButtonGroup;
extern int32_t g_AutoWaitMs;
extern int32_t g_EffectSkippable;
extern int32_t g_SkipMarkShown;
extern int32_t g_AutoMarkShown;

// Why the script stopped short of its end instruction, so that the player can
// be told where the scenario is damaged.
enum class ScriptStopKind {
  kNone,            // still running, or ended by its end instruction
  kFailed,          // an instruction failed (an invalid operand or target)
  kUnknownCommand,  // an opcode that is no command and has no length
  kEndOfCode,       // the code ran out: a zero word, or an instruction cut short
  kOutsideCode,     // the position is no instruction position
};
struct ScriptStop {
  ScriptStopKind kind = ScriptStopKind::kNone;
  uint32_t offset = 0;           // of the instruction where the script stopped
  uint32_t opcode = 0;           // its opcode word (0 when none could be read)
  const char* reason = nullptr;  // a failed instruction's own reason, or null
};
// Written when an instruction stops the script; RunScript clears it each time
// it starts running.
extern ScriptStop g_ScriptStop;
// For a handler that fails for a reason of its own (a static text, such as
// "every context level is in use"): notes it for the stop report and
// returns false, the failure.
bool FailInstruction(const char* reason);

// No script position, no wait, level 0, every timer at 0 and effects
// skippable, no stop recorded: the interpreter before a scenario runs.
void ResetInterpreterState();

// True for an offset the script may choose to continue at: inside the
// scenario image after the header, on a word boundary. The zero pad and the
// menu's idle program after the image are no target of the script.
bool IsValidJumpTarget(int64_t offset);

// Executes the instruction at ip; returns the offset to continue at, or 0 to
// stop the script (a failed instruction, a length of 0, or code that runs off
// the end), noting why in g_ScriptStop.
uint32_t ExecuteInstruction(uint32_t ip, int32_t* waitState, uint32_t* pendingFx);
// Runs instructions until one sets a wait state (0) or the script ends (1).
int RunScript();

// Debug builds name on stderr, once per opcode, each unknown opcode and each
// command without a handler that the script meets, and each instruction that
// stops it. On by default; a host that runs scripts by the thousand (the
// fuzzer) turns it off. Release builds never report.
void SetOpcodeReports(bool on);
// Forgets the opcodes already named, so that a new run names them again.
void ResetOpcodeReports();

// g_ContextLevel as an index of the per-level arrays.
inline int32_t LevelIndex() {
  return g_ContextLevel < 0 ? 0 : (g_ContextLevel >= kContextLevels ? kContextLevels - 1 : g_ContextLevel);
}
