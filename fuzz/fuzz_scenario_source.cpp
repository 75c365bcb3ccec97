// kesto-build's scenario source reader: any text either is refused with at
// least one error naming a line, or assembles; an assembled scenario prints
// back as source that assembles into the same three files.
#include <cstdint>
#include <string>

#include "gamedata/scenario_disassembler.h"
#include "gamedata/scenario_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;  // longer sources only repeat lines
  const std::string text(reinterpret_cast<const char*>(data), size);
  gamedata::ScenarioFiles built;
  gamedata::SourceErrors errors;
  if (!gamedata::AssembleScenarioSource("fuzz.txt", text, &built, &errors)) {
    if (errors.empty()) __builtin_trap();  // refused without saying why
    return 0;
  }
  if (!errors.empty()) __builtin_trap();
  std::string source, error;
  if (!gamedata::DisassembleScenario(built, &source, &error)) __builtin_trap();
  gamedata::ScenarioFiles again;
  errors.clear();
  if (!gamedata::AssembleScenarioSource("again.txt", source, &again, &errors)) __builtin_trap();
  if (again.scenario != built.scenario || again.filenames != built.filenames || again.textdata != built.textdata) {
    __builtin_trap();
  }
  return 0;
}
