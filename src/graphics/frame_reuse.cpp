/*
 * Keeps two fixed lists of registered callbacks and folds each into one answer, whether something
 * moves and a combined digest, for code that decides on keeping a frame.
 */
#include "graphics/frame_reuse.h"

FrameReuseHooks g_FrameReuseHooks{};
MovesByItselfHook g_MovesByItselfHooks[kMaxMovesByItselfHooks] = {};
FrameDigestHook g_FrameDigestHooks[kMaxFrameDigestHooks] = {};

namespace {

template <typename Hook, int N>
int AddOnce(Hook (&list)[N], Hook hook) {
  for (Hook& slot : list) {
    if (slot == hook) return 1;
    // Slots fill from the front and are not cleared here, so the first null means the hook is not
    // yet listed.
    if (slot == nullptr) {
      slot = hook;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int AddMovesByItselfHook(MovesByItselfHook check) { return AddOnce(g_MovesByItselfHooks, check); }

int AddFrameDigestHook(FrameDigestHook digest) { return AddOnce(g_FrameDigestHooks, digest); }

bool AnythingMovesByItself() {
  for (MovesByItselfHook check : g_MovesByItselfHooks) {
    if (check != nullptr && check()) return true;
  }
  return false;
}

uint64_t MixedFrameDigests() {
  uint64_t h = 0xCBF29CE484222325ull;
  for (FrameDigestHook digest : g_FrameDigestHooks) {
    if (digest != nullptr) h = (h ^ digest()) * 0x100000001B3ull;
  }
  return h;
}
