// Stand-in until transitions exist: each ends at its first step. The call
// reports itself.
#include "effects/transitions.h"

#include "core/stand_in_calls.h"

int StepTransition(int32_t start, int32_t now) {
  RecordStandInCall("StepTransition", start, now);
  return 1;
}
