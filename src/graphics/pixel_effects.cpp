// Colour treatments, the rule cross-fade and the blend modes over ARGB pixels.
#include "graphics/pixel_effects.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

// Being a global it starts zeroed, so built is false and the first MaskCrossFade call fills the
// table.
CrossFadeRamp g_CrossFadeRamp;

namespace {

inline int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
inline int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }
inline uint32_t Pack(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// The stride counts bytes, so the pointer is stepped as bytes. Widening before the multiplication
// keeps a large row times stride from overflowing int.
inline uint32_t* RowOf(uint32_t* base, int strideBytes, int row) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(base) + static_cast<ptrdiff_t>(strideBytes) * row);
}
inline const uint32_t* RowOf(const uint32_t* base, int strideBytes, int row) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(base) +
                                           static_cast<ptrdiff_t>(strideBytes) * row);
}

// Returns 0 for an empty or negative size, which the whole-array treatments take as nothing to do.
inline size_t PixelCount(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Straight-alpha "front over back"; the result's alpha is the combined cover.
inline uint32_t Over(uint32_t front, int frontAlpha, uint32_t back) {
  // Example: front alpha 128 over an opaque back gives o = 128 + 255 - 128 = 255 and h = 127, so
  // red 200 over red 100 becomes (25600 + 12700) / 255 = 150.
  int a = frontAlpha;
  int ab = Alpha(back);
  int o = a + ab - a * ab / 255;
  // Only two fully transparent pixels give 0, which could not be divided by. The colours are
  // averaged instead; clearing the low bit of each byte first keeps the shift from moving a bit
  // into the channel below.
  if (o == 0) return ((front & 0xFEFEFE) + (back & 0xFEFEFE)) >> 1;
  // The back's remaining weight. Truncation makes a + h equal to o or one less, never more, so the
  // weighted channels cannot pass 255.
  int h = (255 - a) * ab / 255;
  return Pack(o, (Red(front) * a + Red(back) * h) / o, (Green(front) * a + Green(back) * h) / o,
              (Blue(front) * a + Blue(back) * h) / o);
}

// Applies op to the three colours and keeps the alpha of d. The alpha of s is ignored, so even a
// transparent source pixel takes full effect.
template <typename Op>
inline uint32_t PerChannel(uint32_t s, uint32_t d, Op op) {
  return Pack(Alpha(d), op(Red(s), Red(d)), op(Green(s), Green(d)), op(Blue(s), Blue(d)));
}

inline int Multiply(int cs, int cd) { return cs * cd / 255; }
inline int Screen(int cs, int cd) {
  int c = cs + cd - cs * cd / 255;
  return c > 255 ? 255 : c;
}
// Brightens d by s: cs 128 and cd 100 give 25500 / 127 = 200, while cd 200 gives 401 and is capped
// at 255.
inline int Dodge(int cs, int cd) {
  // Must come before the division, whose divisor would be 0 here; even a black destination turns
  // to 255.
  if (cs == 255) return 255;
  int c = cd * 255 / (255 - cs);
  return c > 255 ? 255 : c;
}
inline int Add(int cs, int cd) {
  int c = cs + cd;
  return c > 255 ? 255 : c;
}
inline int Subtract(int cs, int cd) {
  int c = cd - cs;
  return c < 0 ? 0 : c;
}

// The mode is fixed at compile time, so each instance keeps a single formula and the pixel loop
// never tests the mode.
template <int Mode>
inline uint32_t BlendOne(uint32_t s, uint32_t d) {
  if constexpr (Mode == kBlendOver) return Over(s, Alpha(s), d);
  if constexpr (Mode == kBlendMultiply) return PerChannel(s, d, Multiply);
  if constexpr (Mode == kBlendScreen) return PerChannel(s, d, Screen);
  if constexpr (Mode == kBlendDodge) return PerChannel(s, d, Dodge);
  // Flips the three colours of d and keeps its alpha; s plays no part.
  if constexpr (Mode == kBlendInvert) return d ^ 0xFFFFFFu;
  if constexpr (Mode == kBlendAdd || Mode == kBlendAdd2) return PerChannel(s, d, Add);
  if constexpr (Mode == kBlendSubtract) return PerChannel(s, d, Subtract);
  // The arguments trade places: the destination lies in front with its own alpha and the source
  // fills in behind it.
  if constexpr (Mode == kBlendUnder) return Over(d, Alpha(d), s);
  if constexpr (Mode == kBlendCopy) return s;
  if constexpr (Mode == kBlendAlphaOnly) return (s & 0xFF000000u) | (d & 0xFFFFFFu);
  // Scales the destination's alpha by the source's, 128 and 128 giving 64, and leaves its colours
  // alone.
  if constexpr (Mode == kBlendAlphaMultiply)
    return (static_cast<uint32_t>(Alpha(s) * Alpha(d) / 255) << 24) | (d & 0xFFFFFFu);
  if constexpr (Mode == kBlendHalfOver) return Over(s, Alpha(s) >> 1, d);
  return d;
}

// Checks nothing itself: BlendPixels has to clip the rectangle and verify the pointers first.
template <int Mode>
void BlendRows(PixelBuffer dst, int dx, int dy, ConstPixelBuffer src, int sx, int sy, int width, int height) {
  for (int row = 0; row < height; ++row) {
    uint32_t* d = RowOf(dst.pixels, dst.strideBytes, dy + row) + dx;
    const uint32_t* s = RowOf(src.pixels, src.strideBytes, sy + row) + sx;
    for (int i = 0; i < width; ++i) d[i] = BlendOne<Mode>(s[i], d[i]);
  }
}

// One instance of the pixel and row blends per mode, indexed by mode.
constexpr int kBlendModeCount = 13;
using BlendOneFn = uint32_t (*)(uint32_t, uint32_t);
using BlendRowsFn = void (*)(PixelBuffer, int, int, ConstPixelBuffer, int, int, int, int);
// Expands to one function address per mode in rising order, so the entry at index i is the blend
// of mode i.
template <int... Modes>
constexpr std::array<BlendOneFn, sizeof...(Modes)> BlendOnes(std::integer_sequence<int, Modes...>) {
  return {&BlendOne<Modes>...};
}
template <int... Modes>
constexpr std::array<BlendRowsFn, sizeof...(Modes)> BlendRowsTable(std::integer_sequence<int, Modes...>) {
  return {&BlendRows<Modes>...};
}
// The tables end at kBlendModeCount, which is also the limit both callers check against. A new
// mode needs its constant, its branch in BlendOne and a higher count together.
constexpr auto kBlendOneByMode = BlendOnes(std::make_integer_sequence<int, kBlendModeCount>());
constexpr auto kBlendRowsByMode = BlendRowsTable(std::make_integer_sequence<int, kBlendModeCount>());

// Each row is a soft edge 128 mask values wide that moves up the columns as progress grows. In row
// 128, k is 192: columns up to 64 hold 255, column 128 holds 74 and those from 192 on hold 0.
void BuildCrossFadeRamp() {
  for (int r = 0; r < 256; ++r) {
    // 383 is 255 + 128, so that in the last row even column 255 lies a full edge width behind k
    // and reaches 255. Row 0 is all zeros.
    int k = (383 * r) / 255;
    for (int i = 0; i < 256; ++i) {
      uint8_t v = 0;
      if (i <= k) {
        int c = ((k - i) * 255) / 128;
        if (c >= 255) {
          v = 255;
        } else {
          // A quarter cosine wave eases the change in: it rises slowly at first and fastest near
          // 255.
          v = static_cast<uint8_t>(std::trunc((1.0 - std::cos(c * 1.57079632675 / 255)) * 255));
        }
      }
      g_CrossFadeRamp.table[r][i] = v;
    }
  }
  g_CrossFadeRamp.built = true;
}

}  // namespace

