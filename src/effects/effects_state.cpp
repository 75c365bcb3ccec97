#include "effects/effects_state.h"

#include "effects/weather.h"

void ResetEffectsState() {
  ClearSnow();
  ClearPetals();
  ClearRain();
}
