// Runs an assembled scenario without a window: a fresh script machine, the
// scenario installed from in-memory files, and frame steps on a manual clock
// that moves only when a frame is drawn or a test says so.
//
//   ScriptHarness h;
//   ScenarioAssembler a;
//   a.Set(Var(1, 0), Imm(5)).End();
//   ASSERT_TRUE(h.Install(a));
//   h.Run();
//   EXPECT_EQ(g_VarBank1[0], 5);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scenario_assembler.h"
#include "vm/scenario.h"

namespace testing_support {

class ScriptHarness {
 public:
  // Starts every folder from its play-state reset with no scenario or system
  // data loaded, and switches the platform clock to manual; the destructor
  // resets and frees them again.
  ScriptHarness();
  ~ScriptHarness();
  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  // Parses and installs the files and resets the script machine, which puts
  // the script at its first instruction at frame time 17.
  bool Install(const ScenarioAssembler& assembler);
  bool Install(const ScenarioFiles& files);

  // RunScript: 1 when the script ended, 0 when it stopped at a wait state.
  int Run();
  // Table-driven opcode tests: installs one instruction followed by the end
  // instruction and runs it. Returns kInstructionFailed when the instruction
  // stopped the script, otherwise the wait state it left (kWaitEnd when it
  // ran on to the end). Banks and tables keep what the test put there.
  int32_t RunOne(uint32_t opcode, const std::vector<Operand>& operands = {});
  // The same with the command named (see ScenarioAssembler::Cmd).
  int32_t RunOne(const std::string& command, const std::vector<Operand>& operands = {});
  static constexpr int32_t kInstructionFailed = -1;
  // One pass of the main loop: the queued input (skip key, pointer move,
  // navigation key), then the frame step at the current frame time
  // (a drawn frame advances the frame clock and the real clock by 17 ms),
  // then the script unless the step asked to quit. Returns the step's result.
  int Step();
  // Steps until a frame step ends the wait (the wait state is 0 before the
  // script runs on) or n steps have run; returns the number of steps taken.
  int StepUntilRunning(int n);
  // Steps n times; returns the last result.
  int StepFrames(int n);
  // Enters the script handler bound to an event directly; 0 when none is
  // bound, else the result of CallScriptHandler.
  int SendEvent(uint32_t message, uint32_t wParam = 0, int wheelFlag = 0);

  // Input as the window procedure hands it to the input handlers; each
  // returns the handler's result. Queued keys and moves take effect at the
  // next Step.
  int Click(int x = 0, int y = 0);
  int RightClick();
  int Enter();
  int Wheel(int delta);
  void Key(uint32_t vk);
  void MoveTo(int x, int y);
  // The wait state right after the last frame step, before the script ran on.
  int32_t LastServicedState() const { return stateAfterService_; }
  // True once RunScript has reported the end.
  bool Ended() const { return ended_; }

  // Sizes for the system data taken from the installed files.
  const SystemDataCounts& Counts() const { return counts_; }

  uint32_t Now() const;
  // Moves the real clock without drawing a frame.
  void AdvanceRealTime(uint32_t ms);

 private:
  bool ended_ = false;
  int32_t stateAfterService_ = 0;
  SystemDataCounts counts_;
  // Offset of the label in the installed scenario.
  uint32_t OffsetOf(const ScenarioAssembler& a, Label l) const { return a.OffsetOf(l); }
  // Installs the one-instruction scenario of RunOne and runs it.
  int32_t RunInstalled(const ScenarioAssembler& a);
};

}  // namespace testing_support
