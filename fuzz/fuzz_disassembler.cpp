// kesto-build --disassemble on compiled files: the input holds the three
// files (two 16-bit lengths, then scenario.dat, filename.dat and the rest as
// textdata.bin). Files in a layout the tool writes print as source that
// assembles into the same bytes; any other file is refused with a reason.
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/scenario_disassembler.h"
#include "gamedata/scenario_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 16384) return 0;
  const size_t scenarioSize = data[0] | (data[1] << 8);
  const size_t namesSize = data[2] | (data[3] << 8);
  if (4 + scenarioSize + namesSize > size) return 0;
  const uint8_t* p = data + 4;
  gamedata::ScenarioFiles files;
  files.scenario.assign(p, p + scenarioSize);
  files.filenames.assign(p + scenarioSize, p + scenarioSize + namesSize);
  files.textdata.assign(p + scenarioSize + namesSize, data + size);
  std::string source, error;
  if (!gamedata::DisassembleScenario(files, &source, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  gamedata::ScenarioFiles again;
  gamedata::SourceErrors errors;
  if (!gamedata::AssembleScenarioSource("again.txt", source, &again, &errors)) __builtin_trap();
  if (again.scenario != files.scenario || again.filenames != files.filenames || again.textdata != files.textdata) {
    __builtin_trap();
  }
  return 0;
}
