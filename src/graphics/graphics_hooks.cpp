/*
 * Connects the object table, layer animations and motion queues to functions they reach through
 * pointers: playing sounds, destroying animation controllers, and stopping or retargeting motions.
 * RegisterGraphicsHooks stores the pointers, and small adapters turn a cue's arguments into sound
 * requests. It also registers a test that searches the object table and the layers' children for
 * one that still changes by itself.
 */
#include "graphics/graphics_hooks.h"

#include "core/capacities.h"
#include "graphics/frame_reuse.h"
#include "graphics/graphic_object.h"
#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_table.h"
#include "sound/sound_requests.h"

namespace {

void PlayAnimSoundEffect(const char* name, int32_t group) {
  PlaySoundEffect(LoadSoundEffect(name, -1 /* a new id */, kCentrePan, group), 0);
}

void PlayAnimVoice(const char* name, int32_t panIndex, int32_t id, int32_t volume) {
  PlayVoice(name, panIndex, id, volume);
}

void PlayAnimBgm(const char* name, int32_t loop, int32_t fadeMs) {
  LoadBgm(name, loop);
  CrossfadeBgm(fadeMs);
}

void PlayMotionSoundCue(int32_t id, int32_t loop) { PlaySoundEffect(id, loop); }

// A layer that changes by itself from frame to frame, or whose next frame
// is not laid out yet.
bool LayerMovesByItself(const GraphicObject* o, int depth) {
  // A null layer, or nesting deeper than the object capacity as a cycle of children would give,
  // counts as moving, so the recursion ends with the cautious answer.
  if (!o || depth > kMaxGraphicObjects) return true;
  if (o->pendingLoad || o->movie || ObjectKind(o->drawMode) == kObjectKindMovie || o->current.wave.active ||
      (o->current.flags & (kStateDeleted | kStateNew))) {
    return true;
  }
  for (uint32_t i = 0; i < o->childCount; ++i) {
    if (LayerMovesByItself(o->children[i], depth + 1)) return true;
  }
  return false;
}

bool LayersMoveByThemselves() {
  // A non-empty run list settles the answer without walking the table.
  if (g_AnimRunList) return true;
  for (int i = 0; i < g_ObjectCount && i < kMaxGraphicObjects; ++i) {
    if (LayerMovesByItself(g_ObjectTable[i], 0)) return true;
  }
  return false;
}

}  // namespace

void RegisterGraphicsHooks() {
  g_ObjectOwnedHooks.destroyAnim = &DestroyAnimController;
  g_ObjectRefHandlers.stopMotions = &StopQueueObjectMotions;
  g_ObjectRefHandlers.retargetMotions = &RetargetQueueObject;
  // The sound cues of layer animations and motion queues.
  g_AnimHooks.playSoundEffectFile = &PlayAnimSoundEffect;
  g_AnimHooks.playVoice = &PlayAnimVoice;
  g_AnimHooks.playBgmFile = &PlayAnimBgm;
  g_MotionHooks.playSoundEffect = &PlayMotionSoundCue;
  AddMovesByItselfHook(&LayersMoveByThemselves);
}
