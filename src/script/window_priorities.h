// Layer priorities of the message window: its parts, the name plate, the
// faces, the auxiliary windows and the click mark.
#pragma once

#include <cstdint>

constexpr int32_t kWindowPartsFirst = 11;
constexpr int32_t kWindowPartsLast = 20;
constexpr int32_t kNamePlatePriority = 20;
constexpr int32_t kFirstFacePriority = 17;
constexpr int32_t kLastFacePriority = 19;
constexpr int32_t kAuxWindowA = 26;  // shown when the selector is 0
constexpr int32_t kAuxWindowB = 27;
constexpr int32_t kClickMarkPriority = 28;
