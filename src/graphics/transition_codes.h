// The transition word's kinds and start flags, which the transitions of both
// back-ends and the transition commands share, and the one table of what
// each built-in kind needs: its step count and what each back-end draws.
#pragma once

#include <cstdint>

#include "base/layer_priorities.h"

enum TransitionKind : uint32_t {
  kTransitionWait = 0,  // a plain timed wait
  kTransitionCrossFade = 1,
  kTransitionBlindRows = 2,
  kTransitionBlindColumns = 3,
  kTransitionCheckerDown = 4,    // each cell fills from its top edge
  kTransitionCheckerAcross = 5,  // each cell fills from its left edge
  kTransitionGrowAway = 6,       // the old frame grows and fades out
  kTransitionShrinkIn = 7,       // the new frame shrinks onto the screen
  kTransitionWipeFromLeft = 8,
  kTransitionWipeFromRight = 9,
  kTransitionWipeFromTop = 10,
  kTransitionWipeFromBottom = 11,
  kTransitionSpiralIn = 12,
  kTransitionSpiralOut = 13,
  // 14-19: no picture of their own.
  kTransitionSlideDown = 20,
  kTransitionSlideUp = 21,
  kTransitionSlideRight = 22,
  kTransitionSlideLeft = 23,
  // The slides with the old frame fading out over them.
  kTransitionSlideDownFading = 24,
  kTransitionSlideUpFading = 25,
  kTransitionSlideRightFading = 26,
  kTransitionSlideLeftFading = 27,
  // 28, 29: no picture of their own.
  kTransitionWave = 30,
  kTransitionLastBuiltIn = 30,
  kTransitionRule = 1000,
  kTransitionStarWipe = 1001,
  kTransitionStarWipeBack = 1002,
  kTransitionPlugin = 0x10000,
};

// How a kind sets the step count at its start.
enum class TransitionSteps : uint8_t {
  kKeepSteps,  // the count in force stays
  kFixedSteps,
  kSpiralTiles,
  kScreenRows,
  kScreenColumns,
};

// What the device captures and draws of a kind.
enum class DevicePicture : uint8_t {
  kNoDevicePicture,  // nothing captured, nothing drawn
  kCapturesScene,    // both scenes as they are drawn
  kCapturesKept,     // both scenes without the layers kept out of captures
};

// What the software back-end shows of a kind.
enum class SoftwarePicture : uint8_t {
  kNoSoftwarePicture,  // the shown frame stays; the end shows the scene as it is
  kSamePicture,        // the device's picture
  kAsCrossFade,        // the cross-fade in its place
};

struct TransitionKindRow {
  TransitionSteps steps;
  int32_t fixedSteps;
  DevicePicture device;
  SoftwarePicture software;
};

namespace transition_rows {
using enum TransitionSteps;
using enum DevicePicture;
using enum SoftwarePicture;
constexpr TransitionKindRow kNone{kKeepSteps, 0, kNoDevicePicture, kNoSoftwarePicture};
constexpr TransitionKindRow kRows[kTransitionLastBuiltIn + 1] = {
    kNone,                                                   // 0 wait
    {kKeepSteps, 0, kCapturesScene, kSamePicture},           // 1 cross-fade
    {kFixedSteps, 61, kCapturesScene, kSamePicture},         // 2 blind rows
    {kFixedSteps, 96, kCapturesScene, kSamePicture},         // 3 blind columns
    {kKeepSteps, 0, kCapturesScene, kAsCrossFade},           // 4 checker down
    {kKeepSteps, 0, kCapturesScene, kAsCrossFade},           // 5 checker across
    {kKeepSteps, 0, kCapturesScene, kSamePicture},           // 6 grow away
    {kKeepSteps, 0, kCapturesScene, kSamePicture},           // 7 shrink in
    {kFixedSteps, 1312, kCapturesScene, kAsCrossFade},       // 8 wipe from left; the ramp leaves the screen
    {kFixedSteps, 1312, kCapturesScene, kAsCrossFade},       // 9 wipe from right
    {kFixedSteps, 752, kCapturesScene, kAsCrossFade},        // 10 wipe from top
    {kFixedSteps, 752, kCapturesScene, kAsCrossFade},        // 11 wipe from bottom
    {kSpiralTiles, 0, kCapturesScene, kSamePicture},         // 12 spiral in
    {kSpiralTiles, 0, kCapturesScene, kSamePicture},         // 13 spiral out
    kNone,                                                   // 14
    kNone,                                                   // 15
    kNone,                                                   // 16
    kNone,                                                   // 17
    kNone,                                                   // 18
    kNone,                                                   // 19
    {kScreenRows, 0, kCapturesKept, kSamePicture},           // 20 slide down
    {kScreenRows, 0, kCapturesKept, kSamePicture},           // 21 slide up
    {kScreenColumns, 0, kCapturesKept, kSamePicture},        // 22 slide right
    {kScreenColumns, 0, kCapturesKept, kSamePicture},        // 23 slide left
    {kScreenRows, 0, kCapturesKept, kNoSoftwarePicture},     // 24 slide down fading
    {kScreenRows, 0, kCapturesKept, kNoSoftwarePicture},     // 25 slide up fading
    {kScreenColumns, 0, kCapturesKept, kNoSoftwarePicture},  // 26 slide right fading
    {kScreenColumns, 0, kCapturesKept, kNoSoftwarePicture},  // 27 slide left fading
    kNone,                                                   // 28
    kNone,                                                   // 29
    {kKeepSteps, 0, kCapturesScene, kNoSoftwarePicture},     // 30 wave
};
}  // namespace transition_rows

// The row of a built-in kind; any other value has none of its own here (the
// rule, star-wipe, plug-in and fade kinds are handled by name).
constexpr const TransitionKindRow& TransitionKindRowOf(uint32_t kind) {
  return kind <= kTransitionLastBuiltIn ? transition_rows::kRows[kind] : transition_rows::kNone;
}

// The step count a kind starts with: `current` for the kinds that keep it.
int32_t TransitionStepCount(uint32_t kind, int32_t current);

// Bases of the colour fades; the low bits are the fade's type.
constexpr uint32_t kTransitionFadeFrom = 0x10000000;
constexpr uint32_t kTransitionFadeTo = 0x20000000;

// Start flags.
constexpr uint32_t kTransitionFlagResync = 0x2;
