// The wait-state services of the frame step, and the ends of the waits that
// the input handlers can cut short.
#pragma once

#include <cstdint>

// Ends a click wait, however it ends: hides the click mark, deals with the
// voice by the action (1 stops it at once, 2 fades it over a second, other
// values let it play on), completes the history entry, releases the page's
// layers at level 0 and lets the script run.
void FinishClickWait(int32_t voiceAction);

// The frame step: services the wait state and draws. 1 when a frame was drawn
// (present it), 0 when nothing was drawn, -1 when the program must quit.
int ServiceWaitState(uint32_t now, uint32_t skipped);
// Puts the machine at the start of the scenario with a fresh frame clock;
// the opcodes already reported are reported again in the new run.
void ResetScriptMachine();

// Ends a transition that has run its course or was cut, and drops the hit
// regions it owned.
void CompleteTransition();
