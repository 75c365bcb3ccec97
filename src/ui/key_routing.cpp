// Stand-ins until key routing exists: no control takes a key. Each call
// reports itself.
#include "ui/key_routing.h"

#include "core/stand_in_calls.h"

void ResetKeyMapList() { RecordStandInCall("ResetKeyMapList"); }
void FreeKeyMapList() { RecordStandInCall("FreeKeyMapList"); }
int32_t DispatchKeyToControls(uint32_t key, int32_t context) {
  RecordStandInCall("DispatchKeyToControls", key, context);
  return -1;
}
int32_t ActivateSelectedControl() {
  RecordStandInCall("ActivateSelectedControl");
  return -1;
}
