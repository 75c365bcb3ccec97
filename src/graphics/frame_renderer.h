// The frame renderer: graphics start and stop, the per-frame updates, the
// object table drawn in five priority bands with the other subsystems'
// layers between them, overlays, the frame end, thumbnails and the
// device-loss path.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "graphics/display_layer.h"
#include "graphics/object_drawing.h"
#include "platform/window.h"

struct GraphicObject;
class CMoviePlayer;

extern uint32_t g_RenderBackend;  // 1 device, 3 or 4 software; bit 31 full screen
extern int g_GraphicsReady;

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

// What the other subsystems draw and update around the object bands. Each
// subsystem fills in its entries when it starts; an empty entry is skipped.
// The map argument is 1 when drawing to the screen and 0 in game
// coordinates; sel is 1 for the current frame, 0 for the backup frame.
struct RenderHooks {
  // Per-frame updates of a frame that advances time.
  void (*runAnimations)(int catchUp);
  void (*updateTextReveals)();
  void (*updateSnow)();
  void (*updateRain)();
  void (*updatePetals)();
  void (*updateEmitterField)();
  void (*stepAllMenuSlides)();
  void (*updateCursor)();
  // After band 1 (priority < 4).
  void (*drawSnowBack)(int map);
  void (*drawRainBack)(int map);
  void (*drawPetalsBack)(int map);
  void (*drawEmitterField)(int front);
  void (*drawFrameBars)(int sel, int map);
  // After band 2 (priority < 8).
  void (*drawSnowFront)(int map);
  void (*drawRainFront)(int map);
  void (*drawPetalsFront)(int map);
  // After band 3 (priority < 35, band 0) and band 4 (priority < 75, band 1).
  void (*drawTextSprites)(int band, int sel, int map);
  // Overlays after band 5.
  void (*drawAllPopupMenus)();
  void (*drawCursorLayers)();
  // Movie layers: the frame to draw and the clip controls.
  DisplayTexture* (*movieFrameTexture)(GraphicObject* object);
  int (*setMovieLoopMode)(CMoviePlayer* player, int32_t mode);
  int (*jumpMovieClip)(CMoviePlayer* player, int32_t index);
  // Graphics start and stop.
  void (*startImageWorker)();
  void (*stopImageWorker)();
  void (*initScreenTiles)();
  void (*freeTransitionResources)();
  void (*freeSpriteEmittersAndCameras)();
  void (*freeEmitterField)();
  void (*initImageBuffers)();
  void (*setUpFrameBars)(int a, int b, int c, int d);
  void (*freeFrameBars)(int which);
  void (*shutdownTextSprites)();
  // Frees the glyph sprites marked for deletion (frame end and scene clearing).
  void (*freeDeletedTextSprites)();
  void (*freeAnimRunList)();
  // Transition and screen-effect ends.
  void (*endTransition)();
  void (*renderPlainFrame)();
  // Device reset; a restore that returns false stops the chain.
  void (*prepareMoviesForDeviceReset)();
  void (*releaseTransitionForDeviceReset)();
  void (*releaseGlyphAtlasTextures)();
  bool (*restoreGlyphAtlasTextures)();
  bool (*restoreTransitionAfterDeviceReset)();
  bool (*restoreMoviesAfterDeviceReset)();
};
extern RenderHooks g_RenderHooks;

// Start and stop (the mode word: bit 31 full screen, low bits the back-end).
int InitGraphics(platform::WindowHandle window, const char* caption, uint32_t mode);
void ShutdownGraphics();
void InitVertexScratch();

// Frames.
int RenderFrame(int advance, int tableSelector, int map);
int DrawAllObjects(int tableSelector, int map);
void DrawAllObjectsForCapture(int tableSelector);
int RenderCaptureFrame(int tableSelector);
void BeginSceneAndClear();
void EndSceneWithOverlays(int overlays);
void EndSceneWithBorders();
// Collection of deleted objects, the state copy and the text-sprite sweep.
void FinishFrame();
// Runs the per-frame animations once per skipped frame plus once and draws.
void RedrawScreen(uint32_t skipped);
void FinishTransition();
void FinishScreenEffect();
void PresentScreen(platform::WindowHandle window);
bool RepaintScreenRect(const Rect& rect);
void RepaintFrameD3D(int fullscreen);

// Objects in a priority range, and the thumbnail scene.
void DrawObjectRange(int32_t low, int32_t high);
int DrawThumbnailObjects(int width, int height);

// Drops what lives on the device and restores it after a loss or a mode change.
int HandleDeviceLost(int force);
