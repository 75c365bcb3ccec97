// The layers' block of a save image, and the pixel operations on layers.
#pragma once

#include <cstdint>

struct GraphicObject;

// Moves the drawn corners of the layer's quads by offsets interpolated from
// the four corner offsets (top-left, top-right, bottom-left, bottom-right).
void DeformObjectQuads(GraphicObject* object, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t dx2,
                       int32_t dy2, int32_t dx3, int32_t dy3);
