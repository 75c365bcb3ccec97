#include "core/md5.h"

#include <cstring>
#include <utility>

#include "core/byte_io.h"

namespace {

// Per-step additive constants: floor(|sin(i + 1)| * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
// The message word each step adds.
constexpr uint8_t kWordOf[64] = {
    0, 1, 2,  3,  4, 5, 6, 7,  8,  9, 10, 11, 12, 13, 14, 15, 1, 6, 11, 0, 5,  10, 15, 4, 9, 14, 3, 8,  13, 2,  7, 12,
    5, 8, 11, 14, 1, 4, 7, 10, 13, 0, 3,  6,  9,  12, 15, 2,  0, 7, 14, 5, 12, 3,  10, 1, 8, 15, 6, 13, 4,  11, 2, 9,
};

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One step: a takes the mix of b, c and d with a message word.
template <int I>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint32_t* m) {
  constexpr int kRound = I / 16;
  uint32_t f;
  if constexpr (kRound == 0) {
    f = (b & c) | (~b & d);
  } else if constexpr (kRound == 1) {
    f = (d & b) | (~d & c);
  } else if constexpr (kRound == 2) {
    f = b ^ c ^ d;
  } else {
    f = c ^ (b | ~d);
  }
  a = b + Rotl(a + f + kSine[I] + m[kWordOf[I]], kShift[kRound][I % 4]);
}

// The 64 steps written out: step i changes the word that was "a" i steps
// before, so no words are moved between steps. This is the hot loop of the
// start-up check and of every build with coverage counters.
template <int... I>
inline void Steps(uint32_t (&v)[4], const uint32_t* m, std::integer_sequence<int, I...>) {
  (Step<I>(v[(64 - I) % 4], v[(65 - I) % 4], v[(66 - I) % 4], v[(67 - I) % 4], m), ...);
}

}  // namespace

void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadU32LE(block + 4 * i);
  uint32_t v[4] = {state[0], state[1], state[2], state[3]};
  Steps(v, m, std::make_integer_sequence<int, 64>());
  for (int i = 0; i < 4; ++i) state[i] += v[i];
}

void Md5Init(Md5Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->bitCount = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void Md5Update(Md5Context* ctx, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t used = static_cast<size_t>((ctx->bitCount / 8) % 64);
  ctx->bitCount += static_cast<uint64_t>(n) * 8;
  if (used) {
    size_t take = 64 - used < n ? 64 - used : n;
    std::memcpy(ctx->buffer + used, p, take);
    p += take;
    n -= take;
    if (used + take < 64) return;
    Md5Transform(ctx->state, ctx->buffer);
  }
  for (; n >= 64; p += 64, n -= 64) Md5Transform(ctx->state, p);
  if (n) std::memcpy(ctx->buffer, p, n);
}

void Md5Final(Md5Context* ctx, uint8_t digest[16]) {
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(ctx->bitCount >> (8 * i));
  // A one bit, zeros up to 56 bytes into the block, then the bit length.
  static const uint8_t kPad[64] = {0x80};
  size_t used = static_cast<size_t>((ctx->bitCount / 8) % 64);
  Md5Update(ctx, kPad, used < 56 ? 56 - used : 120 - used);
  Md5Update(ctx, length, 8);
  for (int i = 0; i < 4; ++i) StoreU32LE(digest + 4 * i, ctx->state[i]);
  std::memset(ctx, 0, sizeof *ctx);
}

void Md5Hex(const void* data, size_t n, char out[33]) {
  Md5Context ctx;
  Md5Init(&ctx);
  Md5Update(&ctx, data, n);
  uint8_t digest[16];
  Md5Final(&ctx, digest);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[32] = 0;
}
