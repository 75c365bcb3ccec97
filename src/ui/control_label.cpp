/*
 * Hands the colours on by label kind; a text window takes the first colour in all four slots, and
 * an unknown window id is ignored.
 */
#include "ui/control_label.h"

#include "text/text_windows.h"
#include "ui/history_screen.h"

void ColourControlLabel(int32_t kind, int32_t textWindow, BacklogTextBox* box, uint32_t colour, uint32_t colour2) {
  if (kind == 2) {
    SetBacklogTextBoxColors(box, colour, colour2);
    return;
  }
  if (kind != 1) return;
  CTextWindow* window = FindTextWindow(textWindow);
  if (window == nullptr) return;
  const uint32_t colours[4] = {colour, colour, colour, colour};
  SetTextWindowColor(window, colours);
}
