#include "vm/vm_state.h"

#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

void ResetVmState() {
  ResetVariableBanks();
  InitCallStack();
  InitEventHandlerTables();
  ResetInterpreterState();
  ResetOpcodeReports();
}
