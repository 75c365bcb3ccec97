// Stand-ins until the frame renderer, the object table and the motion queue
// exist.
#include "graphics/display_layer.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/graphic_pool.h"
#include "graphics/image_buffers.h"
#include "graphics/motion_queue.h"
#include "graphics/object_save_block.h"
#include "graphics/objects.h"
#include "platform/gl_device.h"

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
int CMotionQueue::UpdateMotionQueue(int32_t) { return 1; }
void CMotionQueue::StopObjectMotions(GraphicObject*) {}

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
void FreeAllImageBuffers() {}
void DeformObjectQuads(GraphicObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
