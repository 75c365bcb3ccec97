// Prints compiled scenario files back in the scenario source form, so that
// assembling the text gives the same bytes again.
#pragma once

#include <string>

#include "gamedata/scenario_assembler.h"

namespace gamedata {

// False, with the reason, for files in a layout the tool does not write
// (header bytes it leaves zero, a name field with bytes after its end, text
// data that does not start with the empty text).
bool DisassembleScenario(const ScenarioFiles& files, std::string* out, std::string* error);

}  // namespace gamedata
