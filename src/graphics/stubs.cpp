// Stand-ins until the frame renderer exists.
#include "graphics/display_layer.h"
#include "graphics/frame_renderer.h"

uint32_t g_RenderBackend = 0;
int g_GraphicsReady = 0;

int HandleDeviceLost(int /*force*/) {
  BindTexture(nullptr);
  ReleaseDeviceResources();
  return RecreateDeviceResources() ? 1 : 0;
}
