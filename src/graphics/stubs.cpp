// Stand-ins until the motion queue, the image buffers and the object save
// block exist.
#include "graphics/image_buffers.h"
#include "graphics/motion_queue.h"
#include "graphics/object_save_block.h"
#include "graphics/objects.h"

int CMotionQueue::UpdateMotionQueue(int32_t) { return 1; }
void CMotionQueue::StopObjectMotions(GraphicObject*) {}
void DestroyMotionQueue(CMotionQueue*) {}
void FreeAllImageBuffers() {}
void DeformObjectQuads(GraphicObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
