// A reference for measuring start-up and idling: the plainest program that
// shows a picture, a 1280 x 720 SDL window with a GL 3.3 context, cleared and
// presented once. Benchmarks time the engine against it.
#pragma once

#include <cstdint>

namespace platform::gpu {

// Opens the window and context, presents one cleared frame and waits until
// GL has finished it; false when any step fails. Leaves SDL shut down.
bool ShowReferenceWindowOnce();

// The same window showing one full-screen picture instead: a 1280 x 720
// texture uploaded and drawn as one quad through one program of its own.
bool ShowReferencePictureOnce();

// The same window left showing its one frame: each 17 ms step takes the
// window's events and then waits for the next step or an event, drawing
// nothing. After warmUpSeconds, the process CPU seconds (every thread) and
// the real seconds of the next `seconds` are stored, and with `wakes` the
// times its threads slept and woke in them. The floor that an idle game is
// measured against; false when the window or context cannot be made.
bool IdleReferenceWindow(double warmUpSeconds, double seconds, double* cpuSeconds, double* realSeconds,
                         uint64_t* wakes = nullptr);

}  // namespace platform::gpu
