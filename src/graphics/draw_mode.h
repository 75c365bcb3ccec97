// The draw-mode word and its state caches: the blend pair, pixel shader,
// texture-stage set and samplers, applied so that only changed groups reach
// the device. Drawing callers pass a draw-mode word to SetDrawMode and bind
// their texture with BindTexture before they draw quads of ScreenVertex
// through the device.
#pragma once

#include <cstdint>

#include "graphics/display_types.h"

// The draw-mode word: bits 0-7 blend pair, 8-15 pixel shader, 16-19
// texture-stage set, 20-23 sampler stages - 1, 24 point magnification, 25
// point minification, 26 wrap; bits 28-31 belong to the caller.
using DrawMode = uint32_t;

// The draw-mode word of a reset.
constexpr uint32_t kDrawModeReset = 0xFFFFFFFFu;
// Words of the engine's own drawing: textured quads in the vertex alpha, two
// textures mixed by the vertex colour, and untextured colour quads.
constexpr DrawMode kDrawModeTextured = 0x30000;
constexpr DrawMode kDrawModeCrossFade = 0x148011;
constexpr DrawMode kDrawModeColour = 0x13010000;

void SetDrawMode(DrawMode word);
void SetSamplerStages(uint32_t flags, uint32_t count);
void BindTexture(DisplayTexture* texture);
bool CreatePixelShaders();
void ReleasePixelShaders();
