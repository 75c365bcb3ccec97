// The start-up check of the device: a grey ramp drawn straight to the back
// buffer and through a render-target texture, each read back and compared.
#pragma once

#include <cstdint>

#include "graphics/display_types.h"

// The ramp in buffer[0..255] against what was read back into
// buffer[256..511]; pixels 0 to 254 count, compared without alpha and with
// red and blue to 6 bits and green to 7. The direct draw needs 127 equal
// pixels, a render-target size 128.
constexpr int kSelfTestDirectMatches = 127;
constexpr int kSelfTestTargetMatches = 128;
int CountSelfTestMatches(const uint32_t* buffer);
bool RunDisplaySelfTest(DisplayTexture* target);
