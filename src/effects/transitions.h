// Screen transitions: the old and the new frame captured into screen tiles,
// and each kind's picture drawn from them on the frame clock; colour fades,
// star wipes and the rule (mask) transition; the tiles' life around device
// loss.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "graphics/display_layer.h"
#include "graphics/transition_codes.h"

struct GraphicObject;
struct GraphicImage;
struct PixelSurface;

// The 1280 x 720 screen in 3 rows of 6 tiles at a step of 254 pixels; each
// 256-pixel texture holds its square with a one-pixel apron.
constexpr int kScreenTileCount = 18;
constexpr int kScreenTileStep = 254;
constexpr int kScreenTileTexture = 256;

struct ScreenTile {
  DisplayTexture* textureA;  // old frame
  DisplayTexture* textureB;  // new frame
  int x, y;                  // origin on the screen
  ScreenVertex quad[4];
  PixelRect source;       // capture rectangle on the screen
  PixelRect destination;  // where it lands in the texture
};

extern ScreenTile g_ScreenTiles[kScreenTileCount];
extern int g_ScreenTileCount;

constexpr int kStarBands = 8;
constexpr int kStarLayers = 4;

struct TransitionState {
  uint32_t kind;
  int32_t duration;
  int32_t stepCount;
  GraphicObject* fadeLayer;
  // Star wipes.
  GraphicObject* starLayers[kStarLayers];
  float barWidth, gradientWidth;
  float bandStart[kStarBands];
  float bandVelocity[kStarBands];
  uint32_t starColour;
  // Rule transition: the mask and the three frames in memory.
  GraphicImage* mask;
  uint32_t* maskPixels;  // 1280 x 720 copy of the mask's values
  PixelSurface* oldSurface;
  PixelSurface* newSurface;
  PixelSurface* outputSurface;
};
extern TransitionState g_Transition;

// Starts: the start time, or 0 when nothing could start.
int32_t BeginTransition(uint32_t kind, int32_t durationMs, int32_t level, uint32_t flags);
int32_t StartTransitionD3D(uint32_t kind, int32_t durationMs, uint32_t flags);
int32_t BeginFadeFromColor(int32_t type, int32_t durationMs, uint32_t colour);
int32_t BeginFadeToColor(int32_t type, int32_t durationMs, uint32_t colour);
int32_t BeginRuleTransition(const char* maskName, int32_t durationMs, uint32_t flags);
void SetStarWipeColor(uint32_t rgb);

// Draws the transition's frame at now; 1 when it has reached its end.
int StepTransition(int32_t start, int32_t now);
void EndTransitionD3D();
void RenderPlainFrame();

// Tile primitives, shared with the screen effect and the plug-in host.
void CaptureTransitionFrames(uint32_t kind);
void DrawScreenTiles(bool useOld);
void DrawScreenTilesClipped(int destX, int destY, const Rect& sourceRect, bool useOld);
void DrawScreenTilesInRect(const Rect& rect);
// Tiles whose texture B takes the pixels of a 1280 x 720 frame (rows of
// pitch bytes), through the staging texture.
void UploadFrameToNewTiles(const uint32_t* pixels, int pitch);

// Graphics start, stop and device loss.
bool InitScreenTiles();
void FreeTransitionResources();
void ReleaseTransitionForDeviceReset();
bool RestoreTransitionAfterDeviceReset();

// Fills the renderer's hooks of transitions, the screen effect and the frame
// bars (and the frame bars' save); run before graphics start.
void RegisterTransitionHooks();
// Play state: a running transition is dropped without drawing.
void ResetTransitionState();
