// The expander of EPA planes, able to work in pieces: an expansion stops
// once it has produced a given number of bytes and goes on later, and it can
// write into a small window that holds only the latest output, since no
// back-reference reaches further back than a few rows.
#pragma once

#include <cstddef>
#include <cstdint>

struct EpaStream {
  const uint8_t* data;
  size_t size;
  size_t total;       // bytes the stream expands to
  size_t history;     // the farthest back a reference reaches
  int64_t table[16];  // distance of each reference code
  // By the first byte of a reference step, so that the step finds them
  // without taking its code out first: the distance, and how a reference of
  // at most 8 bytes is made of the word `distance` bytes back, masked by
  // wordKeep and multiplied by wordRepeat. For a distance under 8 they are
  // the bytes of the repeated pattern and the factor that spreads them over
  // the word; for any other, the word as it is (all ones, and one).
  uint64_t distance[256];
  uint64_t wordKeep[256];
  uint64_t wordRepeat[256];
};

// The stream of planes `width` bytes wide and `rows` rows in all.
EpaStream MakeEpaStream(const uint8_t* data, size_t size, int width, int rows);

// How far an expansion has got: bytes read and bytes produced.
struct EpaCursor {
  size_t in = 0;
  size_t out = 0;
};

// Bytes past its stop that an expansion may write: the step that crosses
// the stop is finished, and short moves are made 16 bytes wide.
constexpr size_t kEpaOvershootBytes = 2047 + 2 * 16 + 16;

// Expands steps until at least `stop` bytes exist (never more than the
// stream's total). window[i] is output byte origin + i, and the window holds
// every byte from origin to cursor->out: all output so far (origin 0) or at
// least `history` bytes of it. `room` bytes of the window may be written; a
// stop short of the total needs room up to stop - origin + kEpaOvershootBytes.
// Returns 0, or kEpaDamaged when the input ends early or a reference points
// before the first byte.
int ExpandEpaSteps(const EpaStream& stream, EpaCursor* cursor, uint8_t* window, size_t origin, size_t stop,
                   size_t room);
