/*
 * Resets the play state, freeing the image buffers first, which waits for their pending jobs while
 * the worker runs.
 */
#include "graphics/graphics_state.h"

#include "graphics/image_buffers.h"
#include "graphics/image_worker.h"
#include "graphics/layer_animation.h"
#include "graphics/object_table.h"
#include "graphics/software_transitions.h"

void ResetGraphicsState() {
  FreeAllImageBuffers();
  g_ImageWorkerJobDelay.store(nullptr);
  ResetObjectTable();
  ResetSoftwareTransitionState();
  ResetLayerAnimationState();
}
