// Screen frame bars: up to four layers outside the object table that frame
// the scene, shown and hidden at once or over time (sliding in mode 1), with
// a fixed 52-byte saved block.
#pragma once

#include <cstddef>
#include <cstdint>

struct GraphicObject;
class CMotionQueue;

constexpr int kFrameBarLayers = 4;
constexpr size_t kFrameBarsBlockSize = 52;

struct FrameBarsState {
  uint8_t shown;
  GraphicObject* layers[kFrameBarLayers];  // bar 1, bar 2, extra 3, extra 4
  float height1, height2;
  int32_t mode;  // 0 plain, 1 sliding
  int32_t fileIndexes[kFrameBarLayers];
  CMotionQueue* motion;
};
extern FrameBarsState g_FrameBars;
extern uint8_t g_FrameBarsActive;

int SetUpFrameBars(int32_t index1, int32_t index2, int32_t index3, int32_t index4);
void SetFrameBarsMode(int32_t mode);
void ShowFrameBars(int show);
bool ShowFrameBarsTimed(int show, int32_t now, int32_t durationMs);
// Moves the bars to now (-1 to their end); 1 when no motion runs any more.
int UpdateFrameBars(int32_t now);
void DrawFrameBars(int listSel, int arg);
void FreeFrameBars();
// Saves each bar layer's state with the object table's (end of frame).
void SaveFrameBarStates();
// With a buffer, writes the 52-byte block; returns its size either way.
size_t SaveFrameBarsState(uint8_t* buffer);
// Rebuilds the bars from the block; the bytes after it, or null when fewer
// than 52 remain.
const uint8_t* LoadFrameBarsState(const uint8_t* block, size_t remaining);
