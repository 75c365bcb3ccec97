// Small routines several subsystems share: rectangles, the engine's random
// numbers, MulDiv, texture tile planning and the angle between directions.
#pragma once

#include <cstdint>

#include "core/rect.h"

// 0 when the rectangles do not overlap (touching edges do not); else the
// overlap in *out and 1.
int IntersectRects(const Rect& a, const Rect& b, Rect* out);
// The smallest rectangle holding both; 1.
int UnionRects(const Rect& a, const Rect& b, Rect* out);

constexpr int kEngineRandMax = 0x7FFF;
// The engine's own 15-bit generator (the classic linear congruential step),
// so that runs repeat on every machine.
int EngineRand();
void EngineSeedRand(uint32_t seed);
// The generator and the RandomInt counter as at process start.
void ResetEngineRand();
// A number in [0, n) mixed from the clock, the generator and a call counter;
// 0 for n <= 0.
int RandomInt(int n);

// a x b / c with a 64-bit product, rounded half away from zero; -1 when c is
// 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Texture planning flags.
constexpr uint32_t kTileNoBorder = 0x20;        // tiles without the one-pixel border
constexpr uint32_t kTileSingleTexture = 0x100;  // one texture for the whole image
// The tile edge for an image of width x height; the tile counts go to
// *columns and *rows (either may be null).
int PlanTextureTiles(uint32_t flags, int width, int height, int* columns, int* rows);

// Degrees in [0, 360) from the direction of (-px, -py) to that of
// (qx - px, qy - py); 0 for a zero-length direction's own angle.
float VectorAngleDegrees(float px, float py, float qx, float qy);
