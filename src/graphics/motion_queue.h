// Timed animation of object properties.
#pragma once

#include <cstdint>

class CMotionQueue {
 public:
  // Advances the queue to now (-1 finishes every track); 1 when it is finished.
  int UpdateMotionQueue(int32_t now);
};

// Stops every track and frees the queue.
void DestroyMotionQueue(CMotionQueue* queue);
