// The transition word's kinds and start flags, which the transitions of both
// back-ends and the transition commands share.
#pragma once

#include <cstdint>

#include "base/layer_priorities.h"

// Kind numbers beyond the built-in 1-30.
constexpr uint32_t kTransitionRule = 1000;
constexpr uint32_t kTransitionStarWipe = 1001;
constexpr uint32_t kTransitionStarWipeBack = 1002;
constexpr uint32_t kTransitionPlugin = 0x10000;
constexpr uint32_t kTransitionFadeFrom = 0x10000000;
constexpr uint32_t kTransitionFadeTo = 0x20000000;

// Start flags.
constexpr uint32_t kTransitionFlagResync = 0x2;
