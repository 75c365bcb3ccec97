// The history screen of the menu context.
#pragma once

#include <cstdint>

class CButton;

// Redraws the history screen scrolled to value, with its buttons in the group.
void UpdateBacklogScreen(int32_t value, CButton* buttons);

constexpr int kBacklogLayoutWords = 32;
// Layout of the history screen; words 28-31 clip the menu context's buttons.
extern int32_t g_BacklogLayout[kBacklogLayoutWords];
// The scroll-bar slot bound to the history screen.
extern int32_t g_BacklogScrollBarIndex;
// An empty layout and no bound scroll bar.
void ResetBacklogScreenLayout();

// Builds the screen at scroll position 0 with its buttons in the group at the
// priority base; the total height + 130, or 0 when there is no entry.
int32_t OpenBacklogScreen(CButton* buttons, int32_t level);
void CloseBacklogScreen();
// Finds the line that owns the history button and remembers its entry and
// the button's data; 0 when no line owns it.
int SelectBacklogButton(int32_t buttonId);
// The remembered button's data (a script offset).
int32_t GetSelectedBacklogData();
