/*
 * Turns quads into pairs of triangles in one static array and draws them in a single call once
 * 4096 are held or on Flush. Since the batch object holds only a count, the vertices of two open
 * batches would overwrite each other.
 */
#include "effects/effect_quads.h"

#include <cstddef>

#include "graphics/screen_map.h"
#include "platform/gl_device.h"

namespace gpu = platform::gpu;

namespace {

// Six vertices a quad; a full batch stays inside one vertex stream.
constexpr int kQuadsPerBatch = 4096;
ScreenVertex g_EffectBatch[kQuadsPerBatch * 6];

}  // namespace

ScreenVertex EffectVertex(float x, float y, uint32_t colour, float u, float v, int map) {
  if (map) {
    x = MapXToScreen(x);
    y = MapYToScreen(y);
  }
  return ScreenVertex{x, y, 0.0f, 1.0f, colour, 0, u, v};
}

void EffectQuadBatch::Add(const ScreenVertex (&q)[4]) {
  ScreenVertex* v = &g_EffectBatch[static_cast<size_t>(count_) * 6];
  v[0] = q[0];
  v[1] = q[1];
  v[2] = q[2];
  // The second triangle shares the edge q[1]-q[2] and keeps the winding of the first.
  v[3] = q[1];
  v[4] = q[3];
  v[5] = q[2];
  if (++count_ == kQuadsPerBatch) Flush();
}

void EffectQuadBatch::Flush() {
  if (count_ > 0) {
    gpu::DrawPrimitiveUP(gpu::kTriangleList, static_cast<uint32_t>(count_) * 2, g_EffectBatch, sizeof(ScreenVertex));
  }
  count_ = 0;
}