uint32_t RgbToHsv(uint32_t pixel) {
  int r = Red(pixel), g = Green(pixel), b = Blue(pixel);
  int maxc, minc;
  int which;  // 0 red, 1 green, 2 blue
  // Ties go to blue first, then green, so red is chosen only when it is strictly the largest.
  if (b >= r && b >= g) {
    which = 2;
    maxc = b;
  } else if (g >= r) {
    which = 1;
    maxc = g;
  } else {
    which = 0;
    maxc = r;
  }
  minc = r < g ? r : g;
  if (b < minc) minc = b;
  uint32_t v = static_cast<uint32_t>(maxc);
  // Grey has no hue or saturation. Leaving here also avoids dividing by zero below, for maxc when
  // the pixel is black and for the spread d.
  if (maxc == minc) return v;
  int s = (maxc - minc) * 255 / maxc;
  if (s == 0) return v;
  int d = maxc - minc;
  int h;
  if (which == 0) {
    h = 60 * (g - b) / d;
  } else if (which == 1) {
    h = 60 * (b - r) / d + 120;
  } else {
    h = 60 * (r - g) / d + 240;
  }
  // Only the red case can go negative, when blue exceeds green: (255, 0, 128) gives -30, stored as
  // 330.
  if (h < 0) h += 360;
  return v | (static_cast<uint32_t>(s) << 8) | (static_cast<uint32_t>(h) << 16);
}

