// The back buffer's frame list. Draws into the back buffer are kept from its
// full clear until something needs them in GL (the scene's end, a read-back,
// a texture change, another target). A frame whose list equals the one that
// drew the picture already there, with no texture or program changed since,
// is not drawn again; while it repeats that list, its draws are compared as
// they come and copied only once one differs. A back buffer that did not
// change is not presented again. A still scene then costs the rasteriser
// nothing.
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

bool SameDraw(const RecordedDraw& d, const DrawList& list, uint32_t mode, uint32_t count, const void* vertices,
              uint32_t stride) {
  return d.mode == mode && d.count == count && d.stride == stride && SameState(d.state, g_Dev.state) &&
         std::memcmp(list.vertices.data() + d.offset, vertices, d.bytes) == 0;
}

// The pending list takes the committed draws it has repeated so far.
void StopMatching(FrameCache& f) {
  if (!f.matching) return;
  f.matching = false;
  const auto draws = static_cast<std::ptrdiff_t>(f.matchedDraws);
  const auto bytes = static_cast<std::ptrdiff_t>(f.matchedBytes);
  f.pending.draws.assign(f.committed.draws.begin(), f.committed.draws.begin() + draws);
  f.pending.vertices.assign(f.committed.vertices.begin(), f.committed.vertices.begin() + bytes);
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
  f.matching = f.committedValid && f.committed.fromClear && f.committed.clearColor == argb &&
               f.committedContent == g_Dev.contentSerial && f.committedBack == g_Dev.backSerial;
  f.matchedDraws = 0;
  f.matchedBytes = 0;
}

void RecordDraw(uint32_t mode, uint32_t count, const void* vertices, uint32_t stride) {
  FrameCache& f = g_Dev.frame;
  const size_t bytes = static_cast<size_t>(count) * stride;
  if (f.matching) {
    if (f.matchedDraws < f.committed.draws.size() &&
        SameDraw(f.committed.draws[f.matchedDraws], f.committed, mode, count, vertices, stride)) {
      ++f.matchedDraws;
      f.matchedBytes += bytes;
      return;
    }
    StopMatching(f);
  }
  DrawList& list = f.pending;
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
  // Textures and programs flush the list before they change, so the serials
  // checked at the clear still hold; checked again all the same.
  if (f.matching && f.matchedDraws == f.committed.draws.size() && f.committedContent == g_Dev.contentSerial &&
      f.committedBack == g_Dev.backSerial) {
    f.matching = false;
    ++f.stats.framesReused;
  } else {
    StopMatching(f);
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
  g_Dev.frame.matching = false;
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

uint64_t PictureSourceSerial() { return g_Dev.contentSerial + g_Dev.backSerial; }

void InvalidatePresent() { g_Dev.frame.presentedBack = ~0ull; }

}  // namespace platform::gpu
