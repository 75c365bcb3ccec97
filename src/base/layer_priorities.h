// The priority scale of the layers. A layer's priority is its kind's number
// within a context level, plus kLevelPriorityStep for each level above the
// scenario: the definition texts name the kinds, the controls make their own
// layers at the kinds' places, and the renderer's draw bands end at fixed
// kinds. Hit regions take input in an order of their own, the last scale here.
#pragma once

#include <cstdint>

// Each context level owns 40 layer priorities, from level x 40 upward; the
// layers of the game itself are those below the first step.
constexpr int32_t kLevelPriorityStep = 40;

// The object kinds, as the definition texts name them ("background" ...).
enum LayerPriority : int32_t {
  kBackgroundPriority = 1,
  kBgFilterPriority = 2,
  kBgColorPriority = 3,
  kCharacterPriority = 4,
  kNormalPriority = 5,
  kFilterPriority = 6,
  kColorPriority = 7,
  kForwardPriority = 8,
  kForwardFilterPriority = 9,
  kForwardColorPriority = 10,
  kBackWindowPriority = 11,
  kBackNcWindowPriority = 12,
  kWindowPriority = 13,
  kNcWindowPriority = 14,
  kBackFacePriority = 17,
  kFacePriority = 18,
  kForwardFacePriority = 19,
  kClickMarkPriority = 28,
  kButtonPriority = 29,
  kButton2Priority = 31,
  kSelectWindowPriority = 32,
  kAllFilterPriority = 33,
  kAllColorPriority = 34,
  kOtBackPriority = 35,
  kOtNormalPriority = 36,
  kOtForwardPriority = 37,
  kOtButtonPriority = 38,
  kOtWindowPriority = 39,
};

// The layers the engine makes itself, within their level.
enum ControlLayerPriority : int32_t {
  // The message window: its parts from 11 to 20, the faces, the name plate.
  kWindowPartsFirst = kBackWindowPriority,
  kFirstFacePriority = kBackFacePriority,
  kLastFacePriority = kForwardFacePriority,
  kNamePlatePriority = 20,
  kWindowPartsLast = kNamePlatePriority,
  // The history screen: its colour frame, the history line's picture, the
  // speaker's picture, a placeholder, its second frame.
  kBacklogColourFramePriority = kBackgroundPriority,
  kBacklogLayerPriority = 22,
  kBacklogSpeakerPriority = 23,
  kBacklogPlaceholderPriority = kButtonPriority,
  kBacklogFrameBPriority = kOtBackPriority,
  // The skip and auto marks.
  kSkipIndicatorPriority = 24,
  kAutoIndicatorPriority = 25,
  // The choice menu's rows, a scroll bar and its thumb.
  kChoiceLayerPriority = kSelectWindowPriority,
  kScrollBarLayerPriority = kButtonPriority,
  kScrollThumbLayerPriority = kButton2Priority,
  // A colour fade's layer and a motion's flash cover the scene.
  kFadeLayerPriority = kAllFilterPriority,
  kFlashLayerPriority = kAllFilterPriority,
};

// The renderer's draw bands end after these priorities: the background and
// characters, the forward layers, the game's own layers, the first menu level.
constexpr int32_t kBandLimits[4] = {kCharacterPriority, kForwardPriority, kOtBackPriority,
                                    kLevelPriorityStep + kOtBackPriority};

// Hit regions: which control takes a click first.
enum HitRegionPriority : int32_t {
  kPopupMenuHitPriority = 0,
  kTransitionGuardHitPriority = 10,
  kChoiceHitPriority = 15,
  kButtonHitPriority = 16,
  kHoverArmedHitPriority = 17,
  kHoverEnteredHitPriority = 18,
  kScrollBarHitPriority = 19,
  kMenuTriggerHitPriority = 31,
};
