// EPA plane expansion: literal runs and back-references into the output.
#include "graphics/epa_expander.h"

#include <bit>
#include <cstring>

#include "graphics/image_formats.h"

namespace {

// Bytes that one step of the expansion may read or write at most: a literal
// moves 16 bytes and may be followed by a second one, and a back-reference
// writes up to 2047 bytes.
constexpr size_t kLongestRun = 2047;
constexpr size_t kStepInputBytes = 2 * (1 + 16);
constexpr size_t kStepOutputBytes = kLongestRun + 2 * 16;
static_assert(kEpaOvershootBytes >= kStepOutputBytes + 16);
constexpr uintptr_t kOutputLookAhead = 4096;
static_assert(std::endian::native == std::endian::little, "words hold bytes in output order");

// Copies len bytes from distance back in the output; overlapping copies
// repeat the pattern as a byte-by-byte copy would.
inline void CopyBack(uint8_t* out, size_t dist, size_t len) {
#if defined(__GNUC__)
  // Hides how short a run can be: knowing it, the compiler copies with a
  // string instruction, which is slower here than the library's copy.
  asm("" : "+r"(len));
#endif
  const uint8_t* from = out - dist;
  if (dist >= len) {
    std::memcpy(out, from, len);
  } else if (dist == 1) {
    std::memset(out, *from, len);
  } else {
    // Copy whole periods, doubling the span once enough output exists: the
    // source then stays a multiple of the distance behind and never overlaps.
    size_t done = 0;
    size_t span = dist;
    while (done < len) {
      size_t n = len - done < span ? len - done : span;
      std::memcpy(out + done, out + done - span, n);
      done += n;
      if (span * 2 <= done + dist) span *= 2;
    }
  }
}

// The input byte at + index + K. The load adds up its own address: the
// compiler would add it first, one more step in the chain of loads that
// leads from one step to the next.
template <int K>
inline size_t ByteAt(const uint8_t* at, size_t index) {
#if defined(__x86_64__) && defined(__GNUC__)
  size_t byte;
  asm("movzbl %c3(%1,%2), %k0"
      : "=r"(byte)
      : "r"(at), "r"(index), "i"(K), "m"(*reinterpret_cast<const uint8_t(*)[K + 16]>(at)));
  return byte;
#else
  return at[index + K];
#endif
}

}  // namespace

EpaStream MakeEpaStream(const uint8_t* data, size_t size, int width, int rows) {
  const int64_t w = width;
  EpaStream s{data,
              data ? size : 0,
              static_cast<size_t>(width) * static_cast<size_t>(rows),
              0,
              {0, 1, w, w + 1, 2, w - 1, 2 * w, 3, 2 * w + 2, w + 2, 2 * w + 1, 2 * w - 1, 2 * w - 2, w - 2, 3 * w, 4},
              {},
              {},
              {}};
  for (int code = 0; code < 16; ++code) {
    const int64_t d = s.table[code];
    if (d > 0 && static_cast<size_t>(d) > s.history) s.history = static_cast<size_t>(d);
  }
  for (int c = 0; c < 256; ++c) {
    const int64_t d = s.table[c >> 4];
    s.distance[c] = static_cast<uint64_t>(d);
    s.wordKeep[c] = ~uint64_t{0};
    s.wordRepeat[c] = 1;
    if (d > 0 && d < 8) {
      s.wordKeep[c] = (uint64_t{1} << (8 * d)) - 1;
      s.wordRepeat[c] = 0;
      for (int64_t at = 0; at < 8; at += d) s.wordRepeat[c] |= uint64_t{1} << (8 * at);
    }
  }
  return s;
}

