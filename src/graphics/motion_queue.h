// Timed animation of object properties.
#pragma once

#include <cstdint>

struct GraphicObject;

class CMotionQueue {
 public:
  // Advances the queue to now (-1 finishes every track); 1 when it is finished.
  int UpdateMotionQueue(int32_t now);
  // Finishes every slot that moves the object; null ends every track.
  void StopObjectMotions(GraphicObject* object);
};

// Stops every track and frees the queue.
void DestroyMotionQueue(CMotionQueue* queue);
