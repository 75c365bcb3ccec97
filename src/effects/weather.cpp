// Stand-ins until weather exists; each call reports itself.
#include "effects/weather.h"

#include "core/stand_in_calls.h"

void ClearSnow() { RecordStandInCall("ClearSnow"); }
void ClearPetals() { RecordStandInCall("ClearPetals"); }
void ClearRain() { RecordStandInCall("ClearRain"); }
