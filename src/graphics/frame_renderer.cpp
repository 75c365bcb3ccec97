// Graphics start and stop, the frame with its bands and overlays, the frame
// end and the device-loss chain.
#include "graphics/frame_renderer.h"

#include <new>

#include "base/layer_priorities.h"
#include "core/capacities.h"
#include "core/window_messages.h"
#include "graphics/draw_mode.h"
#include "graphics/frame_reuse.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/graphic_pool.h"
#include "graphics/image_buffers.h"
#include "graphics/image_worker.h"
#include "graphics/layer_animation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_table.h"
#include "graphics/screen_map.h"
#include "graphics/software_renderer.h"
#include "graphics/software_transitions.h"
#include "platform/gl_device.h"
#include "platform/message_box.h"

namespace gpu = platform::gpu;

namespace {

// "This graphics device cannot show the game screen." and "Please check the
// video card, the driver and the DirectX version." in the engine's code page.
constexpr char kUnsuitableDeviceText[] =
    "\xA4\xB4\xCA\xB9\xD3\xC3\xA4\xCE\xA5\xB0\xA5\xE9\xA5\xD5\xA5\xA3\xA5\xC3\xA5\xAF\xA5\xC7\xA5\xD0\xA5\xA4"
    "\xA5\xB9\xA4\xC7\xA4\xCF\xA1\xA2\xA5\xB2\xA9`\xA5\xE0\xBB\xAD\xC3\xE6\xA4\xCE\xB1\xED\xCA\xBE\xA4\xAC\xB3"
    "\xF6\xC0\xB4\xA4\xDE\xA4\xBB\xA4\xF3\xA1\xA3"
    "\n\r"
    "\xA5\xD3\xA5\xC7\xA5\xAA\xA5\xAB\xA9`\xA5\xC9\xA1\xA2\xA5\xC9\xA5\xE9\xA5\xA4\xA5\xD0\xA1\xA2"
    "DirectX \xA4\xCE\xA5\xD0\xA9`\xA5\xB8\xA5\xE7\xA5\xF3\xA4\xF2\xA4\xB4\xB4_\xD5J\xCF\xC2\xA4\xB5\xA4\xA4\xA1\xA3";

// Runs an optional hook: one that is not set is skipped, and a return value is dropped. The
// restore steps in HandleDeviceLost, whose results matter, therefore test and call their hooks
// directly.
template <typename F, typename... A>
void Call(F* hook, A... args) {
  if (hook) hook(args...);
}

// A forced reset of a device that lost nothing (a full-screen toggle): the
// back buffer takes the new mode's size and the picture its placement, and
// every texture stays as it is. Should the device not come back, the full
// reset is left to be asked for.
int ChangePresentation() {
  // Both caches are reset while the device resources still exist; releasing and recreating comes
  // after. On failure only the pending flag is left behind, since no texture has been dropped
  // here.
  SetDrawMode(kDrawModeReset);
  BindTexture(nullptr);
  ReleaseDeviceResources();
  if (RecreateDeviceResources()) return 1;
  g_DeviceRestorePending = 1;
  return 0;
}

// Fills the table with 64-pixel tile positions that wind clockwise from the outer edge inwards,
// one tile per pass of the loop. Each turn pulls in the bound of the side just finished, so the
// next ring runs inside it.
void BuildSpiralTable() {
  // Without the table its users see no tiles rather than a count to read past.
  g_SpiralTable = new (std::nothrow) SpiralTile[kSpiralTiles]();
  g_SpiralTileCount = g_SpiralTable ? kSpiralTiles : 0;
  if (!g_SpiralTable) return;
  int x = 0, y = -56, direction = 0;  // right, down, left, up
  // The bounds are not symmetric: right and bottom are compared with <, left and top with >=, so
  // left = 64 still lets x reach 0. The first ring is 20 tiles along y = -56 (x 0 to 1216), 12
  // down to y = 712, 19 back to x = 0 and 11 up to y = 8. The second ring then starts at (64, 8)
  // with right at 1152.
  int top = 8, left = 64, bottom = 656, right = 1216;
  for (int i = 0; i < kSpiralTiles; ++i) {
    g_SpiralTable[i] = SpiralTile{x, y};
    switch (direction) {
      case 0:
        if (x < right) {
          x += 64;
        } else {
          top += 64;
          direction = 1;
          y += 64;
        }
        break;
      case 1:
        if (y < bottom) {
          y += 64;
        } else {
          right -= 64;
          direction = 2;
          x -= 64;
        }
        break;
      case 2:
        if (x >= left) {
          x -= 64;
        } else {
          bottom -= 64;
          direction = 3;
          y -= 64;
        }
        break;
      default:
        if (y >= top) {
          y -= 64;
        } else {
          left += 64;
          direction = 0;
          x += 64;
        }
        break;
    }
  }
}

// Draws what lies on boundary `band`, between the objects below kBandLimits[band] and those at or
// above it. Weather and emitter field have two layers, on boundaries 0 and 1; the text sprites
// have theirs on 2 and 3.
void CallBandHooks(int band, int sel, int map) {
  const RenderHooks& h = g_RenderHooks;
  switch (band) {
    case 0:
      Call(h.drawWeather, 0, map);
      Call(h.drawEmitterField, 0);
      Call(h.drawFrameBars, sel, map);
      break;
    case 1:
      Call(h.drawWeather, 1, map);
      Call(h.drawEmitterField, 1);
      break;
    case 2: Call(h.drawTextSprites, 0, sel, map); break;
    case 3: Call(h.drawTextSprites, 1, sel, map); break;
    default: break;
  }
}

// One walk of the table in ascending priority, with the hooks at each band
// boundary. A capture frame leaves out the objects marked for it.
void DrawBands(int sel, int map, bool capture) {
  GraphicObject* const* table = sel ? g_ObjectTable : g_BackupObjectTable;
  const int count = sel ? g_ObjectCount : g_BackupObjectCount;
  // Counts the boundaries already passed. An object that skips bands still triggers every boundary
  // on the way: if the first one lies between kBandLimits[2] and kBandLimits[3], the hooks of 0, 1
  // and 2 run before it is drawn. Boundaries no object reached are run after the loop, so each
  // runs once per walk even with an empty table.
  int band = 0;
  for (int i = 0; i < count && i < kMaxGraphicObjects; ++i) {
    GraphicObject* o = table[i];
    if (!o) break;
    while (band < 4 && o->priority >= kBandLimits[band]) CallBandHooks(band++, sel, map);
    // Tested after the boundary hooks, so an object left out of the picture still moves the walk
    // into its band.
    if (capture && (o->defFlags & kDefFlagNoCapture)) continue;
    // Only above the last boundary is an object with a pending load left out; in the lower bands
    // it goes to DrawGraphicObject like the others.
    if (band == 4 && o->pendingLoad) continue;
    DrawGraphicObject(o, sel, map);
  }
  while (band < 4) CallBandHooks(band++, sel, map);
  CloseOpenCaptures();
}

void ClearTarget(uint32_t colour) { gpu::Clear(colour); }

// The display layer's reset of the running back-end.
int ResetRunningBackend(int force) {
  // The device chain can fail and its result is passed on; the other back-ends report success.
  if (IsDeviceMode(g_RenderBackend)) return HandleDeviceLost(force);
  if (IsSoftwareBackend()) ResetDisplayModeSoftware();
  return 1;
}

}  // namespace

