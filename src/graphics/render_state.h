// The renderer's flags and shared tables that drawing code all over the
// engine reads: the running back-end, whether graphics are up, the vertex
// scratch, the clear colour, the wave step and the spiral of screen tiles.
// Kept apart from the renderer so that reading a flag does not pull it in.
#pragma once

#include <cstdint>

#include "graphics/display_types.h"

extern uint32_t g_RenderBackend;  // 1 device, 3 or 4 software; bit 31 full screen
extern int g_GraphicsReady;

// True for render modes 3 and 4.
bool IsSoftwareBackend();

constexpr int kVertexScratchSize = 1024;
constexpr int kSpiralTiles = 260;

struct SpiralTile {
  int x, y;
};

extern ScreenVertex g_VertexScratch[kVertexScratchSize];
extern uint16_t g_QuadIndices[kVertexScratchSize];
extern uint32_t g_ClearColor;
extern uint8_t g_WaveAdvance;
extern SpiralTile* g_SpiralTable;
extern int g_SpiralTileCount;
