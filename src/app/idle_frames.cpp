// A frame is kept only when it can be proven the same: the game waits on a
// click at the top level, nothing runs that moves by itself (each folder that
// has such a thing says so through g_MovesByItselfHooks), and nothing
// the frame is built from moved since the last frame built: no window
// message or system event came, the script stands where it stood, no
// texture, program or back buffer changed, every layer's record reads as it
// did, and that last build repeated the one before it. Whatever is not known
// here counts as a change.
#include "app/idle_frames.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/display_state.h"
#include "graphics/frame_reuse.h"
#include "graphics/graphic_object.h"
#include "graphics/object_table.h"
#include "graphics/render_state.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_frame_stats.h"
#include "platform/window.h"
#include "script/play_modes.h"
#include "vm/interpreter.h"

namespace {

struct FrameSources {
  uint64_t messages = 0;
  uint64_t pictures = 0;
  uint64_t framesDrawn = 0;
  uint64_t framesReused = 0;
  const void* device = nullptr;
  uint32_t scriptIP = 0;
  int32_t waitState = 0;
  int32_t contextLevel = 0;
  uint32_t playMode = 0;
  uint32_t pendingFx = 0;
  int32_t objectCount = 0;
  uint32_t objectSerial = 0;
  uint32_t clearColour = 0;
  uint32_t backend = 0;
  uint64_t layers = 0;
  uint64_t beside = 0;  // what the folders draw beside the layers
  bool operator==(const FrameSources&) const = default;
};

FrameSources g_Built;
bool g_HaveBuilt = false;
bool g_LastBuildRepeated = false;

// FNV-1a, a word at a time, over the bytes of each layer's record that its
// drawing reads before the geometry it lays out from them: every step is a
// bijection of the digest, so one changed word always changes it. Byte steps
// were most of an idle pass's own time.
void Mix(uint64_t* h, const void* bytes, size_t n) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, b + i, sizeof w);
    *h = (*h ^ w) * 0x100000001B3ull;
  }
  for (; i < n; ++i) *h = (*h ^ b[i]) * 0x100000001B3ull;
}

void MixLayer(uint64_t* h, const GraphicObject* o, int depth) {
  Mix(h, &o, sizeof o);
  if (!o || depth > kMaxGraphicObjects) return;
  const uint32_t words[] = {o->flags,
                            o->drawMode,
                            static_cast<uint32_t>(o->repeat),
                            o->defFlags,
                            o->dirty,
                            static_cast<uint32_t>(o->priority),
                            static_cast<uint32_t>(o->width),
                            static_cast<uint32_t>(o->height),
                            static_cast<uint32_t>(o->drawKind),
                            static_cast<uint32_t>(o->quadCount),
                            static_cast<uint32_t>(o->pointMode),
                            o->inheritFlags,
                            o->childCount};
  Mix(h, words, sizeof words);
  const void* pointers[] = {o->image, o->textures, o->parent, o->attachedTo};
  Mix(h, pointers, sizeof pointers);
  Mix(h, &o->current, offsetof(ObjectState, geometry));
  for (uint32_t i = 0; i < o->childCount; ++i) MixLayer(h, o->children[i], depth + 1);
}

uint64_t LayerDigest() {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < g_ObjectCount && i < kMaxGraphicObjects; ++i) MixLayer(&h, g_ObjectTable[i], 0);
  return h;
}

FrameSources TakeSources() {
  FrameSources s;
  s.messages = platform::WindowMessageSerial();
  s.pictures = platform::gpu::PictureSourceSerial();
  const platform::gpu::FrameStats stats = platform::gpu::GetFrameStats();
  s.framesDrawn = stats.framesDrawn;
  s.framesReused = stats.framesReused;
  s.device = g_D3DDevice;
  s.scriptIP = g_ScriptIP;
  s.waitState = g_WaitState;
  s.contextLevel = g_ContextLevel;
  s.playMode = g_PlayModeFlags;
  s.pendingFx = g_PendingFx;
  s.objectCount = g_ObjectCount;
  s.objectSerial = g_ObjectIdSerial;
  s.clearColour = g_ClearColor;
  s.backend = g_RenderBackend;
  s.layers = LayerDigest();
  s.beside = MixedFrameDigests();
  return s;
}

bool FrameUnchanged() {
  if (!g_HaveBuilt || !g_LastBuildRepeated) return false;
  if (g_WaitState != kWaitClick || g_ContextLevel != 0) return false;
  return !AnythingMovesByItself() && TakeSources() == g_Built;
}

void FrameBuilt() {
  const FrameSources now = TakeSources();
  // The device drew nothing for this build: its list repeated the last one.
  g_LastBuildRepeated =
      g_HaveBuilt && now.framesDrawn == g_Built.framesDrawn && now.framesReused > g_Built.framesReused;
  g_Built = now;
  g_HaveBuilt = true;
}

}  // namespace

void UseIdleFrameReuse(bool on) {
  g_HaveBuilt = false;
  g_LastBuildRepeated = false;
  g_FrameReuseHooks = on ? FrameReuseHooks{&FrameUnchanged, &FrameBuilt} : FrameReuseHooks{};
}
