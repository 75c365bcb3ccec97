// Keyboard routing to the controls.
#pragma once

void ResetKeyMapList();
void FreeKeyMapList();
