// A reference for measuring start-up: the plainest program that shows a
// picture, a 1280 x 720 SDL window with a GL 3.3 context, cleared and
// presented once. Benchmarks time the engine's start against it.
#pragma once

namespace platform::gpu {

// Opens the window and context, presents one cleared frame and waits until
// GL has finished it; false when any step fails. Leaves SDL shut down.
bool ShowReferenceWindowOnce();

}  // namespace platform::gpu