void InitVertexScratch() {
  // The index table is the identity, index i naming vertex i. The indices are 16 bits wide, so
  // kVertexScratchSize must not exceed 65536.
  for (int i = 0; i < kVertexScratchSize; ++i) {
    g_VertexScratch[i] = ScreenVertex{0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0.0f, 0.0f};
    g_QuadIndices[i] = static_cast<uint16_t>(i);
  }
}

// Returns 1 once the first frame has been presented, or 0 when the device cannot be started. A
// second start first shuts down the running one.
int InitGraphics(platform::WindowHandle window, const char* caption, uint32_t mode) {
  if (g_GraphicsReady) ShutdownGraphics();
  RegisterDisplayReset();
  const RenderHooks& h = g_RenderHooks;
  if (IsSoftwareMode(mode)) {
    // The pool sees the back-end while it loads: software images keep no tiles.
    g_RenderBackend = mode;
    DetectMmx();
    InitGraphicPool();
    InitSoftwareRenderer(FullscreenFlagOf(mode), window);
    CreateTransitionSurfacesSoftware();
  } else {
    // A result of 1 is the only failure told to the user; any other non-zero result ends the start
    // silently. Both leave g_GraphicsReady unset.
    const int result = InitDirect3D(FullscreenFlagOf(mode));
    if (result == 1) {
      platform::MessageBox(window, kUnsuitableDeviceText, caption, MB_OK);
      return 0;
    }
    if (result != 0) return 0;
    StartImageWorker();
    InitGraphicPool();
    InitVertexScratch();
    Call(h.initScreenTiles);
  }
  for (int i = 0; i < kMaxGraphicObjects; ++i) {
    g_ObjectTable[i] = nullptr;
    g_BackupObjectTable[i] = nullptr;
  }
  g_ObjectCount = 0;
  g_BackupObjectCount = 0;
  // Has to be set before the RedrawScreen call below, which returns at once while graphics are not
  // ready.
  g_GraphicsReady = 1;
  g_ObjectIdSerial = 0;
  g_RenderBackend = mode;
  g_ClearColor = 0;
  BuildSpiralTable();
  Call(h.freeSpriteEmittersAndCameras);
  InitImageBuffers();
  Call(h.setUpFrameBars, 0, 0, 0, 0);
  ResetSnapshotObjectCount();
  RedrawScreen(0);
  PresentScreen(window);
  return 1;
}

