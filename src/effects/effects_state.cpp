/*
 * Resets each effect module in turn; the frame bars are freed before their state is cleared, while
 * the layer pointers still exist.
 */
#include "effects/effects_state.h"

#include "effects/frame_bars.h"
#include "effects/screen_effect.h"
#include "effects/sprite_field.h"
#include "effects/transitions.h"
#include "effects/weather.h"

void ResetEffectsState() {
  ResetWeatherState();
  ResetSpriteFieldState();
  ResetTransitionState();
  ResetScreenEffectState();
  FreeFrameBars();
  g_FrameBars = FrameBarsState{};
}
