// The weather commands' share of a load: the weather the settings record is
// started again.
#pragma once

#include <cstdint>

// Starts the snow, falling images and rain whose settings are in use, as
// their commands did; returns the pending effects with theirs added.
uint32_t ReplaySavedWeather(uint32_t pendingFx);
