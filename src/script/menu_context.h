// The menu context: the history screen opened above the scenario at the next
// context level. While it is open the script idles in the menu idle program
// until a handler takes over or the context is left.
#pragma once

#include <cstdint>

class CButton;
class CScrollBar;

// The level the context runs at, whether it is open, the button group the
// context made (its own) and the history screen's scroll bar (one of the
// script's bars, bound while the context is open).
extern int32_t g_MenuContextLevel;
extern int32_t g_InMenuContext;
extern CButton* g_MenuButtons;
extern CScrollBar* g_BacklogScrollBar;

// 1 when the context is open (also when it already was), 0 on failure.
int EnterMenuContext();
// Returns to where the context was opened, closing the history screen.
void LeaveMenuContext();
// Closed, at level 0, with its button group deleted and no bar bound.
void ResetMenuContext();
