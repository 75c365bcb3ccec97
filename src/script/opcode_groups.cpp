// The list of command groups. Each group's file holds its table and its
// Register function; a new group file adds its line here.
#include "script/opcode_groups.h"

#include "vm/opcode_registry.h"

int InitOpcodeRegistry() {
  ClearOpcodeRegistry();
  int ok = 1;
  ok &= RegisterClockCommands();
  ok &= RegisterFlowCommands();
  ok &= RegisterVariableCommands();
  ok &= RegisterScriptListCommands();
  ok &= RegisterLayerCommands();
  return ok;
}
