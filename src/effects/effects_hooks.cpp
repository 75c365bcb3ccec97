#include "effects/effects_hooks.h"

#include "effects/sprite_field.h"
#include "effects/transitions.h"
#include "effects/weather.h"

void RegisterEffectsHooks() {
  RegisterTransitionHooks();
  RegisterWeatherHooks();
  RegisterSpriteFieldHooks();
}
