// The interpreter's play state as a whole: banks 1 and 3 and the register,
// the call stack and the bank snapshots, the event-handler tables, the script
// position, wait state and timers, the opcodes already reported and the
// decoded positions. The installed scenario stays until FreeScenario, and the
// opcode registry, filled once by the start, stays filled.
#pragma once

void ResetVmState();
