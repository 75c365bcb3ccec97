// The platform's state that a test run may change: the stand-in services a
// test switched on (manual clock, manual keys, fixed local time, recorded
// message boxes) and the posted-message queue. The window system, the GL
// context and device, the audio device, the single-instance lock and the
// folder listings belong to the process and stay as they are; the engine's
// play-state reset does not come down here.
#pragma once

namespace platform {

// The real clock, keys, local time and message boxes again, nothing
// recorded, and no posted message or quit request.
void ResetPlatformState();

}  // namespace platform
