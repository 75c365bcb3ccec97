/*
 * Defines the renderer's shared state, all zero or null at start, and the software back-end test
 * on it.
 */
#include "graphics/render_state.h"

uint32_t g_RenderBackend = 0;
int g_GraphicsReady = 0;
ScreenVertex g_VertexScratch[kVertexScratchSize];
uint16_t g_QuadIndices[kVertexScratchSize];
uint32_t g_ClearColor = 0;
uint8_t g_WaveAdvance = 0;
SpiralTile* g_SpiralTable = nullptr;
int g_SpiralTileCount = 0;

bool IsSoftwareBackend() { return IsSoftwareMode(g_RenderBackend); }
