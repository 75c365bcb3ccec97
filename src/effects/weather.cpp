// Stand-ins until weather exists.
#include "effects/weather.h"

void ClearSnow() {}
void ClearPetals() {}
void ClearRain() {}
