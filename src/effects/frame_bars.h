// Screen frame bars.
#pragma once

#include <cstdint>

// Moves the bars to now (-1 to their end); 1 when the motion has ended.
int UpdateFrameBars(int32_t now);
