// Stand-in until the script's image buffers exist.
#include "graphics/image_buffers.h"

void FreeAllImageBuffers() {}
