// Device start and stop, textures and surfaces, presentation and the
// device-loss path.
#include "graphics/display_layer.h"

#include "core/capacities.h"
#include "graphics/display_self_test.h"
#include "graphics/draw_mode.h"
#include "graphics/render_state.h"
#include "graphics/screen_map.h"
#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"
#include "system_data/settings.h"

namespace gpu = platform::gpu;

namespace {

constexpr int32_t kErrCreateFailed = gpu::kErrNotAvailable;

DisplayResetCallback g_DisplayResetCallback = nullptr;

// A freed texture may come back at the same address: forget it here.
void ForgetFreedTexture(DisplayTexture* texture) {
  // BindTexture skips a texture equal to g_BoundTexture, so a stale pointer here would leave a new
  // texture at the same address unbound.
  if (g_BoundTexture == texture) g_BoundTexture = nullptr;
}

void CreateStagingTextures() {
  for (int i = 0; i < 5; ++i) {
    // Edges run 16, 32, 64, 128, 256; slot 4 is the one the 256-pixel staging functions use. A
    // filled slot is kept, so calling this again makes only what is absent.
    if (!g_StagingTextures[i]) g_StagingTextures[i] = CreateSquareTexture(16 << i, 0);
  }
}

void ReleaseStagingTextures() {
  for (int i = 4; i >= 0; --i) {
    gpu::ReleaseTexture(g_StagingTextures[i]);
    g_StagingTextures[i] = nullptr;
  }
}

void ReleaseCaptureSurface() {
  gpu::ReleaseSurface(g_CaptureSurface);
  g_CaptureSurface = nullptr;
}

void ReleaseDevice() {
  if (g_D3DDevice) gpu::DestroyDevice();
  g_D3DDevice = nullptr;
  g_BoundTexture = nullptr;
}

void ReleaseContext() {
  ReleaseDevice();
  if (g_D3D) gpu::CloseContext();
  g_D3D = nullptr;
}

// Makes or resets the device with a back buffer of width x height.
bool MakeDevice(int width, int height) {
  // A failed reset leaves g_D3DDevice set, so the caller decides whether to drop the device or the
  // whole context.
  if (g_D3DDevice) {
    g_BoundTexture = nullptr;  // a reset unbinds every stage
    return gpu::ResetDevice(width, height);
  }
  g_D3DDevice = gpu::CreateDevice(width, height);
  return g_D3DDevice != nullptr;
}

void MakeCaptureSurface(int width, int height) {
  ReleaseCaptureSurface();
  g_CaptureSurface = gpu::CreateOffscreenSurface(width, height, false);
}

// Undoes the start in reverse. The shaders go first because ReleasePixelShaders puts the draw mode
// back through the device, and the context goes last. InitDirect3D also calls this half-way
// through a start, when later resources are still null.
void ReleaseEverything() {
  ReleasePixelShaders();
  ReleaseStagingTextures();
  ReleaseCaptureSurface();
  ReleaseContext();
  gpu::ClipCursor(nullptr);
  g_DeviceRestorePending = 0;
  g_MaxTextureSize = 0;
}

}  // namespace

int32_t ChooseDeviceFormats() {
  // The GL device draws into a 32-bit back buffer and keeps every texture
  // as 32-bit ARGB.
  g_BackBufferFormat = kFormatX8R8G8B8;
  // WriteStaging256Pixels hands this format to ConvertPixels, where it selects the plain row copy.
  g_TextureFormat = kFormatA8R8G8B8;
  return 0;
}

// Kind 0 asks whether the exact mode exists and leaves the sizes alone; any other kind replaces
// them with a mode at least that large. The outputs are written only on success, and a null
// refresh means any rate will do.
bool FindDisplayMode(int kind, uint32_t* width, uint32_t* height, uint32_t* refresh) {
  if (!width || !height) return false;
  const int n = gpu::DisplayModeCount();
  if (kind == 0) {
    for (int i = 0; i < n; ++i) {
      uint32_t w, h, r;
      if (!gpu::GetDisplayMode(i, &w, &h, &r)) continue;
      if (w == *width && h == *height && (!refresh || r == *refresh)) return true;
    }
    return false;
  }
  bool found = false;
  uint32_t bestW = 0, bestH = 0, bestR = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t w, h, r;
    if (!gpu::GetDisplayMode(i, &w, &h, &r) || w < *width || h < *height) continue;
    // A candidate must be no larger in both directions to replace the best. Asked for 1280 x 720
    // with modes 1920 x 1080, 1280 x 1024, 1366 x 768 in that order, the second replaces the
    // first, but the third is wider than 1280 and is passed over. Among equal sizes the last one
    // listed wins, with its refresh rate.
    if (!found || (w <= bestW && h <= bestH)) {
      bestW = w;
      bestH = h;
      bestR = r;
      found = true;
    }
  }
  if (!found) return false;
  *width = bestW;
  *height = bestH;
  if (refresh) *refresh = bestR;
  return true;
}

