// The label a button or a list entry colours as the pointer comes and goes:
// a text window or a text box of the history screen.
#pragma once

#include <cstdint>

struct BacklogTextBox;

// kind 1 colours the text window `textWindow` in `colour`; kind 2 the history
// text box in `colour` (its name) and `colour2` (its text); other kinds
// have no label.
void ColourControlLabel(int32_t kind, int32_t textWindow, BacklogTextBox* box, uint32_t colour, uint32_t colour2);
