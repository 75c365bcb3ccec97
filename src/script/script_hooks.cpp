#include "script/script_hooks.h"

#include "script/commands_history.h"
#include "script/commands_motion.h"
#include "script/commands_save.h"
#include "script/opcode_groups.h"

void RegisterScriptHooks() {
  RegisterSaveCommandHooks();
  RegisterImageBufferHooks();
  RegisterButtonModeHooks();
  RegisterHistoryJumpHooks();
}
