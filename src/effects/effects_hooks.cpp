/*
 * Registers the hooks of three effect modules and a test that is true while snow, rain, petals or
 * the sprite field runs.
 */
#include "effects/effects_hooks.h"

#include "effects/sprite_field.h"
#include "effects/transitions.h"
#include "effects/weather.h"
#include "graphics/frame_reuse.h"

void RegisterEffectsHooks() {
  RegisterTransitionHooks();
  RegisterWeatherHooks();
  RegisterSpriteFieldHooks();
  AddMovesByItselfHook([] {
    return g_Snow.running || g_Snow.active || g_Rain.running || g_Rain.active || g_Petals.running || g_Petals.active ||
           g_SpriteFieldRunning;
  });
}
