// Images the image targets decode in full: at most 2^18 pixels, so that a
// run never spends its time filling a huge buffer that a few header bytes
// asked for. Larger headers are still parsed and checked. Only EPA can ask
// for more pixels than its bytes hold; the other formats store them plainly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/image_formats.h"

constexpr size_t kFuzzMaxPixels = size_t{1} << 18;

inline bool SmallEnoughToDecode(const uint8_t* data, size_t size) {
  EpaInfo info;
  if (ParseEpaHeader(data, size, &info) != kEpaOk) return true;
  return static_cast<size_t>(info.width) * static_cast<size_t>(info.height) <= kFuzzMaxPixels;
}
