// A redraw may keep the frame the screen already shows: the layer above that
// knows when nothing seen can have changed says so, and the frame is then
// neither built nor drawn (time still moves on for what animates).
#pragma once

#include <cstdint>

struct FrameReuseHooks {
  // Asked before a redraw builds its frame: true when that frame would be
  // the one built last.
  bool (*unchanged)();
  // Told after each redraw that built its frame.
  void (*built)();
};
// Empty unless the main loop fills it; every redraw then builds.
extern FrameReuseHooks g_FrameReuseHooks;

// What changes the picture without input: each folder that has such a thing
// (an animation, a reveal, weather, a movie, a menu slide ...) adds its own
// check when it registers its hooks, so that a new one is seen where it is
// made. A frame is kept only while every check says nothing moves.
using MovesByItselfHook = bool (*)();
constexpr int kMaxMovesByItselfHooks = 16;
extern MovesByItselfHook g_MovesByItselfHooks[kMaxMovesByItselfHooks];
// Adds a check once (adding it again changes nothing); 0 when the list is full.
int AddMovesByItselfHook(MovesByItselfHook check);
// True when any check on the list says its folder moves.
bool AnythingMovesByItself();

// What a folder draws beside the layers (glyph sprites, ...), as a digest
// that changes whenever that picture does: a frame is kept only while every
// digest reads as it did when the frame was built.
using FrameDigestHook = uint64_t (*)();
constexpr int kMaxFrameDigestHooks = 8;
extern FrameDigestHook g_FrameDigestHooks[kMaxFrameDigestHooks];
// Adds a digest once; 0 when the list is full.
int AddFrameDigestHook(FrameDigestHook digest);
// The digests of the list, mixed into one.
uint64_t MixedFrameDigests();
