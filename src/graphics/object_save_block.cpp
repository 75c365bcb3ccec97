// Stand-in until the layers' pixel operations exist.
#include "graphics/object_save_block.h"

void DeformObjectQuads(GraphicObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
