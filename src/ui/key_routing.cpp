// Stand-ins until key routing exists: no control takes a key.
#include "ui/key_routing.h"

void ResetKeyMapList() {}
void FreeKeyMapList() {}
int32_t DispatchKeyToControls(uint32_t, int32_t) { return -1; }
int32_t ActivateSelectedControl() { return -1; }
