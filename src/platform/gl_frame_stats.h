// The frame list's counts, apart so that the device's records can hold them
// and the window can read them without the device's records.
#pragma once

#include <cstdint>

namespace platform::gpu {

// Counts of the back buffer's frames: drawn, or found equal to the picture
// already there; presents made, or left out because nothing changed.
struct FrameStats {
  uint64_t framesDrawn = 0;
  uint64_t framesReused = 0;
  uint64_t presents = 0;
  uint64_t presentsSkipped = 0;
};

FrameStats GetFrameStats();

}  // namespace platform::gpu
