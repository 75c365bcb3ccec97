#include "graphics/graphics_hooks.h"

#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_table.h"

void RegisterGraphicsHooks() {
  g_ObjectOwnedHooks.destroyAnim = &DestroyAnimController;
  g_ObjectRefHandlers.stopMotions = &StopQueueObjectMotions;
  g_ObjectRefHandlers.retargetMotions = &RetargetQueueObject;
}
