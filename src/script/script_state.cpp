/*
 * Puts the script's play state back by running one reset after another, from the command groups to
 * the script lists. Clearing the auto-release table forgets its entries without deleting their
 * layers.
 */
#include "script/script_state.h"

#include "script/commands_flow.h"
#include "script/commands_layers.h"
#include "script/commands_message_window.h"
#include "script/commands_save.h"
#include "script/commands_sound.h"
#include "script/commands_text_windows.h"
#include "script/input_handlers.h"
#include "script/menu_context.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"

void ResetScriptState() {
  ResetFlowCommands();
  ResetLayerCommands();
  ResetMessageWindowCommands();
  ResetSaveCommands();
  ResetSoundCommands();
  ResetTextWindowCommands();
  ClearQueuedInput();
  ResetPresentationState();
  ResetMenuContext();
  ResetScriptLists();
  ClearAutoReleaseTable();
}
