/*
 * Returns presentation state to its start through five module resets.
 */
#include "script/presentation_state.h"

void ResetPresentationState() {
  ResetPlayModes();
  ResetMessageWindowLayers();
  ResetGroupMotions();
  ResetAutoAdvance();
  ResetSpeakerNames();
}