// Does nothing unless graphics are ready, so a repeated call is harmless. The ready flag is
// cleared last, after both back-ends' teardown.
void ShutdownGraphics() {
  if (!g_GraphicsReady) return;
  const RenderHooks& h = g_RenderHooks;
  Call(h.freeFrameBars, 0);
  Call(h.freeEmitterField);
  FreeAllImageBuffers();
  DestroyAllObjects();
  StopImageWorker();
  if (IsSoftwareBackend()) {
    FreeTransitionSurfacesSoftware();
    RestoreDisplaySoftware();
    ShutdownGraphicPool();
  } else {
    Call(h.freeTransitionResources);
    Call(h.shutdownTextSprites);
    ShutdownGraphicPool();
    ShutdownDirect3D();
  }
  delete[] g_SpiralTable;
  g_SpiralTable = nullptr;
  g_SpiralTileCount = 0;
  ClearAnimRunList();
  g_GraphicsReady = 0;
}

void RunFrameUpdates() {
  const RenderHooks& h = g_RenderHooks;
  RunAnimations(0);
  Call(h.updateTextReveals);
  Call(h.updateWeather);
  Call(h.updateEmitterField);
  Call(h.stepAllMenuSlides);
  Call(h.updateCursor);
}

int RenderFrame(int advance, int tableSelector, int map) {
  if (advance) RunFrameUpdates();
  // Set after the updates and before drawing, and reduced to 0 or 1 whatever non-zero value the
  // caller passes.
  g_WaveAdvance = advance ? 1 : 0;
  BeginSceneAndClear();
  const int drawn = DrawAllObjects(tableSelector, map);
  // The advance flag doubles as the overlay switch: a frame that does not advance time gets no
  // menus, borders or cursor here.
  EndSceneWithOverlays(advance);
  return drawn;
}

