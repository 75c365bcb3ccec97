// Stand-in until the layers' pixel operations exist; the call reports the
// layer's id (-1 for none) and the corner offsets.
#include "graphics/object_save_block.h"

#include "core/stand_in_calls.h"
#include "graphics/graphic_object.h"

void DeformObjectQuads(GraphicObject* object, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t dx2,
                       int32_t dy2, int32_t dx3, int32_t dy3) {
  RecordStandInCall("DeformObjectQuads", object != nullptr ? object->id : -1u, dx0, dy0, dx1, dy1, dx2, dy2, dx3,
                    dy3);
}
