// Stand-ins until the frame renderer, the object table, the motion queue and
// the graphic pool exist. Blank masks are real buffers so that index maps
// work; named masks are not found.
#include "graphics/display_layer.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/graphic_pool.h"
#include "graphics/motion_queue.h"
#include "graphics/objects.h"
#include "platform/gl_device.h"

#include <map>
#include <memory>

uint32_t g_RenderBackend = 0;
int g_GraphicsReady = 0;

int HandleDeviceLost(int /*force*/) {
  BindTexture(nullptr);
  ReleaseDeviceResources();
  return RecreateDeviceResources() ? 1 : 0;
}

void RedrawScreen(uint32_t) {
  BeginSceneAndClear();
  EndSceneWithOverlays(0);
}
void FinishTransition() {}
void FinishScreenEffect() {}
void SetStateBitsAtPriority(int32_t, int32_t) {}
void ClearObjectLinks(GraphicObject*) {}
int CMotionQueue::UpdateMotionQueue(int32_t) { return 1; }

namespace {

struct StubMask {
  std::unique_ptr<uint8_t[]> pixels;
  int32_t width;
  int32_t height;
};

std::map<const void*, StubMask>& StubMasks() {
  static std::map<const void*, StubMask> masks;
  return masks;
}

}  // namespace

uint8_t* LoadMaskImage(uint32_t packedSize, const char* name, int32_t* width, int32_t* height) {
  (void)name;
  int32_t w = static_cast<int32_t>(packedSize >> 16);
  int32_t h = static_cast<int32_t>(packedSize & 0xFFFF);
  if (packedSize == 0 || w == 0 || h == 0) return nullptr;
  StubMask mask{std::make_unique<uint8_t[]>(static_cast<size_t>(w) * h), w, h};
  for (int32_t i = 0; i < w * h; ++i) mask.pixels[i] = 255;
  uint8_t* key = mask.pixels.get();
  StubMasks()[key] = std::move(mask);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return key;
}

void FillGraphicImageRect(const void* key, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t value) {
  auto it = StubMasks().find(key);
  if (it == StubMasks().end()) return;
  StubMask& m = it->second;
  for (int32_t row = y; row < y + height; ++row) {
    for (int32_t col = x; col < x + width; ++col) {
      if (row >= 0 && row < m.height && col >= 0 && col < m.width) m.pixels[row * m.width + col] = value;
    }
  }
}

void ReleaseGraphicImageByKey(const void* key) { StubMasks().erase(key); }

platform::CriticalSection g_GraphicPoolLock;
int g_GraphicPoolReady = 0;
void ClearGraphicPoolEntries() {}
void ReleaseAllGraphicPoolEntries() {}

// Until the renderer exists, graphics start and stop the display device
// and every frame shows the cleared back buffer.
int InitGraphics(platform::WindowHandle window, const char*, uint32_t mode) {
  if (g_GraphicsReady) ShutdownGraphics();
  if (InitDirect3D((mode & 0x80000000u) ? 1 : 0) != 0) return 0;
  InitGraphicPool();
  g_GraphicsReady = 1;
  g_RenderBackend = mode;
  RedrawScreen(0);
  PresentScreen(window);
  return 1;
}
void ShutdownGraphics() {
  if (!g_GraphicsReady) return;
  ShutdownGraphicPool();
  ShutdownDirect3D();
  g_GraphicsReady = 0;
}
void PresentScreen(platform::WindowHandle) { PresentBackBuffer(); }
bool RepaintScreenRect(const Rect&) { return true; }
void BeginSceneAndClear() {
  if (!g_D3DDevice) return;
  platform::gpu::BeginScene();
  platform::gpu::Clear(0xFF000000u);
}
void EndSceneWithOverlays(int) {
  if (g_D3DDevice) platform::gpu::EndScene();
}
void DestroyMotionQueue(CMotionQueue*) {}
