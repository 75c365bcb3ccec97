// The renderer's flags and shared tables that drawing code all over the
// engine reads: the running back-end, whether graphics are up, the vertex
// scratch, the clear colour, the wave step and the spiral of screen tiles.
// Kept apart from the renderer so that reading a flag does not pull it in.
#pragma once

#include <cstdint>

#include "graphics/display_types.h"

extern uint32_t g_RenderBackend;  // the mode word InitGraphics was given
extern int g_GraphicsReady;

// The graphics mode word: the back-end in bits 0-30, full screen in bit 31.
// Back-ends 3 and 4 are both the software renderer.
constexpr uint32_t kGraphicsModeBackendMask = 0x7FFFFFFFu;
constexpr uint32_t kGraphicsModeFullscreen = 0x80000000u;
constexpr uint32_t kGraphicsModeDevice = 1;
constexpr uint32_t kGraphicsModeSoftware = 3;
constexpr uint32_t kGraphicsModeSoftwareAlt = 4;

constexpr uint32_t GraphicsBackendOf(uint32_t mode) { return mode & kGraphicsModeBackendMask; }
constexpr bool IsDeviceMode(uint32_t mode) { return GraphicsBackendOf(mode) == kGraphicsModeDevice; }
constexpr bool IsSoftwareMode(uint32_t mode) {
  return GraphicsBackendOf(mode) == kGraphicsModeSoftware || GraphicsBackendOf(mode) == kGraphicsModeSoftwareAlt;
}
// 1 when the mode asks for full screen, else 0 (the flag the back-ends take).
constexpr int FullscreenFlagOf(uint32_t mode) { return (mode & kGraphicsModeFullscreen) ? 1 : 0; }

// True while the software renderer runs.
bool IsSoftwareBackend();

// Named arguments of the frame and drawing calls. The selector: which copy a
// draw reads: the current states (and, for a walk, the live
// table) or the saved ones that the old frame of a transition is drawn from.
enum StateSelector : int { kSavedState = 0, kCurrentState = 1 };
// Whether the vertices go through the screen map (the full-screen placement
// of the game picture).
enum ScreenMapping : int { kUnmapped = 0, kMapped = 1 };
// The advance argument of a frame: a frame that advances runs the per-frame
// animations and draws the overlays; a held one draws the scene as it is.
enum FrameAdvance : int { kHoldFrame = 0, kAdvanceFrame = 1 };
// Whether a scene ends with the pop-up menus, screen borders and cursor.
enum SceneOverlays : int { kNoOverlays = 0, kWithOverlays = 1 };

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
