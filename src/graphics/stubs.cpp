// Stand-ins until the frame renderer, the object table and the motion queue
// exist.
#include "graphics/display_layer.h"
#include "graphics/frame_renderer.h"
#include "graphics/motion_queue.h"
#include "graphics/objects.h"

uint32_t g_RenderBackend = 0;
int g_GraphicsReady = 0;

int HandleDeviceLost(int /*force*/) {
  BindTexture(nullptr);
  ReleaseDeviceResources();
  return RecreateDeviceResources() ? 1 : 0;
}

void RedrawScreen(uint32_t) {}
void FinishTransition() {}
void FinishScreenEffect() {}
void SetStateBitsAtPriority(int32_t, int32_t) {}
void ClearObjectLinks(GraphicObject*) {}
int CMotionQueue::UpdateMotionQueue(int32_t) { return 1; }
