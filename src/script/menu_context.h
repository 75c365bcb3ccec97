// The menu context: the history screen opened above the scenario at the next
// context level. While it is open the script idles in the menu idle program
// until a handler takes over or the context is left.
#pragma once

// 1 when the context is open (also when it already was), 0 on failure.
int EnterMenuContext();
// Returns to where the context was opened, closing the history screen.
void LeaveMenuContext();
