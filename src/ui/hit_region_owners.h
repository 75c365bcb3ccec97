// The controls behind each owner kind of the hit regions, and the handlers
// through which the layers call the controls back.
#pragma once

// The default operations of every kind (those of the controls).
void InstallDefaultOwnerOps();
// The layer-reference handlers of the button groups and the animation-finish
// callbacks of buttons, scroll-bar entries and list entries.
void InstallControlHooks();
