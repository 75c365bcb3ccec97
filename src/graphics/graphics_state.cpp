#include "graphics/graphics_state.h"

#include "graphics/image_buffers.h"
#include "graphics/objects.h"

void ResetGraphicsState() {
  FreeAllImageBuffers();
  ResetObjectTable();
}
