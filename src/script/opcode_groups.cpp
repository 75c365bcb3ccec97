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
  ok &= RegisterSettingsCommands();
  ok &= RegisterMessageWindowCommands();
  ok &= RegisterSaveCommands();
  ok &= RegisterControlCommands();
  ok &= RegisterMenuCommands();
  ok &= RegisterMotionCommands();
  ok &= RegisterTextWindowCommands();
  ok &= RegisterHistoryCommands();
  ok &= RegisterSoundCommands();
  ok &= RegisterTransitionCommands();
  ok &= RegisterWeatherCommands();
  ok &= RegisterSprite3dCommands();
  return ok;
}
