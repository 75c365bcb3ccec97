// The script commands' play state as a whole: what the command groups keep,
// the queued input, skip and auto modes with the group motions, the menu
// context and the script lists. The opcode tables are registered by the
// start and stay; the script position is set by ResetScriptMachine.
#pragma once

void ResetScriptState();
