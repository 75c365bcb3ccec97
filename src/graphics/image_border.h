// Pixel buffers of decoded images and the one-pixel border that the graphic
// pool keeps around them, so that filtered tiles sample a neighbour instead of
// garbage at their edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Hard limits of a decoded image: sizes can never overflow a buffer length.
constexpr int kMaxImageSide = 16384;
constexpr size_t kMaxImagePixels = static_cast<size_t>(8192) * 8192;

// Zeroed buffers of image pixels or mask bytes (null when memory is short);
// every buffer handed out by the decoders and the pool is freed with
// FreeImagePixels.
uint32_t* AllocImagePixels(size_t count);
uint8_t* AllocImageBytes(size_t count);
void FreeImagePixels(void* pixels);

// True when width x height lies within the decoder limits (both at least 1).
bool ImageSizeAllowed(int64_t width, int64_t height);
// True when width x height is beyond those limits (a side of 0 is not).
bool ImageTooLarge(int64_t width, int64_t height);
// "16384 x 16384 pixels; the engine takes at most 67108864 pixels, 16384 a side"
std::string TooLargeImageText(int64_t width, int64_t height);

// A new (width + 2) x (height + 2) buffer whose border repeats the edge pixels,
// corners included; null when memory is short or the size is not allowed.
uint32_t* AddImageBorder(const uint32_t* pixels, int width, int height);
// The same border made in place: `pixels` holds width x height pixels at its
// start and has room for (width + 2) x (height + 2). False when the size is
// not allowed.
bool AddImageBorderInPlace(uint32_t* pixels, int width, int height);
// Pixels for a width x height image that AddImageBorderInPlace can border
// later, or null (also when the size is not allowed).
uint32_t* AllocImagePixelsWithBorderRoom(int width, int height);

// Sets alpha 0 in the first and last row and column.
void ClearBorderAlpha(uint32_t* pixels, int width, int height);
