// The controls' play state as a whole: the mouse-cursor controller, the choice
// menu, button groups, scroll bars, pop-up menus, key map, hover areas, hit
// regions with their input events, and the history screen's layout.
#pragma once

void ResetUiState();
