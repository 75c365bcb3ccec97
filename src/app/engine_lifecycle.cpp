#include "app/engine_lifecycle.h"

#include "base/game_ini.h"
#include "app/main_window.h"
#include "core/capacities.h"
#include "effects/transition_plugins.h"
#include "effects/weather.h"
#include "graphics/frame_renderer.h"
#include "graphics/motion_queue.h"
#include "save/save_image.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"
#include "script/commands_layers.h"
#include "script/commands_message_window.h"
#include "script/commands_save.h"
#include "script/commands_sound.h"
#include "script/commands_text_windows.h"
#include "script/menu_context.h"
#include "script/opcode_groups.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"
#include "movie/movie_playback.h"
#include "sound/sound_requests.h"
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
  return InitGraphics(window, g_GameIni.caption, kGraphicsModeDevice);
}

void ResetScriptDrivenState() {
  g_CurrentBgm = 0;
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    g_LoopingSeFiles[i] = 0;
    g_LoopingSeIds[i] = -1;
  }
  g_ResumeMarkerId = 0;
  g_MessageWindowButtonGroup = 0;
  for (int32_t& area : g_MessageWindowHoverAreas) area = 0;
  g_MessageFlags = 0;
  g_ThumbnailSize = ThumbnailSize{160, 90};
  for (int i = 0; i < kWindowSlots; ++i) {
    g_NameWindowIds[i] = -1;
    g_MessageWindowIds[i] = -1;
  }
  g_DefaultGlyphFontSetting = 0;
}

void EmptyControlTables() {
  for (CButton*& group : g_ButtonGroups) group = nullptr;
  for (CScrollBar*& bar : g_ScrollBars) bar = nullptr;
  g_ChoiceMenu = nullptr;
  g_KindGroupMotion = nullptr;
  g_PersistentGroupMotion = nullptr;
  for (int level = 0; level < kContextLevels; ++level) {
    g_MarkTime[level] = 0;
    g_WaitDurationMs[level] = 0;
    g_WaitStartTime[level] = 0;
    g_ReplaceCharacterPending[level] = 0;
    g_ReplaceBackgroundPending[level] = 0;
  }
  g_ContextLevel = 0;
}

// Entry N of the module list goes to plug-in slot N, so every configured
// plug-in stays reachable by the slot numbers scripts use.
void LoadConfiguredPlugins() {
  for (int i = 0; i < kGameIniModules; ++i) {
    if (g_GameIni.modules[i][0] == '\0' || i >= kMaxPluginSlots) continue;
    LoadEffectPlugin(i, g_GameIni.modules[i]);
  }
}

void DeleteMouseCursor() {
  if (!g_MouseCursor) return;
  g_MouseCursor->Shutdown();
  delete g_MouseCursor;
  g_MouseCursor = nullptr;
}

void DestroyGroupMotions() {
  if (g_PersistentGroupMotion) {
    DestroyMotionQueue(g_PersistentGroupMotion);
    g_PersistentGroupMotion = nullptr;
  }
  if (g_KindGroupMotion) {
    DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = nullptr;
  }
}

void FreeControls() {
  delete g_ChoiceMenu;
  g_ChoiceMenu = nullptr;
  for (CButton*& group : g_ButtonGroups) {
    delete group;
    group = nullptr;
  }
  for (CScrollBar*& bar : g_ScrollBars) {
    delete bar;
    bar = nullptr;
  }
}

}  // namespace

// COM has no counterpart here. The script machine is reset by the caller,
// once every table it uses exists.
EngineInitStep g_EngineInitSteps[kEngineInitSteps] = {
    {"InitGraphics", &StartGraphics},
    {"InitTextSystem", [](platform::WindowHandle) { InitTextSystem(); return 1; }},
    {"StartSoundThread", [](platform::WindowHandle window) { StartSoundThread(window); return 1; }},
    {"SetBgmVolume", [](platform::WindowHandle) { SetBgmVolume(g_BgmVolume); return 1; }},
    {"SetSeGroupVolume", [](platform::WindowHandle) { SetSeGroupVolume(g_SeVolume, 0); return 1; }},
    {"SetSeGroupVolume", [](platform::WindowHandle) { SetSeGroupVolume(g_SystemSeVolume, 1); return 1; }},
    {"LoadMovieTextureLibrary", [](platform::WindowHandle window) { LoadMovieTextureLibrary(window, 1); return 1; }},
    {"InitOpcodeRegistry", [](platform::WindowHandle) { return InitOpcodeRegistry(); }},
    {"InitCallStack",
     [](platform::WindowHandle) {
       if (InitCallStack()) return 1;
       FreeCallStack();
       return 0;
     }},
    {"ResetScriptDrivenState", [](platform::WindowHandle) { ResetScriptDrivenState(); return 1; }},
    {"InitEventHandlerTables", [](platform::WindowHandle) { InitEventHandlerTables(); return 1; }},
    {"EmptyControlTables", [](platform::WindowHandle) { EmptyControlTables(); return 1; }},
    {"ResetSaveBuffers", [](platform::WindowHandle) { ResetSaveBuffers(); return 1; }},
    {"ResetBacklog", [](platform::WindowHandle) { ResetBacklog(); return 1; }},
    {"SetAutoAdvanceWait", [](platform::WindowHandle) { SetAutoAdvanceWait(0, 0, 0); return 1; }},
    {"FadeMessageWindowObjects", [](platform::WindowHandle) { FadeMessageWindowObjects(0, 0); return 1; }},
    {"ClearMouseCursor", [](platform::WindowHandle) { g_MouseCursor = nullptr; return 1; }},
    {"ResetPopupMenus", [](platform::WindowHandle) { ResetPopupMenus(); return 1; }},
    {"ResetKeyMapList", [](platform::WindowHandle) { ResetKeyMapList(); return 1; }},
    {"ResetHitRegions", [](platform::WindowHandle) { ResetHitRegions(); return 1; }},
    {"ResetHoverAreas", [](platform::WindowHandle) { ResetHoverAreas(); return 1; }},
    {"ResetScriptLists", [](platform::WindowHandle) { ResetScriptLists(); return 1; }},
    {"ClearAutoReleaseTable", [](platform::WindowHandle) { ClearAutoReleaseTable(); return 1; }},
    {"LoadEffectPlugin", [](platform::WindowHandle) { LoadConfiguredPlugins(); return 1; }},
};

// The system data is written while every subsystem whose state it keeps still
// runs, and before the threads stop. COM has no counterpart here.
EngineShutdownStep g_EngineShutdownSteps[kEngineShutdownSteps] = {
    {"ClearSnow", &ClearSnow},
    {"ClearPetals", &ClearPetals},
    {"ClearRain", &ClearRain},
    {"FreeScriptLists", &FreeScriptLists},
    {"LeaveMenuContext", [] { if (g_InMenuContext) LeaveMenuContext(); }},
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
  return 1;
}

void ShutdownEngine() {
  for (const EngineShutdownStep& step : g_EngineShutdownSteps) step.run();
}
