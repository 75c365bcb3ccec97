// Every call a lower folder makes into a higher one goes through a hook table
// or a registration; this is the one list that fills them, run once as the
// engine starts (and by the tests that start engine pieces).
#pragma once

// Each folder's own registration, bottom up, then what only the program
// knows both sides of. The opcode tables are filled by the InitOpcodeRegistry
// start step, which can fail.
void RegisterEngineHooks();
