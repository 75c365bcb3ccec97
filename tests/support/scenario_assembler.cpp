#include "support/scenario_assembler.h"

#include <gtest/gtest.h>

#include "gamedata/scenario_disassembler.h"
#include "gamedata/scenario_source.h"
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace testing_support {

namespace {

void FailTest(const std::string& what) { ADD_FAILURE() << "scenario assembler: " << what; }

// Every scenario a test builds reads back through the tool's disassembly as
// the same bytes. Only while every command group is registered: the tool's
// names are taken from the registry once, the first time they are needed.
void ReadBack(const gamedata::ScenarioFiles& files) {
  static bool inside = false;
  if (inside || RegisteredOpcodeCount() != static_cast<size_t>(kFullOpcodeCount)) return;
  inside = true;
  std::string text, error;
  // A layout the tool does not write (bytes after the last word) has no source.
  if (gamedata::DisassembleScenario(files, &text, &error)) {
    gamedata::ScenarioFiles again;
    gamedata::SourceErrors errors;
    if (!gamedata::AssembleScenarioSource("disassembly", text, &again, &errors)) {
      ADD_FAILURE() << "a built scenario's disassembly does not assemble: "
                    << (errors.empty() ? "" : gamedata::FormatSourceError(errors[0])) << "\n"
                    << text;
    } else if (again.scenario != files.scenario || again.filenames != files.filenames ||
               again.textdata != files.textdata) {
      ADD_FAILURE() << "a built scenario's disassembly builds other bytes:\n" << text;
    }
  }
  inside = false;
}

}  // namespace

bool ReportAssemblerMisuseAsFailures() {
  gamedata::SetAssemblerMisuseHandler(&FailTest);
  gamedata::SetAssemblerBuildHandler(&ReadBack);
  return true;
}

}  // namespace testing_support
