#include "effects/effects_state.h"

#include "effects/sprite_field.h"
#include "effects/weather.h"

void ResetEffectsState() {
  ResetWeatherState();
  ResetSpriteFieldState();
}
