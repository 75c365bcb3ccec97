// A reference for measuring the device: the same blended layers drawn by the
// plainest GL program (one fixed shader, one static vertex buffer, no state
// tracking) into an off-screen target of the back buffer's size, finished by
// reading the frame back. Benchmarks time the engine's frame against it.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::gpu {

struct ReferenceQuad {
  float left, top, right, bottom;
  int texture;  // index into the textures given to OpenReferenceFrame
};

struct ReferenceTexture {
  int width, height;
  const uint32_t* pixels;  // ARGB
};

// Builds the program, textures, quads and target on the drawing thread of
// an open device; false when GL refuses any of them.
bool OpenReferenceFrame(const std::vector<ReferenceTexture>& textures, const std::vector<ReferenceQuad>& quads);
// Clears, draws every quad blended by its texture's alpha, and reads the
// whole frame back into `pixels` (width x height of the back buffer).
void DrawReferenceFrame(std::vector<uint32_t>* pixels);
void CloseReferenceFrame();

}  // namespace platform::gpu
