// The click mark: the layer that shows a message waits for a click, made
// from the auto-mode picture while auto mode runs. Window thread only.
#pragma once

#include <cstdint>

void ShowClickMark(int32_t show);
// Makes the mark again when one is shown, so that it follows the mode.
void RefreshClickMark();
// True when a click mark is shown.
bool ClickMarkShown();
