// Frame bars. The layers are made from file-name entries of the scenario and
// never registered in the object table: the renderer draws them from its
// band-1 hook and the table's end-of-frame save keeps their states too.
#include "effects/frame_bars.h"

#include <cstring>
#include <vector>

#include "core/byte_io.h"
#include "graphics/graphic_object.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "vm/scenario.h"

// Owns the layers and the motion queue. Overwriting it without calling FreeFrameBars first would
// leak them.
FrameBarsState g_FrameBars;
// Gates drawing, saving and freeing. It is set once bars are set up, even if no layer could be
// made.
uint8_t g_FrameBarsActive = 0;

namespace {

constexpr uint32_t kVisibleBit = kStateBitGroupShown;

void SetVisible(int show) {
  for (GraphicObject* layer : g_FrameBars.layers) {
    if (layer) SetObjectStateBits(layer, show ? 1 : 0, kVisibleBit);
  }
}

float LayerHeight(GraphicObject* layer) {
  int32_t w = 0, h = 0;
  GetObjectSize(layer, &w, &h);
  return static_cast<float>(h);
}

void DestroyMotion() {
  delete g_FrameBars.motion;
  g_FrameBars.motion = nullptr;
}

// Bar 1 slides down into view from above, bar 2 up from below.
void AddSlideTracks(int show, int32_t d) {
  // The queue is relative, so the tracks give changes, not end values: for a bar 1 of height 80,
  // +80 on show and -80 on hide, with bar 2 the reverse. With d = 400 a show fades in over the
  // first 200 ms, while a hide waits 200 ms and fades out over the last 200. The extra layers 3
  // and 4 get no track.
  CMotionQueue* q = g_FrameBars.motion;
  GraphicObject* bar1 = g_FrameBars.layers[0];
  GraphicObject* bar2 = g_FrameBars.layers[1];
  const float sign = show ? 1.0f : -1.0f;
  if (bar1) {
    q->AddMotionMove(0, bar1, 0, sign * g_FrameBars.height1, 0, 0, 0);
    if (show) {
      q->AddMotionAlpha(1, bar1, 255, d / 2, 0);
    } else {
      q->AddMotionWait(1, d / 2, 0);
      q->AddMotionAlpha(1, bar1, -255, d / 2, 1);
    }
  }
  if (bar2) {
    q->AddMotionMove(2, bar2, 0, -sign * g_FrameBars.height2, 0, 0, 0);
    if (show) {
      q->AddMotionAlpha(3, bar2, 255, d / 2, 0);
    } else {
      q->AddMotionWait(3, d / 2, 0);
      q->AddMotionAlpha(3, bar2, -255, d / 2, 1);
    }
  }
}

}  // namespace

// Replaces any earlier bars; the result is always 1. A zero index1 means no bars at all, whereas a
// zero among the others only leaves that layer out. New bars start shown and in mode 0.
int SetUpFrameBars(int32_t index1, int32_t index2, int32_t index3, int32_t index4) {
  FreeFrameBars();
  g_FrameBars = FrameBarsState{};
  if (index1 == 0) return 1;
  const int32_t indexes[kFrameBarLayers] = {index1, index2, index3, index4};
  for (int i = 0; i < kFrameBarLayers; ++i) {
    // Stored even when the name lookup fails, so a later save still writes the index that was
    // asked for.
    g_FrameBars.fileIndexes[i] = indexes[i];
    if (indexes[i] == 0) continue;
    const char* name = GetFileNameEntry(indexes[i]);
    if (!name || !name[0]) continue;
    g_FrameBars.layers[i] = CreateObjectFromName(name, -1, nullptr, 0, 1, nullptr);
  }
  if (g_FrameBars.layers[0]) g_FrameBars.height1 = LayerHeight(g_FrameBars.layers[0]);
  if (g_FrameBars.layers[1]) g_FrameBars.height2 = LayerHeight(g_FrameBars.layers[1]);
  g_FrameBars.shown = 1;
  g_FrameBarsActive = 1;
  return 1;
}

void SetFrameBarsMode(int32_t mode) {
  if (mode == g_FrameBars.mode) return;
  // While shown, the bars are at their resting place in either mode, so only the number has to
  // change.
  if (g_FrameBars.shown) {
    g_FrameBars.mode = mode;
    return;
  }
  ShowFrameBars(0);
  g_FrameBars.mode = mode;
  ShowFrameBars(1);
}

// Switches at once, without a queue. Mode 0 toggles the visible bit of all layers; mode 1 moves
// and fades bars 1 and 2 only and measures their heights again.
void ShowFrameBars(int show) {
  show = show ? 1 : 0;
  // Needed in mode 1: a repeated show or hide would otherwise issue the move a second time.
  if (g_FrameBars.shown == show) return;
  if (g_FrameBars.mode == 0) {
    SetVisible(show);
  } else if (g_FrameBars.mode == 1) {
    const float sign = show ? 1.0f : -1.0f;
    for (int i = 0; i < 2; ++i) {
      GraphicObject* bar = g_FrameBars.layers[i];
      if (!bar) continue;
      const float h = LayerHeight(bar);
      if (i == 0) g_FrameBars.height1 = h;
      if (i == 1) g_FrameBars.height2 = h;
      MoveObject(bar, 0, i == 0 ? sign * h : -sign * h, 0);
      SetObjectAlpha(bar, show ? 255 : 0, 0);
      SetObjectStateBits(bar, show, kVisibleBit);
    }
  }
  g_FrameBars.shown = static_cast<uint8_t>(show);
}