// Returns 0 on success, whereas CreateDeviceFullscreen returns 1, so callers must compare each
// with its own value. Failure closes the context too, which is why RecreateDeviceResources may
// have to open it again.
int32_t CreateDeviceWindowed() {
  if (!g_D3D || !MakeDevice(kScreenWidth, kScreenHeight)) {
    ReleaseCaptureSurface();
    ReleaseContext();
    return kErrCreateFailed;
  }
  MakeCaptureSurface(kScreenWidth, kScreenHeight);
  gpu::ClipCursor(nullptr);
  return 0;
}

int CreateDeviceFullscreen() {
  const int mode = g_FullscreenMode;
  // Mode 0 uses the game's screen size, mode 1 a display mode that covers it, modes 2 and 3 the
  // desktop size. Mode 3 also refuses a desktop smaller than the screen in either direction.
  if (!g_D3D || mode < 0 || mode > 3) return 0;
  uint32_t w = kScreenWidth, h = kScreenHeight;
  if (mode == 1) {
    if (!FindDisplayMode(1, &w, &h, nullptr)) return 0;
  } else if (mode >= 2) {
    if (!gpu::GetDesktopSize(&w, &h)) return 0;
    if (mode == 3 && (w < static_cast<uint32_t>(kScreenWidth) || h < static_cast<uint32_t>(kScreenHeight))) return 0;
  }
  bool ok;
  if (g_D3DDevice) {
    ok = MakeDevice(static_cast<int>(w), static_cast<int>(h));
    // When a reset fails, modes 0 and 1 give up and close the context, while modes 2 and 3 try
    // once more with a new device.
    if (!ok && mode < 2) {
      ReleaseContext();
      return 0;
    }
    if (!ok) {
      // MakeDevice only resets while g_D3DDevice is set, so the old device must go before a new
      // one can be created.
      ReleaseDevice();
      ok = MakeDevice(static_cast<int>(w), static_cast<int>(h));
    }
  } else {
    ok = MakeDevice(static_cast<int>(w), static_cast<int>(h));
  }
  if (!ok) return 0;
  g_BackBufferWidth = w;
  g_BackBufferHeight = h;
  PixelRect clip;
  if (PlaceScreenPicture(mode, w, h, &clip)) {
    gpu::GpuRect r{clip.left, clip.top, clip.right, clip.bottom};
    gpu::ClipCursor(&r);
  } else {
    gpu::ClipCursor(nullptr);
  }
  // The surface has to match the new back buffer: CaptureBackBuffer copies into it, and
  // ReadCapturedPixels checks its bounds against its size.
  MakeCaptureSurface(static_cast<int>(w), static_cast<int>(h));
  return 1;
}

int InitDirect3D(int fullscreen) {
  g_D3D = gpu::OpenContext(nullptr);
  if (!g_D3D) {
    ReleaseEverything();
    return 2;
  }
  gpu::SetTextureFreedHook(&ForgetFreedTexture);
  if (ChooseDeviceFormats() != 0) {
    ReleaseEverything();
    return 2;
  }
  bool created = fullscreen ? CreateDeviceFullscreen() == 1 : CreateDeviceWindowed() == 0;
  if (!created) {
    ReleaseEverything();
    return 2;
  }
  // Must be set before the draw-mode reset below, which is where SetDrawMode passes the setting to
  // the device.
  g_AntialiasedLines = g_PConfigFlags & 1;
  SetDrawMode(kDrawModeReset);
  gpu::Clear(0);
  if (gpu::MaxTextureSize() < 2048) {
    ReleaseEverything();
    return 2;
  }
  g_MaxTextureSize = gpu::MaxTextureSize();
  // The GL device takes textures of any size, so both render-target sizes
  // are tried by the self-test.
  g_RenderTargetLevel = 1;
  CreateStagingTextures();
  DisplayTexture* target = CreateSquareTexture(16, 1);
  if (!target) {
    ReleaseEverything();
    return 2;
  }
  // A failed self-test is the one case that returns 1, device unsuitable; the other failures
  // return 2. The target is released before the verdict is acted on, while the device still
  // exists.
  bool passed = RunDisplaySelfTest(target);
  gpu::ReleaseTexture(target);
  if (!passed) {
    ReleaseEverything();
    return 1;
  }
  // A shader that does not build would draw wrong pictures: refuse the start.
  if (!CreatePixelShaders()) {
    ReleaseEverything();
    return 2;
  }
  ResetPresentParity();
  g_ScreenMapSuspendCount = 0;
  return 0;
}

