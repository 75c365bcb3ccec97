// The scenario assembler of the game-data tool (tools/gamedata), seen from
// the tests: the same class and operand helpers under testing_support, with
// every misuse of the assembler failing the test that made it, and every
// scenario built read back through the tool's disassembly.
//
//   ScenarioAssembler a;
//   Label sub = a.NewLabel();
//   a.Set(Var(1, 0), Imm(5)).Call(sub).End();
//   a.Bind(sub).Add(Var(1, 0), Imm(1)).Return();
#pragma once

#include "gamedata/scenario_assembler.h"

namespace testing_support {

using gamedata::At;
using gamedata::AtImm;
using gamedata::BadSource;
using gamedata::Imm;
using gamedata::Label;
using gamedata::Operand;
using gamedata::Reg;
using gamedata::Rel;
using gamedata::ScenarioAssembler;
using gamedata::ScenarioFiles;
using gamedata::Var;

// Makes assembler misuse a test failure, and a built scenario whose
// disassembly does not build back into the same bytes; true once done.
bool ReportAssemblerMisuseAsFailures();
// Every test program that includes this header reports misuse from its start.
inline const bool kAssemblerMisuseFails = ReportAssemblerMisuseAsFailures();

}  // namespace testing_support