// The result tells whether there was a device to draw on; it is not a count of objects.
int DrawAllObjects(int tableSelector, int map) {
  if (!g_D3DDevice) return 0;
  DrawBands(tableSelector, map, false);
  return 1;
}

void DrawAllObjectsForCapture(int tableSelector) {
  if (!g_D3DDevice) return;
  DrawBands(tableSelector, 0, true);
}

// Draws without running updates or FinishFrame, so a capture neither advances animations nor
// collects deleted objects.
int RenderCaptureFrame(int tableSelector) {
  BeginSceneAndClear();
  DrawAllObjectsForCapture(tableSelector);
  EndSceneWithOverlays(kNoOverlays);
  return 1;
}

void BeginSceneAndClear() {
  if (!g_D3DDevice) return;
  ClearTarget(g_ClearColor);
  gpu::BeginScene();
}

void EndSceneWithOverlays(int overlays) {
  if (!g_D3DDevice) return;
  if (overlays) {
    Call(g_RenderHooks.drawAllPopupMenus);
    DrawScreenBorders();
    Call(g_RenderHooks.drawCursorLayers);
  }
  BindTexture(nullptr);
  gpu::EndScene();
}

void EndSceneWithBorders() {
  if (!g_D3DDevice) return;
  DrawScreenBorders();
  BindTexture(nullptr);
  gpu::EndScene();
}

void FinishFrame() {
  CollectDeletedObjects();
  SaveAllObjectStates();
  Call(g_RenderHooks.freeDeletedTextSprites);
}

void RedrawScreen(uint32_t skipped) {
  if (!g_GraphicsReady) return;
  // Skipped frames advance the animations only. With skipped = 2 the device path makes two
  // RunAnimations(1) calls and then one RunFrameUpdates, so weather, text reveals and the cursor
  // step once, not three times.
  for (uint32_t i = 0; i < skipped; ++i) RunAnimations(1);
  if (IsSoftwareBackend()) {
    ComposeFrameSoftware(kAdvanceFrame, kCurrentState);
    FinishFrame();
    return;
  }
  const FrameReuseHooks& reuse = g_FrameReuseHooks;
  // Asked after the skipped frames' animations have run. On reuse the updates still run, so time
  // goes on, but FinishFrame and the `built` hook are passed over.
  if (reuse.unchanged && reuse.unchanged()) {
    // The screen keeps the frame it shows; the frame end has nothing to do.
    RunFrameUpdates();
    return;
  }
  RenderFrame(kAdvanceFrame, kCurrentState, kMapped);
  FinishFrame();
  if (reuse.built) reuse.built();
}

void FinishTransition() {
  if (!g_GraphicsReady) return;
  if (IsSoftwareBackend()) {
    FinishTransitionSoftware();
  } else {
    Call(g_RenderHooks.endTransition);
  }
  FinishFrame();
}

void FinishScreenEffect() {
  if (!g_GraphicsReady) return;
  Call(g_RenderHooks.renderPlainFrame);
  FinishFrame();
}

void PresentScreen(platform::WindowHandle window) {
  if (IsSoftwareBackend()) {
    PresentScreenSoftware(window);
    return;
  }
  PresentBackBuffer();
}

// The rectangle matters only to the software back-end; the device path repaints the whole frame.
// The result is true in every case, even before graphics are ready.
bool RepaintScreenRect(const Rect& rect) {
  if (!g_GraphicsReady) return true;
  if (IsSoftwareBackend()) {
    RepaintSoftware(FullscreenFlagOf(g_RenderBackend), rect);
    return true;
  }
  RepaintFrameD3D(FullscreenFlagOf(g_RenderBackend));
  return true;
}

