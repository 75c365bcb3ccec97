// Opens the decoder of one stream of a media file: a movie's pictures or
// its sound.
#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVStream;

namespace platform {

// Null when the stream's codec is missing or will not open. The media
// library is loaded (LoadMediaLibrary) before the first call. threads is
// the number of decoding threads (a movie's pictures take one up to 720p,
// two beyond); a picture decoder given maxPixels refuses pictures larger
// than that (0: the library's own limit).
AVCodecContext* OpenCodec(const AVStream* stream, int threads = 2, int64_t maxPixels = 0);

}  // namespace platform
