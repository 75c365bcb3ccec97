// Quads of the weather and the sprite field, gathered into triangle lists so
// that thousands of small images reach the device in a few draws.
#pragma once

#include <cstdint>

#include "graphics/display_layer.h"

// A vertex at a game position, mapped to the back buffer when map is set.
ScreenVertex EffectVertex(float x, float y, uint32_t colour, float u, float v, int map);

// Collects quads (top-left, top-right, bottom-left, bottom-right) and draws
// them with the bound texture and draw mode when full, on Flush and at the
// end of its life. One batch is open at a time.
class EffectQuadBatch {
 public:
  EffectQuadBatch() = default;
  ~EffectQuadBatch() { Flush(); }
  EffectQuadBatch(const EffectQuadBatch&) = delete;
  EffectQuadBatch& operator=(const EffectQuadBatch&) = delete;

  void Add(const ScreenVertex (&quad)[4]);
  void Flush();

 private:
  int count_ = 0;
};
