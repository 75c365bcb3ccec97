/*
 * Tells double-byte characters from single bytes, so that comparing, upper-casing and copying
 * neither fold nor split a pair. Each of these walks from the start of the text, because a byte's
 * role depends on the bytes before it. Only the letters a to z are folded.
 */
#include "core/multibyte.h"

// The code holds the first byte in its low half. A first byte below 0xA0 still leads when 0xFF
// follows.
int IsLeadByte(uint16_t code) {
  uint8_t first = static_cast<uint8_t>(code & 0xFF);
  uint8_t second = static_cast<uint8_t>(code >> 8);
  return (second == 0xFF || first >= 0xA0) ? 1 : 0;
}

int IsLeadByteAt(const char* p, size_t n) {
  if (n < 2) return 0;
  uint16_t code = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
  return IsLeadByte(code);
}

namespace {
uint8_t FoldAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }
}  // namespace

int CompareNoCase(const char* a, const char* b) {
  const uint8_t* x = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* y = reinterpret_cast<const uint8_t*>(b);
  for (;;) {
    uint8_t cx = *x, cy = *y;
    // A double-byte character in both texts: compare its two bytes as they are.
    bool leadX = cx && x[1] && IsLeadByte(static_cast<uint16_t>(cx | (x[1] << 8)));
    bool leadY = cy && y[1] && IsLeadByte(static_cast<uint16_t>(cy | (y[1] << 8)));
    if (leadX && leadY) {
      if (cx != cy) return cx < cy ? -1 : 1;
      if (x[1] != y[1]) return x[1] < y[1] ? -1 : 1;
      x += 2;
      y += 2;
      continue;
    }
    // When just one side is a pair, its lead byte is compared unfolded.
    uint8_t fx = leadX ? cx : FoldAscii(cx);
    uint8_t fy = leadY ? cy : FoldAscii(cy);
    if (fx != fy) return fx < fy ? -1 : 1;
    if (cx == 0) return 0;
    ++x;
    ++y;
  }
}

std::string UpperAscii(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByteAt(out.data() + i, out.size() - i)) {
      ++i;  // keep the trail byte as it is
      continue;
    }
    out[i] = static_cast<char>(FoldAscii(static_cast<uint8_t>(out[i])));
  }
  return out;
}

size_t CopyTextBounded(char* dst, size_t capacity, const char* src) {
  size_t n = 0;
  // Room for the terminating zero; capacity must be at least 1, or this wraps.
  const size_t limit = capacity - 1;
  while (src[n] != 0 && n < limit) {
    // A lead byte with its trail: both fit or neither is copied.
    size_t step = (src[n + 1] != 0 && IsLeadByteAt(src + n, 2)) ? 2 : 1;
    // With capacity 4, "ab" followed by a pair stops at "ab", since 2 + 2 exceeds 3.
    if (n + step > limit) break;
    n += step;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
  return n;
}
