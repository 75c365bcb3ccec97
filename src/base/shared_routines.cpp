/*
 * Computes rectangles, rounded scaling, tile plans and angles from the arguments alone; only the
 * random numbers keep state. EngineRand steps one file-wide word, and RandomInt draws from it too,
 * so both use up the same sequence. RandomInt also adds the clock and its own counter, so a seed
 * alone does not fix its results.
 */
#include "base/shared_routines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/clock.h"

namespace {

uint32_t g_RandState = 1;
uint32_t g_RandomCounter = 1;

// The 64-bit sum cannot overflow; size 0 gives 0 tiles.
int CeilDiv(int size, int step) { return static_cast<int>((static_cast<int64_t>(size) + step - 1) / step); }

// Tiling by the four edges, each carrying span pixels: 256 once both sizes
// reach its span, else the cheapest edge, the larger one on equal cost.
int CheapestTiles(int width, int height, const int (&spans)[4], int* columns, int* rows) {
  static const int kEdges[4] = {32, 64, 128, 256};
  if (width >= spans[3] && height >= spans[3]) {
    *columns = CeilDiv(width, spans[3]);
    *rows = CeilDiv(height, spans[3]);
    return 256;
  }
  // Tile area times 4, 3, 2 and 1, so small tiles cost more per pixel. For 300 x 100 without
  // borders the costs are 163840, 122880, 98304 and 131072, so edge 128 wins with 3 x 1 tiles.
  static const int64_t kWeights[4] = {4096, 12288, 32768, 65536};
  int best = 0;
  int64_t best_cost = -1;
  for (int i = 0; i < 4; ++i) {
    int64_t cost = static_cast<int64_t>(CeilDiv(width, spans[i])) * CeilDiv(height, spans[i]) * kWeights[i];
    if (best_cost < 0 || cost <= best_cost) {
      best_cost = cost;
      best = i;
    }
  }
  *columns = CeilDiv(width, spans[best]);
  *rows = CeilDiv(height, spans[best]);
  return kEdges[best];
}

float DirectionRadians(float x, float y) {
  // Adding 0 turns -0 into +0, so a zero-length direction has angle 0.
  float a = std::atan2(y + 0.0f, x + 0.0f);
  const float two_pi = 6.28318530717958647692f;
  if (a < 0) a += two_pi;
  return a;
}

}  // namespace

int IntersectRects(const Rect& a, const Rect& b, Rect* out) {
  if (a.left >= b.right || a.right <= b.left || a.top >= b.bottom || a.bottom <= b.top) return 0;
  if (out) {
    *out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  }
  return 1;
}

int UnionRects(const Rect& a, const Rect& b, Rect* out) {
  // An empty rectangle still counts: {0,0,0,0} with {10,10,20,20} gives {0,0,20,20}.
  if (out) {
    *out = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
  }
  return 1;
}

int EngineRand() {
  g_RandState = g_RandState * 214013u + 2531011u;
  return static_cast<int>((g_RandState >> 16) & kEngineRandMax);
}

void EngineSeedRand(uint32_t seed) { g_RandState = seed; }

void ResetEngineRand() {
  g_RandState = 1;
  g_RandomCounter = 1;
}

int RandomInt(int n) {
  uint32_t mixed = (platform::TickMs() & 0xFFFFu) + static_cast<uint32_t>(EngineRand()) + g_RandomCounter;
  ++g_RandomCounter;
  // Tested after the draw, so a call with n <= 0 still advances the generator and the counter.
  if (n <= 0) return 0;
  return static_cast<int>(mixed % static_cast<uint32_t>(n));
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  // Division truncates toward zero and the remainder takes the sign of p. 7 x 1 / 2 leaves q = 3,
  // r = 1 and becomes 4; -7 x 1 / 2 becomes -4.
  int64_t q = p / c;
  int64_t r = p % c;
  // Half or more of the divisor left over rounds away from zero.
  if (r != 0 && 2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<int64_t>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int32_t>(q);
}

int PlanTextureTiles(uint32_t flags, int width, int height, int* columns, int* rows) {
  // No texture comes near these sizes; the bound keeps the arithmetic in range.
  width = std::clamp(width, 0, 1 << 29);
  height = std::clamp(height, 0, 1 << 29);
  int cols = 1;
  int rws = 1;
  int edge;
  if (flags & kTileSingleTexture) {
    if (!(flags & kTileNoBorder)) {
      width += 2;
      height += 2;
    }
    int need = std::max(width, height);
    // The edge doubles until the longer side fits: 300 x 100 with its border needs 302 and gets
    // 512.
    edge = 32;
    while (edge < need && edge < (1 << 30)) edge <<= 1;
  } else if (flags & kTileNoBorder) {
    static const int kSpans[4] = {32, 64, 128, 256};
    edge = CheapestTiles(width, height, kSpans, &cols, &rws);
  } else {
    // A tile of edge e carries e - 2 pixels inside its border.
    static const int kSpans[4] = {30, 62, 126, 254};
    // A 256 x 256 image needs 2 x 2 tiles of edge 256 here, but one without borders.
    edge = CheapestTiles(width, height, kSpans, &cols, &rws);
  }
  if (columns) *columns = cols;
  if (rows) *rows = rws;
  return edge;
}

// The angle at p, turning from the origin to q: p = (1, 0) and q = (1, 1) give 90 - 180, wrapped
// to 270.
float VectorAngleDegrees(float px, float py, float qx, float qy) {
  float from = DirectionRadians(-px, -py);
  float to = DirectionRadians(qx - px, qy - py);
  float degrees = (to - from) * (180.0f / 3.14159265358979323846f);
  if (degrees < 0) degrees += 360.0f;
  // A tiny negative angle plus 360 rounds to 360 itself in float, which must become 0.
  if (degrees >= 360.0f) degrees -= 360.0f;
  return degrees;
}