// Returns true when the state changed, false when the bars already were as asked. In mode 0 the
// change is immediate and now and durationMs are not used; otherwise UpdateFrameBars has to be
// called until it returns 1.
bool ShowFrameBarsTimed(int show, int32_t now, int32_t durationMs) {
  show = show ? 1 : 0;
  if (g_FrameBars.shown == show) return false;
  if (g_FrameBars.mode == 0) {
    SetVisible(show);
  } else {
    DestroyMotion();
    g_FrameBars.motion = CMotionQueue::CMotionQueueRelative(1);
    if (!g_FrameBars.motion) {
      // Without a queue a show appears at once; a hide only changes the flag.
      if (show) SetVisible(1);
      g_FrameBars.shown = static_cast<uint8_t>(show);
      return true;
    }
    // The bars live outside the object table: the queue must not take
    // them for deleted layers.
    g_FrameBars.motion->skipLiveTest = 1;
    if (g_FrameBars.mode == 1) AddSlideTracks(show, durationMs);
    g_FrameBars.motion->Start(now, now + durationMs);
    // A show needs the visible bit from the start of the slide. A hide keeps it until
    // UpdateFrameBars sees the end, or the bars would vanish before sliding out.
    if (show) SetVisible(1);
  }
  // Set when the slide begins, not when it ends, so UpdateFrameBars can tell a finished hide from
  // a finished show.
  g_FrameBars.shown = static_cast<uint8_t>(show);
  return true;
}

int UpdateFrameBars(int32_t now) {
  if (g_FrameBars.mode == 0 || !g_FrameBars.motion) return 1;
  if (!g_FrameBars.motion->UpdateMotionQueue(now)) return 0;
  // Puts the layers at their end values before the queue that holds them is deleted.
  g_FrameBars.motion->FinishAllMotions();
  DestroyMotion();
  if (!g_FrameBars.shown) SetVisible(0);
  return 1;
}

void DrawFrameBars(int listSel, int arg) {
  if (!g_FrameBarsActive) return;
  for (GraphicObject* layer : g_FrameBars.layers) {
    if (layer) DrawGraphicObject(layer, listSel, arg);
  }
}

// Repeated calls do nothing, thanks to the active flag. Mode, shown flag and heights are left as
// they were; callers that want a fresh state clear the struct afterwards.
void FreeFrameBars() {
  if (!g_FrameBarsActive) return;
  DestroyMotion();
  for (GraphicObject*& layer : g_FrameBars.layers) {
    if (layer) DestroyObjectRecord(layer, 1);
    layer = nullptr;
  }
  for (int32_t& index : g_FrameBars.fileIndexes) index = 0;
  g_FrameBarsActive = 0;
}

void SaveFrameBarStates() {
  if (!g_FrameBarsActive) return;
  for (GraphicObject* layer : g_FrameBars.layers) {
    if (layer) SaveObjectState(layer);
  }
}

size_t SaveFrameBarsState(uint8_t* buffer) {
  if (!buffer) return kFrameBarsBlockSize;
  // Written in place: every message's capture asks for it.
  const bool active = g_FrameBarsActive != 0;
  const FrameBarsState& s = g_FrameBars;
  auto f32 = [](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
  };
  // Layer and queue references are written as 0: they mean nothing when read.
  std::memset(buffer, 0, kFrameBarsBlockSize);
  // Layout: shown at 0, padding to 4, four layer references at 4, heights at 20 and 24, mode at
  // 28, four file indexes at 32 and the queue reference at 48, which makes 52. Without active bars
  // all fields are 0, and the zero first index makes a load create none.
  buffer[0] = active ? s.shown : 0;
  StoreU32LE(buffer + 20, f32(active ? s.height1 : 0.0f));
  StoreU32LE(buffer + 24, f32(active ? s.height2 : 0.0f));
  StoreU32LE(buffer + 28, static_cast<uint32_t>(active ? s.mode : 0));
  for (int i = 0; i < kFrameBarLayers; ++i) {
    StoreU32LE(buffer + 32 + 4 * i, static_cast<uint32_t>(active ? s.fileIndexes[i] : 0));
  }
  return kFrameBarsBlockSize;
}

const uint8_t* LoadFrameBarsState(const uint8_t* block, size_t remaining) {
  if (!block || remaining < kFrameBarsBlockSize) return nullptr;
  ByteReader r(block, kFrameBarsBlockSize);
  uint8_t shown = 0;
  int32_t mode = 0;
  int32_t indexes[kFrameBarLayers] = {};
  r.U8(shown);
  // Skips the padding, layer references and heights, 27 bytes from offset 1 to the mode at 28.
  // SetUpFrameBars measures the heights again.
  r.Skip(3 + 16 + 8);
  r.I32(mode);
  for (int32_t& index : indexes) r.I32(index);
  FreeFrameBars();
  if (indexes[0] != 0) {
    // Indexes outside the file-name table find no entry and leave the layer out.
    SetUpFrameBars(indexes[0], indexes[1], indexes[2], indexes[3]);
    // The mode goes first: the new bars are shown, so this only stores it, and ShowFrameBars then
    // hides them in the way of that mode if the block says so.
    SetFrameBarsMode(mode);
    ShowFrameBars(shown);
  }
  return block + kFrameBarsBlockSize;
}
