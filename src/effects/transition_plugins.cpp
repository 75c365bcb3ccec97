// Stand-in until plug-ins load: no slot takes a module. The call reports the
// slot.
#include "effects/transition_plugins.h"

#include "core/stand_in_calls.h"

int LoadEffectPlugin(int32_t slot, const char*) {
  RecordStandInCall("LoadEffectPlugin", slot);
  return 0;
}
