#include "app/engine_hooks.h"

#include "effects/effects_hooks.h"
#include "graphics/graphics_hooks.h"
#include "movie/movie_playback.h"
#include "save/save_image.h"
#include "script/commands_text_windows.h"
#include "script/script_hooks.h"
#include "text/name_dialog.h"
#include "text/text_hooks.h"
#include "ui/ui_hooks.h"

void RegisterEngineHooks() {
  RegisterGraphicsHooks();  // g_ObjectOwnedHooks, g_ObjectRefHandlers
  RegisterMovieHooks();     // g_RenderHooks, g_ObjectOwnedHooks, g_SetMoviesMutedHook
  RegisterTextHooks();      // g_RenderHooks, g_MotionHooks
  RegisterUiHooks();        // g_RenderHooks, g_AnimHooks, g_ObjectRefHandlers, g_BacklogHooks, g_BacklogButtonHooks
  RegisterEffectsHooks();   // g_RenderHooks, g_ObjectOwnedHooks, g_MotionHooks
  RegisterSaveHooks();      // g_BacklogHooks
  RegisterScriptHooks();    // g_SaveImageHooks, g_ImageBufferHooks, g_ButtonModeHooks, g_HistoryJumpHooks
  // The name command of the script opens the text folder's dialog.
  g_NameDialogHook = &OpenNameDialog;
}
