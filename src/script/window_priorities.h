// Layer priorities of the message window: its parts, the name plate, the
// faces, the auxiliary windows and the click mark.
#pragma once

#include <cstdint>

#include "base/layer_priorities.h"

// Window parts by slot kind (kinds other than 0 and 2 share the middle one):
// the frame parts follow the window's alpha, the plain parts above them do not.
constexpr int32_t kFramePartKind0 = 11;
constexpr int32_t kFramePartShared = 13;
constexpr int32_t kFramePartKind2 = 15;
constexpr int32_t kPlainPartKind0 = 12;
constexpr int32_t kPlainPartShared = 14;
constexpr int32_t kPlainPartKind2 = 16;
constexpr int32_t kAuxWindowA = 26;  // shown when the selector is 0
constexpr int32_t kAuxWindowB = 27;
