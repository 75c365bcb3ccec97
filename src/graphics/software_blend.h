// The software back-end's eight blend kinds: a rectangle of 32-bit source
// pixels blended into a 32-bit target with an object alpha, in the >> 8
// integer arithmetic of the CPU renderer. The image buffers use the same
// blitters. Callers clip; every routine trusts its rectangle.
#pragma once

#include <cstdint>

// The 256 x 256 product table: [k][n] = (n x k) >> 8.
extern int g_SoftMultiplyTable[256][256];
void BuildSoftMultiplyTable();

// Blend kind of a draw-mode word: words 0-7 and 0x13010000-0x13010007 give
// their low byte; any other word -1 (nothing is drawn).
int SoftBlendKindOf(uint32_t drawMode);

// Blends width x height pixels. Pitches are in pixels. alpha is clamped to
// 0..255; the result alpha is always 255. Kind 7 is kind 5; an unknown kind
// draws nothing.
void BlendRectSoftware(int kind, uint32_t* target, int targetPitch, const uint32_t* source, int sourcePitch, int width,
                       int height, int alpha);

// One channel of a kind: s source, d target, a the pixel's strength (0-255).
uint32_t BlendKindChannel(int kind, uint32_t s, uint32_t d, uint32_t a);

// One pixel of each kind, for tests and for the single trailing pixel.
uint32_t BlendPixelSoftware(int kind, uint32_t target, uint32_t source, int alpha);
