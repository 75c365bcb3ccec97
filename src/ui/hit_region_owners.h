// The one place that knows every control: the operations behind each owner
// kind of the hit regions and the key maps, and the handlers through which
// the layers call the controls back.
#pragma once

// Registers the controls' operations for every kind of hit region and key
// map (the next reset of each puts them in place).
void InstallDefaultOwnerOps();
// The layer-reference handlers of the button groups and the animation-finish
// callbacks of buttons, scroll-bar entries and list entries.
void RegisterControlHooks();
