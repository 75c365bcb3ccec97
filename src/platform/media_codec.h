// Opens the decoder of one stream of a media file, as every player of the
// engine's movies opens it: two decoding threads.
#pragma once

struct AVCodecContext;
struct AVStream;

namespace platform {

// Null when the stream's codec is missing or will not open. The media
// library is loaded (LoadMediaLibrary) before the first call.
AVCodecContext* OpenCodec(const AVStream* stream);

}  // namespace platform
