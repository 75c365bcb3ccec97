// ANM files: the whole-file checks, then every stream of an accepted file
// played for a few frames on a layer of its own (images are not loaded).
// Files over 4 KB and more than 8 frames add run time, not paths: a stream
// that forks every step doubles its live tracks each frame.
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/anim_file.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_hooks.h"
#include "graphics/layer_animation.h"
#include "graphics/object_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxFile = 4096;
  constexpr int kFrames = 8;
  AnimFileLayout layout;
  if (size > kMaxFile || !ParseAnimFile(data, size, &layout)) return 0;
  // The object table frees the controller through the entry the engine's
  // start fills.
  RegisterGraphicsHooks();
  g_GraphicsReady = 1;
  GraphicObject* object = AllocGraphicObject();
  if (!object) return 0;
  object->current.zoomX = object->current.zoomY = 100.0f;
  object->current.bits = 7;
  auto* controller = new CAnimController();
  object->anim[0] = controller;
  AnimData& anim = controller->data;
  anim.file = new std::vector<uint8_t>(data, data + size);
  anim.kind = layout.kind;
  std::memcpy(anim.streams, layout.streams, sizeof anim.streams);
  controller->owner = object;
  controller->noImageCommands = CheckAnimStreams(&anim);
  if (layout.kind == 1) {
    controller->PlayDefault(2);
  } else {
    controller->PlayTrack(1 + static_cast<int32_t>(size % 17));
    controller->PlayControlAnim(1 + static_cast<int32_t>(size % 9), nullptr, 0);
  }
  for (int frame = 0; frame < kFrames; ++frame) RunAnimations(0);
  DestroyObjectRecord(object, 1);
  ResetLayerAnimationState();
  g_GraphicsReady = 0;
  return 0;
}
