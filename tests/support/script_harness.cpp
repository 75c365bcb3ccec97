/*
 * Drives the engine's global script state from a test, in place of the window's main loop. Install
 * or RunOne puts a scenario in, and Run or Step lets the script go on until it waits or ends.
 * Click, RightClick, Enter and Wheel call the input handlers at once, while Key and MoveTo only
 * queue input for the next Step. The state is global, so two harnesses alive together would share
 * it, and the destructor of one would reset it under the other.
 */
#include "support/script_harness.h"

#include "app/app_state.h"
#include "app/engine_hooks.h"
#include "base/frame_clock.h"
#include "core/byte_io.h"
#include "core/capacities.h"
#include "platform/clock.h"
#include "script/commands_text_windows.h"
#include "script/input_handlers.h"
#include "script/opcode_groups.h"
#include "script/wait_states.h"
#include "system_data/system_data_state.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"

namespace testing_support {

// Every folder starts from its own reset, in the engine's order, with no
// scenario or system data loaded, and the hooks the engine's start fills.
ScriptHarness::ScriptHarness() {
  platform::UseManualClock(true, 0);
  FreeScenario();
  ReleaseSystemData();
  ResetEngineState();
  RegisterEngineHooks();
  // The name dialog is modal: a script under test gets "cancelled" at once.
  g_NameDialogHook = nullptr;
  InitOpcodeRegistry();
}

ScriptHarness::~ScriptHarness() {
  ResetEngineState();
  FreeCallStack();
  FreeEventHandlerTables();
  FreeScenario();
  ReleaseSystemData();
  platform::UseManualClock(false);
}

bool ScriptHarness::Install(const ScenarioAssembler& assembler) { return Install(assembler.Build()); }

bool ScriptHarness::Install(const ScenarioFiles& files) {
  ByteReader s(files.scenario), f(files.filenames), t(files.textdata);
  // Files that do not install return early, before the script machine and ended_ are reset.
  if (!InstallScenarioFiles(s, f, t, &counts_)) return false;
  ResetScriptMachine();
  ended_ = false;
  return true;
}

int ScriptHarness::Run() {
  int r = RunScript();
  if (r == 1) ended_ = true;
  return r;
}

int32_t ScriptHarness::RunOne(uint32_t opcode, const std::vector<Operand>& operands) {
  ScenarioAssembler a;
  a.Op(opcode, operands).End();
  return RunInstalled(a);
}

int32_t ScriptHarness::RunOne(const std::string& command, const std::vector<Operand>& operands) {
  ScenarioAssembler a;
  a.Cmd(command, operands).End();
  return RunInstalled(a);
}

// Sets only the instruction pointer and the wait state, where Install resets the whole script
// machine, so a test can fill banks and tables before RunOne.
int32_t ScriptHarness::RunInstalled(const ScenarioAssembler& a) {
  ScenarioFiles files = a.Build();
  ByteReader s(files.scenario), f(files.filenames), t(files.textdata);
  if (!InstallScenarioFiles(s, f, t, &counts_)) return kInstructionFailed;
  g_ScriptIP = kScenarioCodeStart;
  g_WaitState = kWaitRun;
  ended_ = false;
  if (Run() == 1) return kInstructionFailed;
  return g_WaitState;
}

int ScriptHarness::Step() {
  PollSkipKey();
  ProcessQueuedMouseMove();
  ProcessQueuedKey();
  int r = ServiceWaitState(GetFrameTime(), 0);
  // Saved before Run below, since the script may enter a new wait in the same Step and hide that
  // the old one ended.
  stateAfterService_ = g_WaitState;
  if (r == 1) {
    AdvanceFrameClock();
    platform::AdvanceManualTime(kFrameMs);
  }
  // A script that has ended is not run again, though later Steps still service input and the wait
  // state.
  if (r != -1 && !ended_) Run();
  return r;
}

// A result of n can mean that the wait ended on the last step or that it never did;
// LastServicedState tells which.
int ScriptHarness::StepUntilRunning(int n) {
  for (int i = 1; i <= n; ++i) {
    Step();
    if (stateAfterService_ == kWaitRun) return i;
  }
  return n;
}

int ScriptHarness::StepFrames(int n) {
  int r = 0;
  for (int i = 0; i < n; ++i) r = Step();
  return r;
}

int ScriptHarness::SendEvent(uint32_t message, uint32_t wParam, int wheelFlag) {
  int32_t offset = GetEventHandler(message, wParam, 0, wheelFlag);
  return offset == 0 ? 0 : CallScriptHandler(offset);
}

int ScriptHarness::Click(int x, int y) {
  const LPARAM at = MakeLParam(x, y);
  int down = OnLeftButtonDown(at);
  int up = OnLeftButtonUp(0, at);
  // Both handlers have run by now; the release's result shows only when the press gave 0.
  return down != 0 ? down : up;
}

int ScriptHarness::RightClick() {
  int down = OnRightButtonDown();
  int up = OnRightButtonUp();
  return down != 0 ? down : up;
}

int ScriptHarness::Enter() { return OnEnterKey(); }

// The delta sits in the high word. The 16-bit cast keeps a negative one from spreading its sign:
// -120 becomes 0xFF88, then 0xFF880000.
int ScriptHarness::Wheel(int delta) { return OnMouseWheel(static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16, 0); }

void ScriptHarness::Key(uint32_t vk) { QueueKey(vk); }

void ScriptHarness::MoveTo(int x, int y) { QueueMouseMove(0, MakeLParam(x, y)); }

uint32_t ScriptHarness::Now() const { return GetFrameTime(); }

void ScriptHarness::AdvanceRealTime(uint32_t ms) { platform::AdvanceManualTime(ms); }

}  // namespace testing_support
