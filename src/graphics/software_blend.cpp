/*
 * Blends 32-bit pixel rectangles on the CPU, reading each target pixel and writing the result back
 * in place. BlendRectSoftware picks the loop once per rectangle: kind 0 has its own packed loop,
 * while the others plug a channel formula into a shared template. BlendKindChannel exposes the
 * same arithmetic for one channel, so a formula changed in PlainRect must change there too. The
 * blends compute their products directly and do not read g_SoftMultiplyTable.
 */
#include "graphics/software_blend.h"

#include <cstddef>

#include "graphics/draw_mode.h"

int g_SoftMultiplyTable[256][256];

namespace {

inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

// Per-channel results for one pixel; a is already the pixel's alpha.
inline uint32_t Kind1(uint32_t s, uint32_t d, uint32_t a) { return (d * (255 - (((255 - s) * a) >> 8))) >> 8; }
// Multiplies the inverses, so the result only brightens. The truncating shift lifts the target by
// one even at strength 0: d = 100 gives 255 - (255 * 155 >> 8) = 101.
inline uint32_t Kind2(uint32_t s, uint32_t d, uint32_t a) { return 255 - (((255 - ((s * a) >> 8)) * (255 - d)) >> 8); }
inline uint32_t Kind3(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t k = a * s / 255;
  // Reached only when s and a are both 255; the division below would otherwise be by zero.
  if (k == 255) return 255;
  const uint32_t v = d * 255 / (255 - k);
  return v > 255 ? 255 : v;
}
// Mixes the target with its own inverse; the source colour plays no part, though its alpha still
// counts through a.
inline uint32_t Kind4(uint32_t, uint32_t d, uint32_t a) {
  const uint32_t v = ((255 - a) * d + a * (255 - d)) >> 8;
  return v > 255 ? 255 : v;
}
inline uint32_t Kind5(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t v = d + ((s * a) >> 8);
  return v > 255 ? 255 : v;
}
inline uint32_t Kind6(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t t = (s * a) >> 8;
  // The comparison keeps the unsigned difference from wrapping below zero.
  return d > t ? d - t : 0;
}

template <uint32_t (*F)(uint32_t, uint32_t, uint32_t), bool kByteAlpha>
inline uint32_t Pixel(uint32_t target, uint32_t source, uint32_t alpha) {
  const uint32_t sa = source >> 24;
  // Dividing by 255 lets two full alphas give 255, where the shift gives 65025 >> 8 = 254. Kind3
  // needs the former to reach its saturated case.
  const uint32_t a = kByteAlpha ? alpha * sa / 255 : (alpha * sa) >> 8;
  return 0xFF000000u | (F(Ch(source, 16), Ch(target, 16), a) << 16) | (F(Ch(source, 8), Ch(target, 8), a) << 8) |
         F(Ch(source, 0), Ch(target, 0), a);
}

template <uint32_t (*F)(uint32_t, uint32_t, uint32_t), bool kByteAlpha>
void Rect(uint32_t* target, int targetPitch, const uint32_t* source, int sourcePitch, int width, int height,
          uint32_t alpha) {
  for (int y = 0; y < height; ++y) {
    uint32_t* t = target + static_cast<std::ptrdiff_t>(y) * targetPitch;
    const uint32_t* s = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
    for (int x = 0; x < width; ++x) t[x] = Pixel<F, kByteAlpha>(t[x], s[x], alpha);
  }
}

// The plain blend with red and blue in one word and green in another: each
// product stays inside its own 16 bits, so this is the per-channel
// arithmetic exactly, at a third of the multiplies.
void PlainRect(uint32_t* target, int targetPitch, const uint32_t* source, int sourcePitch, int width, int height,
               uint32_t alpha) {
  for (int y = 0; y < height; ++y) {
    uint32_t* t = target + static_cast<std::ptrdiff_t>(y) * targetPitch;
    const uint32_t* s = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = s[x], d = t[x];
      // a peaks at 254, so an opaque source of 200 lands as 200 * 254 >> 8 = 198.
      const uint32_t a = (alpha * (p >> 24)) >> 8, na = 255 - a;
      // The masks drop the fraction bits red's product leaves above blue. As a + na is 255, each
      // channel's sum stays below 256 and cannot carry into its neighbour.
      const uint32_t rb = (((p & 0xFF00FFu) * a) >> 8 & 0xFF00FFu) + (((d & 0xFF00FFu) * na) >> 8 & 0xFF00FFu);
      const uint32_t g = (((p & 0xFF00u) * a) >> 8 & 0xFF00u) + (((d & 0xFF00u) * na) >> 8 & 0xFF00u);
      t[x] = 0xFF000000u | rb | g;
    }
  }
}

// Clamps before the cast, since a negative alpha would become a huge unsigned factor and overrun
// the packed products.
uint32_t ClampAlpha(int alpha) { return alpha < 0 ? 0u : (alpha > 255 ? 255u : static_cast<uint32_t>(alpha)); }

}  // namespace

void BuildSoftMultiplyTable() {
  for (int k = 0; k < 256; ++k) {
    for (int n = 0; n < 256; ++n) g_SoftMultiplyTable[k][n] = (n * k) >> 8;
  }
}

int SoftBlendKindOf(uint32_t drawMode) {
  if (drawMode <= 7) return static_cast<int>(drawMode);
  // Masking yields 0-7 because the base word's low byte is zero.
  if (drawMode >= kDrawModeColour && drawMode <= kDrawModeColour + 7) return static_cast<int>(drawMode & 0xFFu);
  return -1;
}

void BlendRectSoftware(int kind, uint32_t* target, int targetPitch, const uint32_t* source, int sourcePitch, int width,
                       int height, int alpha) {
  if (!target || !source || width <= 0 || height <= 0) return;
  const uint32_t a = ClampAlpha(alpha);
  switch (kind) {
    case 0: PlainRect(target, targetPitch, source, sourcePitch, width, height, a); break;
    case 1: Rect<Kind1, false>(target, targetPitch, source, sourcePitch, width, height, a); break;
    case 2: Rect<Kind2, false>(target, targetPitch, source, sourcePitch, width, height, a); break;
    case 3: Rect<Kind3, true>(target, targetPitch, source, sourcePitch, width, height, a); break;
    case 4: Rect<Kind4, false>(target, targetPitch, source, sourcePitch, width, height, a); break;
    case 5:
    case 7: Rect<Kind5, false>(target, targetPitch, source, sourcePitch, width, height, a); break;
    case 6: Rect<Kind6, false>(target, targetPitch, source, sourcePitch, width, height, a); break;
    default: break;
  }
}

uint32_t BlendKindChannel(int kind, uint32_t s, uint32_t d, uint32_t a) {
  switch (kind) {
    case 0: return ((s * a) >> 8) + ((d * (255 - a)) >> 8);
    case 1: return Kind1(s, d, a);
    case 2: return Kind2(s, d, a);
    case 3: return Kind3(s, d, a);
    case 4: return Kind4(s, d, a);
    case 5:
    case 7: return Kind5(s, d, a);
    case 6: return Kind6(s, d, a);
    default: return d;
  }
}

// Runs the rectangle path on a local copy, so an unknown kind returns the target unchanged, alpha
// byte included.
uint32_t BlendPixelSoftware(int kind, uint32_t target, uint32_t source, int alpha) {
  uint32_t out = target;
  BlendRectSoftware(kind, &out, 1, &source, 1, 1, 1, alpha);
  return out;
}
