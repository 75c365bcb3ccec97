// The table through which the renderer reaches the folders above graphics:
// what they draw and update around the object bands, the movie layers'
// frames, their start and stop and their side of a device reset.
#pragma once

#include <cstdint>

#include "graphics/display_types.h"

struct GraphicObject;
class CMoviePlayer;

// What the other subsystems draw and update around the object bands. Each
// subsystem fills in its entries when it starts; an empty entry is skipped.
// The map argument is 1 when drawing to the screen and 0 in game
// coordinates; sel is 1 for the current frame, 0 for the backup frame.
struct RenderHooks {
  // Per-frame updates of a frame that advances time (after the layer
  // animations).
  void (*updateTextReveals)();
  void (*updateWeather)();
  void (*updateEmitterField)();
  void (*stepAllMenuSlides)();
  void (*updateCursor)();
  // After band 1 (priority < 4): the weather and the emitter field with
  // front 0, then the frame bars. After band 2 (priority < 8): the weather
  // and the emitter field again with front 1.
  void (*drawWeather)(int front, int map);
  void (*drawEmitterField)(int front);
  void (*drawFrameBars)(int sel, int map);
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
  void (*initScreenTiles)();
  void (*freeTransitionResources)();
  void (*freeSpriteEmittersAndCameras)();
  void (*freeEmitterField)();
  void (*setUpFrameBars)(int a, int b, int c, int d);
  void (*freeFrameBars)(int which);
  void (*shutdownTextSprites)();
  // Frees the glyph sprites marked for deletion (frame end and scene clearing).
  void (*freeDeletedTextSprites)();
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
