#include "vm/vm_state.h"

#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/decoded_code.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

void ResetVmState() {
  ResetVariableBanks();
  InitCallStack();
  InitEventHandlerTables();
  ResetInterpreterState();
  ResetOpcodeReports();
  // A new game or a load starts from freshly decoded positions, as a run
  // after start-up does.
  InvalidateDecodedCode();
}
