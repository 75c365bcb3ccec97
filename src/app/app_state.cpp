/*
 * Returns play state to its starting point by calling one reset function per folder from a fixed
 * table. The last entry is this folder's own and only registers the scenario format as a word of
 * the save info.
 */
#include "app/app_state.h"

#include "app/app_shell.h"
#include "base/base_state.h"
#include "effects/effects_state.h"
#include "graphics/graphics_state.h"
#include "movie/movie_state.h"
#include "save/save_image.h"
#include "save/save_state.h"
#include "script/script_state.h"
#include "sound/sound_state.h"
#include "system_data/system_data_state.h"
#include "text/text_state.h"
#include "ui/ui_state.h"
#include "vm/vm_state.h"

// Bottom up, in the order of the layers.
EngineResetStep g_EngineResetSteps[kEngineResetSteps] = {
    {"base", &ResetBaseState},         {"system_data", &ResetSystemDataState},
    {"sound", &ResetSoundState},       {"vm", &ResetVmState},
    {"graphics", &ResetGraphicsState}, {"movie", &ResetMovieState},
    {"text", &ResetTextState},         {"ui", &ResetUiState},
    {"effects", &ResetEffectsState},   {"save", &ResetSaveState},
    {"script", &ResetScriptState},     {"app", &ResetAppState},
};

void ResetEngineState() {
  // ResetAppState comes after ResetSaveState, so the format word is registered again once the save
  // folder has been reset.
  for (const EngineResetStep& step : g_EngineResetSteps) step.run();
}

// The scenario format is the program's: a save of another scenario is refused.
void ResetAppState() { RegisterSaveInfoWords(kInfoFormat, 1, &g_ScenarioFormat); }
