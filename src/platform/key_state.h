// Whether a key is held right now (the modifier keys), by virtual-key code.
// Tests switch to a manual state that only changes when told to.
#pragma once

#include <cstdint>

namespace platform {

// 1 when the key is held down; only Ctrl, Shift and Alt are tracked.
int IsKeyDown(uint32_t virtualKey);

void UseManualKeyState(bool enabled);
void SetManualKeyDown(uint32_t virtualKey, bool down);

}  // namespace platform
