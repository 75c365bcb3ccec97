// Stand-in until frame bars exist: they end at their first step. The call
// reports itself.
#include "effects/frame_bars.h"

#include "core/stand_in_calls.h"

int UpdateFrameBars(int32_t now) {
  RecordStandInCall("UpdateFrameBars", now);
  return 1;
}
