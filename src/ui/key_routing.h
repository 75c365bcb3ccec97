// Keyboard routing to the controls.
#pragma once

#include <cstdint>

void ResetKeyMapList();
void FreeKeyMapList();

// The answer of the control that maps the key: a script offset, -2 when a
// control took the key, -1 when nothing maps it.
int32_t DispatchKeyToControls(uint32_t key, int32_t context);
// Decides the hovered entry of the first control with a key map that holds
// a hover; the same answers.
int32_t ActivateSelectedControl();
