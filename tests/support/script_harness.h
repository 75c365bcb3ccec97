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

#include "support/scenario_assembler.h"

namespace testing_support {

class ScriptHarness {
 public:
  // Clears the banks, the register, the stacks, the handler tables and the
  // interpreter state, and switches the platform clock to manual.
  ScriptHarness();
  ~ScriptHarness();
  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  // Parses and installs the files and puts the script at its first instruction.
  bool Install(const ScenarioAssembler& assembler);
  bool Install(const ScenarioFiles& files);

  // RunScript: 1 when the script ended, 0 when it stopped at a wait state.
  int Run();
  // Offset of the label in the installed scenario.
  uint32_t OffsetOf(const ScenarioAssembler& a, Label l) const { return a.OffsetOf(l); }
};

}  // namespace testing_support