uint32_t HsvToRgb(uint32_t hsv) {
  int v = static_cast<int>(hsv & 0xFF);
  int s = static_cast<int>((hsv >> 8) & 0xFF);
  int h = static_cast<int>(hsv >> 16);
  if (s == 0) return Pack(0, v, v, v);
  int sector = h / 60;
  // Position inside the 60-degree sector, in 360ths. Hue 90 gives sector 1 and f 180, halfway, so
  // with v 200 and s 255 the result is (100, 200, 0).
  int f = (6 * h) % 360;
  int p = v * (255 - s) / 255;
  int q = v * (255 - f * s / 360) / 255;
  int t = v * (255 - (360 - f) * s / 360) / 255;
  switch (sector) {
    case 0: return Pack(0, v, t, p);
    case 1: return Pack(0, q, v, p);
    case 2: return Pack(0, p, v, t);
    case 3: return Pack(0, p, q, v);
    case 4: return Pack(0, t, p, v);
    // Takes sector 5, hues 300 to 359.
    default: return Pack(0, v, p, q);
  }
}

void ColorizePixels(uint32_t color, const uint32_t* source, int width, int height, uint32_t* destination) {
  size_t n = PixelCount(width, height);
  if (!n || !source || !destination) return;
  // Only the tint's hue is used, not its saturation or brightness. A grey tint has hue 0 and so
  // colours red.
  uint32_t hue = RgbToHsv(color) & 0xFFFF0000u;
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = source[i];
    // The hue is already in its place and can be ORed in. Grey pixels stay grey, as HsvToRgb
    // ignores the hue at saturation 0, and it returns alpha 0, so the pixel's own alpha is ORed
    // back.
    destination[i] = (p & 0xFF000000u) | HsvToRgb((RgbToHsv(p) & 0xFFFFu) | hue);
  }
}

void MonoPixels(const uint32_t* source, int width, int height, uint32_t* destination) {
  size_t n = PixelCount(width, height);
  if (!n || !source || !destination) return;
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = source[i];
    // The weights add up to 256, so the largest sum is 65280, which fits 16 bits, and the shift by
    // 8 maps white to exactly 255.
    uint16_t sum = static_cast<uint16_t>(77 * Red(p) + 154 * Green(p) + 25 * Blue(p));
    uint32_t grey = sum >> 8;
    destination[i] = (p & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
  }
}

void SepiaPixels(const uint32_t* source, int width, int height, uint32_t* destination) {
  size_t n = PixelCount(width, height);
  if (!n || !source || !destination) return;
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = source[i];
    // The luma is summed in double and rounded to single precision once:
    // a rounding after each product moves some colours by one.
    const float y = static_cast<float>(0.299 * Red(p) + 0.587 * Green(p) + 0.114 * Blue(p));
    // All three factors are below 1, so no clamp is needed: white becomes (220, 195, 164).
    int r = static_cast<int>(y * 0.866f);
    int g = static_cast<int>(y * 0.768f);
    int b = static_cast<int>(y * 0.647f);
    destination[i] = Pack(Alpha(p), r, g, b);
  }
}

void ChannelEffectPixels(uint32_t* pixels, int width, int height) {
  size_t n = PixelCount(width, height);
  if (!n || !pixels) return;
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = pixels[i];
    pixels[i] = Pack(Alpha(p), Blue(p), 2 * Green(p) / 5, Red(p));
  }
}

