#include "support/script_harness.h"

#include <algorithm>
#include <cstring>

#include "base/frame_clock.h"
#include "core/byte_io.h"
#include "core/capacities.h"
#include "platform/clock.h"
#include "system_data/settings.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "script/input_handlers.h"
#include "script/opcode_groups.h"
#include "vm/interpreter.h"
#include "script/wait_states.h"
#include "script/presentation_state.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace testing_support {

namespace {

void ResetScriptTables() {
  std::fill(std::begin(g_VarBank1), std::end(g_VarBank1), 0);
  std::fill(std::begin(g_VarBank2), std::end(g_VarBank2), 0);
  std::fill(std::begin(g_VarBank3), std::end(g_VarBank3), 0);
  g_ScriptRegister = 0;
  InitCallStack();
  InitEventHandlerTables();
  g_ScriptIP = 0;
  g_WaitState = kWaitRun;
  g_PendingFx = 0;
  g_ContextLevel = 0;
  for (int i = 0; i < kContextLevels; ++i) g_WaitDurationMs[i] = g_WaitStartTime[i] = g_MarkTime[i] = 0;
  g_SelectedButtonGroup = 0;
  g_AutoWaitMs = 0;
  g_EffectSkippable = 1;
  g_SkipMarkShown = g_AutoMarkShown = 0;
  g_InMenuContext = 0;
  g_MenuContextLevel = 0;
  g_MenuButtons = nullptr;
  g_BacklogScrollBar = nullptr;
  g_PlayModeFlags = 0;
  g_PlayOptions = 0;
  g_ClickMarkFile = -1;
}

}  // namespace

ScriptHarness::ScriptHarness() {
  platform::UseManualClock(true, 0);
  FreeScenario();
  ResetScriptTables();
  InitOpcodeRegistry();
}

ScriptHarness::~ScriptHarness() {
  FreeCallStack();
  FreeEventHandlerTables();
  FreeScenario();
  platform::UseManualClock(false);
}

bool ScriptHarness::Install(const ScenarioAssembler& assembler) { return Install(assembler.Build()); }

bool ScriptHarness::Install(const ScenarioFiles& files) {
  ByteReader s(files.scenario), f(files.filenames), t(files.textdata);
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
  stateAfterService_ = g_WaitState;
  if (r == 1) {
    AdvanceFrameClock();
    platform::AdvanceManualTime(kFrameMs);
  }
  if (r != -1 && !ended_) Run();
  return r;
}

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
  return down != 0 ? down : up;
}

int ScriptHarness::RightClick() {
  int down = OnRightButtonDown();
  int up = OnRightButtonUp();
  return down != 0 ? down : up;
}

int ScriptHarness::Enter() { return OnEnterKey(); }

int ScriptHarness::Wheel(int delta) {
  return OnMouseWheel(static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16, 0);
}

void ScriptHarness::Key(uint32_t vk) { QueueKey(vk); }

void ScriptHarness::MoveTo(int x, int y) { QueueMouseMove(0, MakeLParam(x, y)); }

uint32_t ScriptHarness::Now() const { return GetFrameTime(); }

void ScriptHarness::AdvanceRealTime(uint32_t ms) { platform::AdvanceManualTime(ms); }

}  // namespace testing_support
