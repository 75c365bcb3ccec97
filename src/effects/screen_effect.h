// The two-phase screen effect: the new frame comes in over the old one to
// half opacity with one pattern, and from a later start to full opacity with
// another. Patterns: 1 uniform, 2-5 a soft band from the left, right, top or
// bottom.
#pragma once

#include <cstdint>

class RegionSet;

struct ScreenEffectState {
  int32_t inKind, outKind;
  int32_t phaseMs;
  int32_t outOffsetMs;
  int32_t total;
  int32_t startTime, outStartTime;
};
extern ScreenEffectState g_ScreenEffect;

// The start time, or 0 when graphics are not ready.
int32_t BeginScreenEffect(int32_t inKind, int32_t outKind, int32_t phaseMs, int32_t outOffsetMs, uint32_t flags);
// Draws the effect's frame at now; 1 when it has ended.
int StepScreenEffect(int32_t now);
// The pieces of one pattern at progress t of d, cut on the tile grid, into
// list 1 or 2 of the set.
void AddScreenEffectPattern(RegionSet* set, int list, int32_t kind, int32_t t, int32_t d);
void ResetScreenEffectState();
