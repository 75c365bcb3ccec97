// The scrambling of the system-data file: every byte is mixed with a key
// table and a running seed, and every 16-byte row and 256-byte block carries a
// check byte, so that a damaged or edited file is refused as a whole. This is
// a damage detector, not a secret: readers still check what comes out.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the scrambled stream for n plain bytes: one seed byte, then 273
// bytes for every started block of 256 plain bytes.
size_t ScrambledSystemDataSize(size_t n);

// Scrambles n plain bytes into out, which holds ScrambledSystemDataSize(n)
// bytes; the seed is the low byte of the millisecond tick, so every write
// differs. Returns the stream size.
size_t ScrambleSystemData(const uint8_t* plain, uint8_t* out, size_t n);
// The same with a chosen starting seed.
size_t ScrambleSystemDataWithSeed(const uint8_t* plain, uint8_t* out, size_t n, uint8_t seed);

// Unscrambles a stream of count bytes into out, which holds 256 bytes for
// every block. Returns the plain size (a multiple of 256), or 0 when the
// stream is refused: a length that is not 1 mod 273, or any failed check (out
// may then hold part of the data).
size_t UnscrambleSystemData(const uint8_t* stream, uint8_t* out, size_t count);