void MaskCrossFade(const uint32_t* oldFrame, const uint32_t* newFrame, const uint32_t* mask, uint32_t* destination,
                   int bufferWidth, int bufferHeight, int strideBytes, int x, int y, int width, int height,
                   int progress) {
  if (!g_CrossFadeRamp.built) BuildCrossFadeRamp();
  if (!oldFrame || !newFrame || !mask || !destination) return;
  // A row must hold bufferWidth pixels, or the clipped rectangle could still run past it.
  if (strideBytes < bufferWidth * 4) return;
  // Clip the rectangle to the buffers.
  if (x < 0) {
    // Moves the left edge to 0 and drops the part outside: x -10 with width 50 becomes x 0 with
    // width 40.
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  // A start beyond the buffer makes this negative, which the test for an empty rectangle then
  // catches.
  if (width > bufferWidth - x) width = bufferWidth - x;
  if (height > bufferHeight - y) height = bufferHeight - y;
  if (width <= 0 || height <= 0) return;
  // Progress picks one of the 256 ramp rows, so it has to be within 0 to 255.
  if (progress < 0) progress = 0;
  if (progress > 255) progress = 255;
  const uint8_t* ramp = g_CrossFadeRamp.table[progress];
  for (int row = y; row < y + height; ++row) {
    const uint32_t* o = RowOf(oldFrame, strideBytes, row);
    const uint32_t* n = RowOf(newFrame, strideBytes, row);
    const uint32_t* m = RowOf(mask, strideBytes, row);
    uint32_t* d = RowOf(destination, strideBytes, row);
    for (int i = x; i < x + width; ++i) {
      // Only the mask's lowest byte, its blue, is read. The ramp turns it into the new frame's
      // weight, and the old frame gets the rest of 255.
      uint32_t mv = ramp[m[i] & 0xFF];
      uint32_t inv = 255 - mv;
      uint32_t np = n[i], op = o[i];
      // Each product is divided by 256 and the weights total 255, so a sum is at most 254 and
      // cannot carry into the next channel.
      uint32_t r = ((((np >> 16) & 0xFF) * mv) >> 8) + ((((op >> 16) & 0xFF) * inv) >> 8);
      uint32_t g = ((((np >> 8) & 0xFF) * mv) >> 8) + ((((op >> 8) & 0xFF) * inv) >> 8);
      uint32_t b = (((np & 0xFF) * mv) >> 8) + (((op & 0xFF) * inv) >> 8);
      d[i] = (d[i] & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
}

uint32_t BlendPixel(uint32_t s, uint32_t d, int mode) {
  if (mode < 0 || mode >= kBlendModeCount) return d;
  return kBlendOneByMode[mode](s, d);
}

bool ClipBlockCopy(int dw, int dh, int& dx, int& dy, int sw, int sh, int& sx, int& sy, int& width, int& height) {
  if (width <= 0 || height <= 0) return false;
  // Work in 64 bits so that extreme script values cannot overflow.
  int64_t w = width, h = height, x0 = dx, y0 = dy, s0 = sx, t0 = sy;
  // What sticks out at the left is cut from the width and skipped in the source too, so the
  // remaining pixels stay aligned: x0 -10, s0 4 and w 50 become 0, 14 and 40.
  if (x0 < 0) {
    w += x0;
    s0 -= x0;
    x0 = 0;
  }
  if (y0 < 0) {
    h += y0;
    t0 -= y0;
    y0 = 0;
  }
  // Runs after the destination step and only moves x0 right, so x0 cannot become negative again.
  if (s0 < 0) {
    w += s0;
    x0 -= s0;
    s0 = 0;
  }
  if (t0 < 0) {
    h += t0;
    y0 -= t0;
    t0 = 0;
  }
  // With both starts now at least 0, the size is cut to what each side has left; a start past the
  // end gives zero or less.
  if (w > dw - x0) w = dw - x0;
  if (h > dh - y0) h = dh - y0;
  if (w > sw - s0) w = sw - s0;
  if (h > sh - t0) h = sh - t0;
  if (w <= 0 || h <= 0) return false;
  // Written only on success, so a false result leaves the caller's values as they were. What
  // remains lies inside both sizes and fits int.
  dx = static_cast<int>(x0);
  dy = static_cast<int>(y0);
  sx = static_cast<int>(s0);
  sy = static_cast<int>(t0);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

void BlendPixels(PixelBuffer destination, int dx, int dy, ConstPixelBuffer source, int sx, int sy, int width,
                 int height, int mode) {
  if (mode < 0 || mode >= kBlendModeCount) return;
  // The source is required even for kBlendInvert, which reads no colour from it, because its size
  // also clips the rectangle.
  if (!destination.pixels || !source.pixels) return;
  if (destination.strideBytes < destination.width * 4 || source.strideBytes < source.width * 4) return;
  if (!ClipBlockCopy(destination.width, destination.height, dx, dy, source.width, source.height, sx, sy, width, height))
    return;
  // The mode is looked up once per call rather than once per pixel.
  kBlendRowsByMode[mode](destination, dx, dy, source, sx, sy, width, height);
}
