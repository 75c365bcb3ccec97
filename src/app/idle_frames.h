// Idle frames: while the game waits on a click with nothing moving, a
// redraw keeps the frame the screen shows instead of building it again.
#pragma once

// Fills or empties the renderer's reuse hooks; the engine's start fills
// them, its end empties them. Without them every redraw builds.
void UseIdleFrameReuse(bool on);
