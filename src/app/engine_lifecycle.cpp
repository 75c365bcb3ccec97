#include "app/engine_lifecycle.h"

#include "app/app_state.h"
#include "app/engine_hooks.h"
#include "app/idle_frames.h"
#include "app/main_window.h"
#include "base/game_ini.h"
#include "core/capacities.h"
#include "effects/transition_plugins.h"
#include "effects/weather.h"
#include "graphics/frame_renderer.h"
#include "graphics/render_state.h"
#include "movie/movie_playback.h"
#include "save/save_image.h"
#include "script/menu_context.h"
#include "script/opcode_groups.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hit_regions.h"
#include "ui/hover_areas.h"
#include "ui/key_routing.h"
#include "ui/mouse_cursor.h"
#include "ui/popup_menu.h"
#include "ui/scroll_bar.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/scenario.h"

namespace {

// A full-screen setting the display cannot honour would otherwise be written
// back at shutdown and fail every later start: fall back to a window once.
int StartGraphics(platform::WindowHandle window) {
  const bool fullscreen = IsFullScreenSetting();
  uint32_t mode = kGraphicsModeDevice | (fullscreen ? kGraphicsModeFullscreen : 0);
  if (InitGraphics(window, g_GameIni.caption, mode)) return 1;
  if (!fullscreen) return 0;
  SetFullScreenSetting(false);
  platform::SetWindowFullscreen(window, false, kScreenWidth, kScreenHeight);
  // Full screen may have been placed over the desktop by hand: back where
  // the window was.
  platform::SetWindowPosition(window, WindowPosX(g_WindowPos), WindowPosY(g_WindowPos));
  return InitGraphics(window, g_GameIni.caption, kGraphicsModeDevice);
}

// Entry N of the module list goes to plug-in slot N, so every configured
// plug-in stays reachable by the slot numbers scripts use.
void LoadConfiguredPlugins() {
  for (int i = 0; i < kGameIniModules; ++i) {
    if (g_GameIni.modules[i][0] == '\0' || i >= kMaxPluginSlots) continue;
    LoadEffectPlugin(i, g_GameIni.modules[i]);
  }
}

// The controls the script left open.
void FreeControls() {
  DeleteChoiceMenu();
  FreeButtonGroups();
  FreeScrollBars();
}

}  // namespace

// COM has no counterpart here. Every folder's play state is reset once the
// tables it uses exist; the script machine is started by the caller.
EngineInitStep g_EngineInitSteps[kEngineInitSteps] = {
    {"RegisterEngineHooks",
     [](platform::WindowHandle) {
       RegisterEngineHooks();
       return 1;
     }},
    {"InitGraphics", &StartGraphics},
    {"InitTextSystem",
     [](platform::WindowHandle) {
       InitTextSystem();
       return 1;
     }},
    {"StartSoundThread",
     [](platform::WindowHandle window) {
       StartSoundThread(window);
       return 1;
     }},
    {"SetBgmVolume",
     [](platform::WindowHandle) {
       SetBgmVolume(g_BgmVolume);
       return 1;
     }},
    {"SetSeGroupVolume",
     [](platform::WindowHandle) {
       SetSeGroupVolume(g_SeVolume, 0);
       return 1;
     }},
    {"SetSeGroupVolume",
     [](platform::WindowHandle) {
       SetSeGroupVolume(g_SystemSeVolume, 1);
       return 1;
     }},
    {"LoadMovieTextureLibrary",
     [](platform::WindowHandle window) {
       LoadMovieTextureLibrary(window, 1);
       return 1;
     }},
    {"InitOpcodeRegistry", [](platform::WindowHandle) { return InitOpcodeRegistry(); }},
    {"InitCallStack",
     [](platform::WindowHandle) {
       if (InitCallStack()) return 1;
       FreeCallStack();
       return 0;
     }},
    {"ResetEngineState",
     [](platform::WindowHandle) {
       ResetEngineState();
       return 1;
     }},
    {"SetAutoAdvanceWait",
     [](platform::WindowHandle) {
       SetAutoAdvanceWait(0, 0, 0);
       return 1;
     }},
    {"FadeMessageWindowObjects",
     [](platform::WindowHandle) {
       FadeMessageWindowObjects(0, 0);
       return 1;
     }},
    {"LoadEffectPlugin",
     [](platform::WindowHandle) {
       LoadConfiguredPlugins();
       return 1;
     }},
};

// The system data is written while every subsystem whose state it keeps still
// runs, and before the threads stop. COM has no counterpart here.
EngineShutdownStep g_EngineShutdownSteps[kEngineShutdownSteps] = {
    {"ClearSnow", &ClearSnow},
    {"ClearPetals", &ClearPetals},
    {"ClearRain", &ClearRain},
    {"FreeScriptLists", &FreeScriptLists},
    {"LeaveMenuContext",
     [] {
       if (g_InMenuContext) LeaveMenuContext();
     }},
    {"DeleteMouseCursor", &DeleteMouseCursor},
    {"DestroyMotionQueue", &DestroyGroupMotions},
    {"FreeControls", &FreeControls},
    {"DeleteAllPopupMenus", &DeleteAllPopupMenus},
    {"FreeKeyMapList", &FreeKeyMapList},
    {"DeleteAllHoverAreas", &DeleteAllHoverAreas},
    {"DestroyAllHitRegions", &DestroyAllHitRegions},
    {"WriteSystemData", [] { WriteSystemData(); }},
    {"StopSoundThread", &StopSoundThread},
    {"ShutdownTextSystem", &ShutdownTextSystem},
    {"ShutdownGraphics", &ShutdownGraphics},
    {"UnloadMovieTextureLibrary", &UnloadMovieTextureLibrary},
    {"FreeCallStack", &FreeCallStack},
    {"FreeEventHandlerTables", &FreeEventHandlerTables},
    {"FreeScenario", &FreeScenario},
    {"FreeSystemData", &FreeSystemData},
    {"FreeSaveBuffers", &FreeSaveBuffers},
    {"ShutdownBacklog", &ShutdownBacklog},
};

int InitEngine(platform::WindowHandle window) {
  for (const EngineInitStep& step : g_EngineInitSteps) {
    if (!step.run(window)) return 0;
  }
  UseIdleFrameReuse(true);
  return 1;
}

void ShutdownEngine() {
  UseIdleFrameReuse(false);
  for (const EngineShutdownStep& step : g_EngineShutdownSteps) step.run();
}