// Does nothing in full screen. No updates run, so a repaint shows the current state again without
// moving time on.
void RepaintFrameD3D(int fullscreen) {
  if (fullscreen) return;
  // The pop-up menus are overlays of this frame: the advance flag is 0, so
  // they are drawn inside the scene here.
  g_WaveAdvance = 0;
  BeginSceneAndClear();
  DrawAllObjects(kCurrentState, kMapped);
  Call(g_RenderHooks.drawAllPopupMenus);
  EndSceneWithOverlays(kNoOverlays);
  PresentBackBuffer();
}

// Draws the objects with low <= priority < high on a cleared target, without the band hooks. With
// 100 and 200, priority 100 is drawn and 200 is not.
void DrawObjectRange(int32_t low, int32_t high) {
  if (g_GraphicsReady && IsSoftwareBackend()) {
    DrawObjectRangeSoftware(low, high);
    return;
  }
  if (!g_GraphicsReady || !g_D3DDevice) return;
  ClearTarget(0);
  gpu::BeginScene();
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (o->priority >= low && o->priority < high) DrawGraphicObject(o, kCurrentState, kUnmapped);
  }
  CloseOpenCaptures();
  BindTexture(nullptr);
  gpu::EndScene();
}

int DrawThumbnailObjects(int width, int height) {
  if (!g_GraphicsReady || !g_D3DDevice) return 0;
  ClearTarget(0);
  gpu::BeginScene();
  // Scales from screen to thumbnail size, separately for each axis: a width of half kScreenWidth
  // gives sx = 0.5.
  const float sx = static_cast<float>(width) / static_cast<float>(kScreenWidth);
  const float sy = static_cast<float>(height) / static_cast<float>(kScreenHeight);
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    // Ends the walk instead of skipping, which relies on the table being in ascending priority.
    if (o->priority >= kLevelPriorityStep) break;
    // Every bit of kStateBitsDrawn must be set; an object with only some of them is left out.
    if ((o->current.bits & kStateBitsDrawn) != kStateBitsDrawn) continue;
    if (o->thumbnailName[0] != '\0') {
      DrawThumbnailObject(o, sx, sy);
    } else {
      DrawGraphicObjectScaled(o, sx, sy);
    }
  }
  CloseOpenCaptures();
  BindTexture(nullptr);
  gpu::EndScene();
  return 1;
}

void RegisterDisplayReset() { RegisterDisplayResetCallback(&ResetRunningBackend); }

// Returns 1 when the device is usable and 0 when the caller has to try again. An unforced call on
// a device still lost changes nothing. A healthy device needs no work, or only the lighter
// ChangePresentation when forced. Any other case runs the full chain.
int HandleDeviceLost(int force) {
  const int32_t level = TestDeviceCooperative();
  if (!force && level == gpu::kErrDeviceLost) return 0;
  if (level == gpu::kOk) return force ? ChangePresentation() : 1;
  // From here until the last restore the device counts as not reset: a
  // step that fails leaves the reset to be asked for again.
  g_DeviceRestorePending = 1;
  const RenderHooks& h = g_RenderHooks;
  if (g_D3DDevice) {
    SetDrawMode(kDrawModeReset);
    BindTexture(nullptr);
  }
  Call(h.prepareMoviesForDeviceReset);
  Call(h.releaseTransitionForDeviceReset);
  DropPoolTextures();
  Call(h.releaseGlyphAtlasTextures);
  ReleaseDeviceResources();
  // Each restore step runs only if the one before succeeded, and the device resources come first
  // because the rest is rebuilt on them. A restore hook that is not set counts as success. An
  // early return keeps g_DeviceRestorePending at 1.
  if (!RecreateDeviceResources()) return 0;
  if (!RestorePoolTextures()) return 0;
  if (h.restoreGlyphAtlasTextures && !h.restoreGlyphAtlasTextures()) return 0;
  if (h.restoreTransitionAfterDeviceReset && !h.restoreTransitionAfterDeviceReset()) return 0;
  if (h.restoreMoviesAfterDeviceReset && !h.restoreMoviesAfterDeviceReset()) return 0;
  g_DeviceRestorePending = 0;
  return 1;
}
