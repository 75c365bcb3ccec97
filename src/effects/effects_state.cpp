#include "effects/effects_state.h"

#include "effects/frame_bars.h"
#include "effects/screen_effect.h"
#include "effects/transitions.h"
#include "effects/weather.h"

void ResetEffectsState() {
  ClearSnow();
  ClearPetals();
  ClearRain();
  ResetTransitionState();
  ResetScreenEffectState();
  FreeFrameBars();
  g_FrameBars = FrameBarsState{};
}
