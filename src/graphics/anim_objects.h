// The animations of one object: its ten animation slots, played, paused and
// stopped together with its children's.
#pragma once

#include <cstdint>

#include "graphics/anim_codes.h"
#include "graphics/graphic_object.h"

// Loads the file into the slot (0 to 9) and names it in the object's
// definition block so that save files bring it back; 0 for a bad slot.
int AttachObjectAnim(GraphicObject* object, int32_t slot, const char* fileName);
void SetObjectAnimsPaused(GraphicObject* object, uint8_t paused, int withChildren);
void PlayObjectAnimTrack(GraphicObject* object, int32_t trackType);
void SetObjectAnimCallback(GraphicObject* object, int32_t callbackType, void* control, int32_t data);
bool HasObjectAnimLoaded(const GraphicObject* object);
// True when some controller of the object can call a control back at the
// end of a look.
bool ObjectAnimCanCallBack(const GraphicObject* object);
void RestartObjectAnims(GraphicObject* object, int32_t resetMode);
// 0 for a slot outside 0 to 9.
int PlayObjectAnimSlot(GraphicObject* object, int32_t slot, int withChildren, int32_t resetMode);
void StopObjectAnims(GraphicObject* object);
void StopObjectAnimSlot(GraphicObject* object, int32_t slot);

// For the object creators: a controller in the slot loaded from the record
// (its graphic name expands the file's templates). Returns the load's
// no-image-commands flag, 1 when nothing could be made.
int CreateObjectAnimSlot(GraphicObject* object, int32_t slot, const AnimSlotRecord& record, int32_t colourType,
                         uint8_t autoplay);
// Clones every controller of the source into the copy.
void CloneObjectAnims(const GraphicObject* source, GraphicObject* copy);
// Re-colours every controller's images; 0 when one cannot be made.
int RecolorObjectAnims(GraphicObject* object, int32_t colourType);
// True when some controller's streams draw into the object's image.
bool ObjectAnimsDrawIntoImage(const GraphicObject* object);
