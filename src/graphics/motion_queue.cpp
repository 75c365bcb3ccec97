// Stand-ins until the motion queue exists: every queue is finished. Each call
// reports itself.
#include "graphics/motion_queue.h"

#include "core/stand_in_calls.h"
#include "graphics/graphic_object.h"

int CMotionQueue::UpdateMotionQueue(int32_t now) {
  RecordStandInCall("CMotionQueue::UpdateMotionQueue", now);
  return 1;
}
// Reports the object's id, or -1 for every track.
void CMotionQueue::StopObjectMotions(GraphicObject* object) {
  RecordStandInCall("CMotionQueue::StopObjectMotions", object != nullptr ? object->id : -1u);
}
void DestroyMotionQueue(CMotionQueue*) { RecordStandInCall("DestroyMotionQueue"); }
