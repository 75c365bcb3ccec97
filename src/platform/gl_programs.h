// The pixel programs of the device: the seven shaders of the draw modes and
// the program that stands in for the fixed texture-stage operations.
#pragma once

#include <cstdint>

namespace platform::gpu {

// Pixel shader slots: 0 premultiply, 1 white fill, 2 grey, 3 sepia,
// 4 additive, 5 two-texture lerp, 6 four-texture alpha sum.
constexpr int kShaderSlots = 7;
// Returns a shader handle (non-zero) or 0 when the program fails to build.
uint32_t CreatePixelShader(int slot);
void ReleasePixelShader(uint32_t shader);

// Shared with the other device files (src/platform/gl_*.cpp): the stage
// program, built with the device and released with it (every shader too).
bool BuildPrograms();
void ReleasePrograms();
struct StageConfig;
struct ProgramInfo;
// The program of one stage configuration, built on first use; null when it
// cannot be built (the generic program then serves).
const ProgramInfo* StageProgramFor(const StageConfig& config);

}  // namespace platform::gpu
