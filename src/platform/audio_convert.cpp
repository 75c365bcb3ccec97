#include "platform/audio_convert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr uint32_t kMaxPcmBytes = 256u << 20;

int16_t ToS16(const AVFrame* frame, int channel, int index) {
  const int channels = frame->ch_layout.nb_channels;
  switch (frame->format) {
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const int16_t*>(frame->data[0])[index * channels + channel];
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(frame->data[channel])[index];
    case AV_SAMPLE_FMT_U8:
      return static_cast<int16_t>((frame->data[0][index * channels + channel] - 128) * 256);
    case AV_SAMPLE_FMT_S32:
      return static_cast<int16_t>(reinterpret_cast<const int32_t*>(frame->data[0])[index * channels + channel] >> 16);
    case AV_SAMPLE_FMT_S32P: return static_cast<int16_t>(reinterpret_cast<const int32_t*>(frame->data[channel])[index] >> 16);
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: {
      float v = frame->format == AV_SAMPLE_FMT_FLT
                    ? reinterpret_cast<const float*>(frame->data[0])[index * channels + channel]
                    : reinterpret_cast<const float*>(frame->data[channel])[index];
      if (!std::isfinite(v)) v = 0.0f;
      return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    default: return 0;
  }
}

bool KnownFormat(int format) {
  switch (format) {
    case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P: case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P: case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP: return true;
    default: return false;
  }
}

// Appends what the decoder has ready; false on an unusable frame or too much output.
bool Drain(AVCodecContext* ctx, AVFrame* frame, int channels, std::vector<uint8_t>* pcm) {
  while (avcodec_receive_frame(ctx, frame) == 0) {
    if (frame->ch_layout.nb_channels != channels || !KnownFormat(frame->format)) return false;
    size_t add = static_cast<size_t>(frame->nb_samples) * channels * 2;
    if (pcm->size() + add > kMaxPcmBytes) return false;
    size_t at = pcm->size();
    pcm->resize(at + add);
    uint8_t* out = pcm->data() + at;
    for (int i = 0; i < frame->nb_samples; ++i) {
      for (int c = 0; c < channels; ++c) {
        uint16_t s = static_cast<uint16_t>(ToS16(frame, c, i));
        *out++ = static_cast<uint8_t>(s);
        *out++ = static_cast<uint8_t>(s >> 8);
      }
    }
    av_frame_unref(frame);
  }
  return true;
}

struct Decoder {
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~Decoder() {
    if (parser) av_parser_close(parser);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
};

bool Send(Decoder& d, const uint8_t* bytes, int n, int channels, std::vector<uint8_t>* pcm) {
  if (av_new_packet(d.packet, n) < 0) return false;
  std::memcpy(d.packet->data, bytes, static_cast<size_t>(n));
  int r = avcodec_send_packet(d.ctx, d.packet);
  av_packet_unref(d.packet);
  if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) return false;
  return Drain(d.ctx, d.frame, channels, pcm);
}

}  // namespace

int ConvertWavPayload(const WavPayloadFormat& format, const uint8_t* data, uint32_t size, std::vector<uint8_t>* pcm,
                      int* channels) {
  if (pcm == nullptr || channels == nullptr || data == nullptr || size == 0) return 0;
  if (format.channels < 1 || format.channels > 2 || format.rate == 0 || format.rate > 384000) return 0;
  pcm->clear();
  AVCodecID id = av_codec_get_id(std::array<const AVCodecTag*, 2>{avformat_get_riff_audio_tags(), nullptr}.data(),
                                 format.tag);
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (codec == nullptr) return 0;
  Decoder d;
  d.ctx = avcodec_alloc_context3(codec);
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.ctx || !d.packet || !d.frame) return 0;
  av_channel_layout_default(&d.ctx->ch_layout, format.channels);
  d.ctx->sample_rate = static_cast<int>(format.rate);
  d.ctx->block_align = format.blockAlign;
  d.ctx->bit_rate = static_cast<int64_t>(format.averageBytes) * 8;
  d.ctx->bits_per_coded_sample = format.bits;
  if (!format.extra.empty() && format.extra.size() < (1u << 16)) {
    d.ctx->extradata = static_cast<uint8_t*>(av_mallocz(format.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d.ctx->extradata) return 0;
    std::memcpy(d.ctx->extradata, format.extra.data(), format.extra.size());
    d.ctx->extradata_size = static_cast<int>(format.extra.size());
  }
  if (avcodec_open2(d.ctx, codec, nullptr) < 0) return 0;
  const int outChannels = format.channels;
  d.parser = av_parser_init(id);
  if (d.parser != nullptr) {
    uint32_t at = 0;
    while (at < size) {
      uint8_t* out = nullptr;
      int outSize = 0;
      int used = av_parser_parse2(d.parser, d.ctx, &out, &outSize, data + at, static_cast<int>(std::min(size - at, 4096u)),
                                  AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) break;
      at += static_cast<uint32_t>(used);
      if (outSize > 0 && !Send(d, out, outSize, outChannels, pcm)) return 0;
      if (used == 0 && outSize == 0) break;
    }
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(d.parser, d.ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0 && !Send(d, out, outSize, outChannels, pcm)) return 0;
  } else {
    uint32_t chunk = format.blockAlign > 0 ? format.blockAlign : 4096u;
    for (uint32_t at = 0; at + chunk <= size || (at < size && format.blockAlign == 0); at += chunk) {
      if (!Send(d, data + at, static_cast<int>(std::min(chunk, size - at)), outChannels, pcm)) return 0;
    }
  }
  avcodec_send_packet(d.ctx, nullptr);
  if (!Drain(d.ctx, d.frame, outChannels, pcm)) return 0;
  *channels = outChannels;
  return pcm->empty() ? 0 : 1;
}

}  // namespace platform
