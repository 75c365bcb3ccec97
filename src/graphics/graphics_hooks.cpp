#include "graphics/graphics_hooks.h"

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
}
