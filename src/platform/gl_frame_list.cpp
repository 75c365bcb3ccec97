// The back buffer's frame list. Draws into the back buffer are kept from its
// full clear until something needs them in GL (the scene's end, a read-back,
// a texture change, another target). A frame whose list equals the one that
// drew the picture already there, with no texture or program changed since,
// is not drawn again; a back buffer that did not change is not presented
// again. A still scene then costs the rasteriser nothing.
#include "platform/gl_frame_list.h"

#include <cstring>

#include "platform/gl_internal.h"
#include "platform/gl_issue.h"

namespace platform::gpu {

namespace {

bool SameState(const DeviceState& a, const DeviceState& b) {
  return a.srcBlend == b.srcBlend && a.destBlend == b.destBlend && a.alphaBlend == b.alphaBlend &&
         a.antialiasedLines == b.antialiasedLines && a.pixelShader == b.pixelShader && a.fvf == b.fvf &&
         std::memcmp(a.stage, b.stage, sizeof a.stage) == 0 &&
         std::memcmp(a.sampler, b.sampler, sizeof a.sampler) == 0 &&
         std::memcmp(a.texture, b.texture, sizeof a.texture) == 0;
}

bool SameList(const DrawList& a, const DrawList& b) {
  if (a.fromClear != b.fromClear || a.clearColor != b.clearColor) return false;
  if (a.draws.size() != b.draws.size() || a.vertices.size() != b.vertices.size()) return false;
  for (size_t i = 0; i < a.draws.size(); ++i) {
    const RecordedDraw& x = a.draws[i];
    const RecordedDraw& y = b.draws[i];
    if (x.mode != y.mode || x.count != y.count || x.stride != y.stride || !SameState(x.state, y.state)) return false;
  }
  return a.vertices.empty() || std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size()) == 0;
}

void Replay(const DrawList& list) {
  Surface* back = &g_Dev.backBuffer;
  if (list.fromClear) IssueClear(back, list.clearColor);
  for (const RecordedDraw& d : list.draws) {
    IssueDraw(d.state, back, d.mode, d.count, list.vertices.data() + d.offset, d.stride);
  }
  ++g_Dev.backSerial;
}

}  // namespace

void RecordClear(uint32_t argb) {
  FrameCache& f = g_Dev.frame;
  // A full clear hides everything drawn before it.
  f.pending.Reset();
  f.pending.fromClear = true;
  f.pending.clearColor = argb;
  f.pendingWhole = true;
}

void RecordDraw(uint32_t mode, uint32_t count, const void* vertices, uint32_t stride) {
  DrawList& list = g_Dev.frame.pending;
  const size_t bytes = static_cast<size_t>(count) * stride;
  RecordedDraw d{g_Dev.state, mode, count, stride, list.vertices.size(), bytes};
  d.state.changes = 0;
  list.draws.push_back(d);
  const uint8_t* from = static_cast<const uint8_t*>(vertices);
  list.vertices.insert(list.vertices.end(), from, from + bytes);
}

void FlushPending() {
  FrameCache& f = g_Dev.frame;
  if (f.pending.Empty()) return;
  const bool whole = f.pendingWhole && f.pending.fromClear;
  if (whole && f.committedValid && f.committedContent == g_Dev.contentSerial &&
      f.committedBack == g_Dev.backSerial && SameList(f.pending, f.committed)) {
    ++f.stats.framesReused;
  } else {
    Replay(f.pending);
    ++f.stats.framesDrawn;
    if (whole) {
      std::swap(f.committed, f.pending);
      f.committedValid = true;
      f.committedContent = g_Dev.contentSerial;
      f.committedBack = g_Dev.backSerial;
    } else {
      f.committedValid = false;
    }
  }
  f.pending.Reset();
  // Draws after this one go on from a picture GL already has.
  f.pendingWhole = false;
}

void NoteContentChange() { ++g_Dev.contentSerial; }

void DiscardPending() {
  g_Dev.frame.pending.Reset();
  g_Dev.frame.pendingWhole = false;
  g_Dev.frame.committedValid = false;
}

bool PresentIsCurrent(int drawableWidth, int drawableHeight) {
  const FrameCache& f = g_Dev.frame;
  return f.presentedBack == g_Dev.backSerial && f.presentedWidth == drawableWidth &&
         f.presentedHeight == drawableHeight;
}

void NotePresented(int drawableWidth, int drawableHeight) {
  FrameCache& f = g_Dev.frame;
  f.presentedBack = g_Dev.backSerial;
  f.presentedWidth = drawableWidth;
  f.presentedHeight = drawableHeight;
}

FrameStats GetFrameStats() { return g_Dev.frame.stats; }

void InvalidatePresent() { g_Dev.frame.presentedBack = ~0ull; }

}  // namespace platform::gpu
