/*
 * Builds a decoder context from a stream's parameters and hands it to the caller, who frees it.
 */
#include "platform/media_codec.h"

#include "platform/media_library.h"

namespace platform {

AVCodecContext* OpenCodec(const AVStream* stream, int threads, int64_t maxPixels) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  // The thread count has to be set before avcodec_open2, which sets up the decoder's threading.
  c->thread_count = threads;
  if (maxPixels > 0) c->max_pixels = maxPixels;
  if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

}  // namespace platform
