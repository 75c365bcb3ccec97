// Where the 1280 x 720 picture lies in a full-screen back buffer, the black
// borders around it, the mouse confinement, and the mappings between game
// and back-buffer positions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/display_types.h"

extern float g_ScreenScaleX;
extern float g_ScreenScaleY;
extern float g_ScreenOffsetX;
extern float g_ScreenOffsetY;
extern int g_BorderQuadCount;
extern ScreenVertex g_BorderQuads[4][4];
extern int g_ScreenMapSuspendCount;

// Sets scale, offsets, border quads and cursor clip for full-screen mode
// 0-3 in a width x height back buffer. Writes the confinement rectangle to
// `clip` and returns true when the cursor is to be confined.
bool PlaceScreenPicture(int mode, uint32_t width, uint32_t height, PixelRect* clip);

void MapPointToScreen(float* x, float* y);
float MapXToScreen(float x);
float MapYToScreen(float y);
// Both coordinates of n vertices, as the two above do them one by one.
void MapVerticesToScreen(ScreenVertex* v, size_t n);
float MapPixelXToScreen(int x);
float MapPixelYToScreen(int y);
void GetCenteredSpanX(float* left, float* right, float width);
void GetCenteredSpanY(float* top, float* bottom, float height);
// Packed client position: x in the low 16 bits, y in the high 16 bits.
void MapMouseToGame(uint32_t position, int* x, int* y);
bool IsPointOnScreen(PixelPoint point);
void SuspendScreenMap();
void ResumeScreenMap();
