#include "script/script_hooks.h"

#include "graphics/frame_reuse.h"
#include "script/commands_history.h"
#include "script/commands_motion.h"
#include "script/commands_save.h"
#include "script/opcode_groups.h"
#include "script/play_modes.h"
#include "vm/interpreter.h"

void RegisterScriptHooks() {
  RegisterSaveCommandHooks();
  RegisterImageBufferHooks();
  RegisterButtonModeHooks();
  RegisterHistoryJumpHooks();
  // A weather or group motion the script started, skip and auto mode.
  AddMovesByItselfHook([] { return g_PendingFx != 0 || (g_PlayModeFlags & (kPlayModeSkipMask | kPlayModeAuto)) != 0; });
}
