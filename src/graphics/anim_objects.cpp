// Per-object animation calls over the ten animation slots, children first.
#include "graphics/anim_objects.h"

#include <cstdio>
#include <new>

#include "graphics/layer_animation.h"

namespace {

// Hands requests about an object's animations to the controllers in its anim array, going down the
// child tree first where the call covers children. A slot holds a controller or null, and the
// loops pass over the empty ones. Attaching or creating an animation destroys the slot's old
// controller before a new one goes in. Slot numbers are compared as unsigned, which refuses
// negative ones too.
bool ValidSlot(int32_t slot) { return static_cast<uint32_t>(slot) < kObjectAnimSlots; }

template <typename Fn>
void ForChildren(GraphicObject* object, Fn fn) {
  for (uint32_t i = 0; i < object->childCount; ++i) {
    if (object->children[i]) fn(object->children[i]);
  }
}

template <typename Fn>
void ForControllers(GraphicObject* object, Fn fn) {
  for (CAnimController* c : object->anim) {
    if (c) fn(c);
  }
}

}  // namespace

int AttachObjectAnim(GraphicObject* object, int32_t slot, const char* fileName) {
  if (!object || !ValidSlot(slot) || !fileName) return 0;
  // The slot is emptied before the allocation, so a failed one leaves null there and not a
  // destroyed controller.
  DestroyAnimController(object->anim[slot]);
  object->anim[slot] = nullptr;
  auto* c = new (std::nothrow) CAnimController();
  if (!c) return 0;
  object->anim[slot] = c;
  c->Load(object, fileName, object->block.colourType, nullptr);
  AnimSlotRecord& record = object->block.anim[slot];
  std::snprintf(record.fileName, sizeof record.fileName, "%s", fileName);
  return 1;
}

void SetObjectAnimsPaused(GraphicObject* object, uint8_t paused, int withChildren) {
  if (!object) return;
  if (withChildren) ForChildren(object, [&](GraphicObject* c) { SetObjectAnimsPaused(c, paused, 1); });
  ForControllers(object, [&](CAnimController* c) { c->SetPaused(paused); });
}

void PlayObjectAnimTrack(GraphicObject* object, int32_t trackType) {
  if (!object) return;
  ForChildren(object, [&](GraphicObject* c) { PlayObjectAnimTrack(c, trackType); });
  ForControllers(object, [&](CAnimController* c) { c->PlayTrack(trackType); });
}

// Children are given no control, so only the controllers of the object first called on receive one
// to tell.
void SetObjectAnimCallback(GraphicObject* object, int32_t callbackType, void* control, int32_t data) {
  if (!object) return;
  ForChildren(object, [&](GraphicObject* c) { SetObjectAnimCallback(c, callbackType, nullptr, 0); });
  ForControllers(object, [&](CAnimController* c) { c->PlayControlAnim(callbackType, control, data); });
}

bool HasObjectAnimLoaded(const GraphicObject* object) {
  if (!object) return false;
  for (const CAnimController* c : object->anim) {
    if (c && c->data.kind != 0) return true;
  }
  return false;
}

bool ObjectAnimCanCallBack(const GraphicObject* object) {
  for (const CAnimController* c : object->anim) {
    if (c != nullptr && c->CanCallBack()) return true;
  }
  return false;
}

// Children always restart with revert; the caller's mode applies to the top object alone.
void RestartObjectAnims(GraphicObject* object, int32_t resetMode) {
  if (!object) return;
  ForChildren(object, [&](GraphicObject* c) { RestartObjectAnims(c, kAnimResetRevert); });
  ForControllers(object, [&](CAnimController* c) {
    c->Stop();
    c->PlayDefault(resetMode);
  });
}

// Stops every slot of the object, not just the one asked for, so that no other slot plays on
// beside it. The result speaks for this object only: 0 when its slot is empty, whatever the
// children did.
int PlayObjectAnimSlot(GraphicObject* object, int32_t slot, int withChildren, int32_t resetMode) {
  if (!object || !ValidSlot(slot)) return 0;
  if (withChildren) ForChildren(object, [&](GraphicObject* c) { PlayObjectAnimSlot(c, slot, 1, resetMode); });
  ForControllers(object, [&](CAnimController* c) { c->Stop(); });
  return object->anim[slot] ? object->anim[slot]->PlayDefault(resetMode) : 0;
}

void StopObjectAnims(GraphicObject* object) {
  if (!object) return;
  ForChildren(object, [&](GraphicObject* c) { StopObjectAnims(c); });
  ForControllers(object, [&](CAnimController* c) { c->Stop(); });
}

// A slot out of range, such as -1, stops all slots and those of the children; a valid one leaves
// the children alone.
void StopObjectAnimSlot(GraphicObject* object, int32_t slot) {
  if (!object) return;
  if (!ValidSlot(slot)) {
    StopObjectAnims(object);
    return;
  }
  if (object->anim[slot]) object->anim[slot]->Stop();
}

// Returns Load's result, or 1 when no controller could be made. Autoplay starts kind 1 only, as
// the streams of the other kinds are picked by track type.
int CreateObjectAnimSlot(GraphicObject* object, int32_t slot, const AnimSlotRecord& record, int32_t colourType,
                         uint8_t autoplay) {
  if (!object || !ValidSlot(slot)) return 1;
  DestroyAnimController(object->anim[slot]);
  auto* c = new (std::nothrow) CAnimController();
  object->anim[slot] = c;
  if (!c) return 1;
  const int flag = c->Load(object, record.fileName, colourType, &record);
  // Files that play by themselves start with the object.
  if (autoplay && c->data.kind == 1) c->PlayDefault(kAnimResetKeep);
  return flag;
}

// The copy's pointers are overwritten without being destroyed, so it must not own controllers yet.
void CloneObjectAnims(const GraphicObject* source, GraphicObject* copy) {
  for (int i = 0; i < kObjectAnimSlots; ++i) {
    copy->anim[i] = source->anim[i] ? source->anim[i]->Clone(copy) : nullptr;
  }
}

// Goes on after a failure so that the remaining slots are still recoloured; the children are not
// visited.
int RecolorObjectAnims(GraphicObject* object, int32_t colourType) {
  int ok = 1;
  ForControllers(object, [&](CAnimController* c) {
    if (!RecolorAnimImages(c, colourType)) ok = 0;
  });
  return ok;
}

// The object must not be null. A controller with nothing loaded is passed over, whatever its flag
// holds.
bool ObjectAnimsDrawIntoImage(const GraphicObject* object) {
  for (const CAnimController* c : object->anim) {
    if (c && c->data.kind != 0 && !c->noImageCommands) return true;
  }
  return false;
}
