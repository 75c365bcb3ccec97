// Stand-in until the screen effect exists: it ends at its first step. The
// call reports itself.
#include "effects/screen_effect.h"

#include "core/stand_in_calls.h"

int StepScreenEffect(int32_t now) {
  RecordStandInCall("StepScreenEffect", now);
  return 1;
}