int ExpandEpaSteps(const EpaStream& stream, EpaCursor* cursor, uint8_t* window, size_t origin, size_t stop,
                   size_t room) {
  const uint8_t* data = stream.data;
  const size_t size = stream.size;
  const int64_t* table = stream.table;
  if (stop > stream.total) stop = stream.total;
  // Positions below are counted from the window's first byte. A reference
  // is checked against the bytes the window holds: either all the output,
  // or more than any reference can reach.
  size_t in = cursor->in, out = cursor->out - origin;
  const size_t limit = stream.total - origin < room ? stream.total - origin : room;
  const size_t end = stop - origin < limit ? stop - origin : limit;
  const size_t fastLimit = limit > kStepOutputBytes ? limit - kStepOutputBytes : 0;
  const size_t fastEnd = end < fastLimit ? end : fastLimit;
  // Away from both ends no step can read past the input or write past the
  // output, so the only check left there is the back-reference's distance.
  // The input is walked by a pointer: the literal's length byte then finds
  // the step after it in one addition, the shortest chain from one step's
  // start to the next.
  const uint8_t* at = data + in;
  const uint8_t* const fastInput = size > kStepInputBytes ? data + size - kStepInputBytes : data;
  // The byte of the step to take, read where the step before could find it
  // soonest.
  size_t c = at < fastInput ? *at : 0;
  while (at < fastInput && out < fastEnd) {
    // The output a page ahead is asked for at every step: the processor's
    // prefetcher stops at page boundaries, where the stores of a long run
    // would otherwise wait for the next page's lines and its translation.
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(window + out) + kOutputLookAhead), 1);
    size_t after;
    if (c < 16) {
      std::memcpy(window + out, at + 1, 16);
      out += c;
      // A literal shorter than the longest is normally followed by a
      // back-reference. Reading it here gives that pair a branch of its own,
      // which keeps noisy pictures (literals and references in turn) from
      // defeating the branch predictor.
      if (c == 15) {
        at += 16;
        c = *at;
        continue;
      }
      const size_t next = ByteAt<1>(at, c);
      if (next < 16) {
        at += c + 1;
        std::memcpy(window + out, at + 1, 16);
        at += next + 1;
        out += next;
        c = *at;
        continue;
      }
      // The byte after a short reference is the next step's: read from the
      // literal's start, it waits for one load rather than two.
      after = ByteAt<2>(at, c);
      at += c + 2;
      c = next;
    } else {
      after = at[1];
      at += 1;
    }
    const uint64_t dist = stream.distance[c];
    if (!(c & 8)) {
      // A short reference, of at most 7 bytes: one word, whatever its
      // distance, so that noisy pictures with near and far references in
      // turn take no branch on it. A far one copies the word as it is; a
      // near one spreads its pattern over the word by one multiplication.
      if (dist - 1 >= out) return kEpaDamaged;  // not in 1..out
      uint8_t* to = window + out;
      uint64_t v;
      std::memcpy(&v, to - dist, 8);
      v = (v & stream.wordKeep[c]) * stream.wordRepeat[c];
      std::memcpy(to, &v, 8);
      out += c & 7;
      c = after;
      continue;
    }
    const size_t ref = c;
    const size_t len = ((ref & 7) << 8) + after;
    at += 1;
    c = *at;
    if (dist - 1 >= out) return kEpaDamaged;  // not in 1..out
    uint8_t* to = window + out;
    out += len;
    // A short run that does not overlap its own output is one 16-byte move:
    // the bytes moved past the run are overwritten later.
    if (len <= (dist < 16 ? dist : 16)) {
      std::memmove(to, to - dist, 16);
      continue;
    }
    // A short repeat of the last few bytes, as a short reference is made.
    if (len <= 8) {
      uint64_t v;
      std::memcpy(&v, to - dist, 8);
      v = (v & stream.wordKeep[ref]) * stream.wordRepeat[ref];
      std::memcpy(to, &v, 8);
      continue;
    }
    CopyBack(to, static_cast<size_t>(dist), len);
  }
  in = static_cast<size_t>(at - data);
  while (out < end) {
    if (in >= size) return kEpaDamaged;
    const uint8_t c = data[in++];
    if (c < 16) {
      size_t n = c;
      // Fast path: a fixed 16-byte move when both sides have room; the bytes
      // past the run are overwritten by the output that follows.
      if (size - in >= 16 && room - out >= 16) {
        std::memcpy(window + out, data + in, 16);
        in += n;
        out += n < limit - out ? n : limit - out;
        continue;
      }
      if (n > size - in) return kEpaDamaged;
      size_t keep = n < limit - out ? n : limit - out;
      std::memcpy(window + out, data + in, keep);
      in += n;
      out += keep;
      continue;
    }
    size_t len = c & 7;
    if (c & 8) {
      if (in >= size) return kEpaDamaged;
      len = (len << 8) + data[in++];
    }
    const int64_t dist = table[c >> 4];
    if (dist < 1 || static_cast<uint64_t>(dist) > out) return kEpaDamaged;
    if (len <= 16 && dist >= 16 && room - out >= 16) {
      std::memcpy(window + out, window + out - dist, 16);
      out += len < limit - out ? len : limit - out;
      continue;
    }
    if (len > limit - out) len = limit - out;
    CopyBack(window + out, static_cast<size_t>(dist), len);
    out += len;
  }
  cursor->in = in;
  cursor->out = out + origin;
  return kEpaOk;
}