int ShutdownDirect3D() {
  ReleaseEverything();
  return 1;
}

DisplayTexture* CreateSquareTexture(int size, int renderTarget) {
  if (!g_D3DDevice) return nullptr;
  DisplayTexture* texture = gpu::CreateTexture(size, size, renderTarget != 0);
  // A refused render target falls back to a plain texture, so a non-null result does not prove
  // that it can be drawn into.
  if (!texture && renderTarget) texture = gpu::CreateTexture(size, size, false);
  return texture;
}

DisplayTexture* CreateRenderTargetTexture(int width, int height) {
  if (!g_D3DDevice) return nullptr;
  return gpu::CreateTexture(width, height, true);
}

DisplaySurface* CreateOffscreenSurface(int width, int height, int defaultPool) {
  if (!g_D3DDevice) return nullptr;
  return gpu::CreateOffscreenSurface(width, height, defaultPool != 0);
}

void FillSurface(DisplaySurface* surface, uint32_t colour) {
  if (!g_D3DDevice || !surface) return;
  gpu::ColorFill(surface, nullptr, colour);
}

void ReleaseDisplayTexture(DisplayTexture* texture) { gpu::ReleaseTexture(texture); }
void ReleaseDisplaySurface(DisplaySurface* surface) { gpu::ReleaseSurface(surface); }

void PresentBackBuffer() {
  if (!g_D3DDevice) return;
  gpu::Present();
  // The parity starts at 1. One present makes it 0, which lets PresentIfParityClear present once
  // more and bring it back to 1; a second call to that function then does nothing.
  g_PresentParity ^= 1;
}

void PresentIfParityClear() {
  if (g_D3DDevice && g_PresentParity == 0) PresentBackBuffer();
}

void ResetPresentParity() { g_PresentParity = 1; }

int32_t TestDeviceCooperative() {
  if (!g_D3DDevice) return gpu::kErrDeviceNotReset;
  const int32_t level = gpu::TestCooperativeLevel();
  // A reset whose restore failed is not over, whatever the device says.
  if (level == gpu::kOk && g_DeviceRestorePending) return gpu::kErrDeviceNotReset;
  return level;
}

// Drops what must be rebuilt around a reset but keeps the device and context, unlike
// ReleaseEverything. RecreateDeviceResources is the counterpart.
void ReleaseDeviceResources() {
  ReleasePixelShaders();
  ReleaseStagingTextures();
  ReleaseCaptureSurface();
  gpu::ClipCursor(nullptr);
}

bool RecreateDeviceResources() {
  if (!g_D3D) {
    g_D3D = gpu::OpenContext(nullptr);
    if (!g_D3D) return false;
    gpu::SetTextureFreedHook(&ForgetFreedTexture);
  }
  bool ok = IsFullScreenSetting() ? CreateDeviceFullscreen() == 1 : CreateDeviceWindowed() == 0;
  if (ok) {
    // The draw-state caches may still describe the device before the reset. The reset word writes
    // the base states without comparing and sets the caches to match; without it, later draw modes
    // could be skipped as unchanged.
    SetDrawMode(kDrawModeReset);
    gpu::Clear(0);
    CreateStagingTextures();
    ok = CreatePixelShaders();
    ResetPresentParity();
  }
  if (!ok) {
    ReleaseStagingTextures();
    ReleaseCaptureSurface();
  }
  return ok;
}

void DrawScreenBorders() {
  if (!g_D3DDevice || !IsFullScreenSetting() || g_FullscreenMode == 0 || g_BorderQuadCount == 0) return;
  SetDrawMode(kDrawModeColour);
  BindTexture(nullptr);
  // Zero has already returned above; a count other than 4 draws two quads.
  const int quads = g_BorderQuadCount == 4 ? 4 : 2;
  for (int i = 0; i < quads; ++i) {
    gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, g_BorderQuads[i], sizeof(ScreenVertex));
  }
}

void RestoreDisplayMode() {
  // Neither back-end changes the display mode on the way out: full screen
  // is a desktop-sized window.
}

void RegisterDisplayResetCallback(DisplayResetCallback callback) { g_DisplayResetCallback = callback; }

// With graphics not started or no callback registered there is nothing to reset, and that counts
// as success.
int ResetDisplayDevice(int force) {
  if (!g_GraphicsReady || !g_DisplayResetCallback) return 1;
  return g_DisplayResetCallback(force);
}

int32_t CheckDisplayDevice() {
  if (!g_GraphicsReady) return 0;
  if (IsDeviceMode(g_RenderBackend)) return TestDeviceCooperative();
  return 0;
}
