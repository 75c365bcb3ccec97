// Stand-ins until the motion queue exists: every queue is finished.
#include "graphics/motion_queue.h"

int CMotionQueue::UpdateMotionQueue(int32_t) { return 1; }
void CMotionQueue::StopObjectMotions(GraphicObject*) {}
void DestroyMotionQueue(CMotionQueue*) {}
