#include "platform/audio_convert.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/media_library.h"

namespace platform {

namespace {

constexpr uint32_t kMaxPcmBytes = 256u << 20;
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint32_t kPcmPacketFrames = 4096;
// An extensible format's sub-format is a format tag in the first two bytes
// of a GUID whose other bytes are always these.
constexpr std::array<uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The decoder a payload needs: the format tag behind an extensible header,
// PCM and float by their sample size.
struct CodecChoice {
  AVCodecID id = AV_CODEC_ID_NONE;
  uint64_t channelMask = 0;
  const uint8_t* extra = nullptr;
  size_t extraSize = 0;
  uint32_t frameBytes = 0;  // raw samples only: the bytes of one frame
};

bool ChooseCodec(const WavPayloadFormat& f, CodecChoice* out, const char** why) {
  uint16_t tag = f.tag;
  out->extra = f.extra.data();
  out->extraSize = f.extra.size();
  if (tag == kTagExtensible) {
    if (f.extra.size() < 22 || !std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), f.extra.begin() + 8)) {
      *why = "extensible format without a known sub-format";
      return false;
    }
    const uint8_t* e = f.extra.data();
    out->channelMask = static_cast<uint32_t>(e[2] | (e[3] << 8) | (e[4] << 16) | (static_cast<uint32_t>(e[5]) << 24));
    tag = static_cast<uint16_t>(e[6] | (e[7] << 8));
    out->extra = f.extra.data() + 22;
    out->extraSize = f.extra.size() - 22;
  }
  if (tag == kTagPcm || tag == kTagFloat) {
    // Raw samples: the decoder is chosen by the sample size, not by the tag alone.
    if (tag == kTagPcm) {
      out->id = f.bits == 8 ? AV_CODEC_ID_PCM_U8
                : f.bits == 16 ? AV_CODEC_ID_PCM_S16LE
                : f.bits == 24 ? AV_CODEC_ID_PCM_S24LE
                : f.bits == 32 ? AV_CODEC_ID_PCM_S32LE
                               : AV_CODEC_ID_NONE;
    } else {
      out->id = f.bits == 32 ? AV_CODEC_ID_PCM_F32LE : f.bits == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_NONE;
    }
    if (out->id == AV_CODEC_ID_NONE) {
      *why = tag == kTagPcm ? "PCM of a sample size no decoder takes" : "float of a size no decoder takes";
      return false;
    }
    out->frameBytes = static_cast<uint32_t>(f.channels) * f.bits / 8;
    out->extra = nullptr;
    out->extraSize = 0;
    return true;
  }
  out->id = av_codec_get_id(std::array<const AVCodecTag*, 2>{avformat_get_riff_audio_tags(), nullptr}.data(), tag);
  if (out->id == AV_CODEC_ID_NONE || avcodec_find_decoder(out->id) == nullptr) {
    *why = "format tag no decoder takes";
    return false;
  }
  return true;
}

struct Decoder {
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* mix = nullptr;  // to 16-bit mono or stereo at the source rate
  int format = -1;            // what the first frame brought
  int inChannels = 0;
  int outChannels = 0;
  ~Decoder() {
    if (parser) av_parser_close(parser);
    swr_free(&mix);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
};

bool StartMix(Decoder& d, AVFrame* frame) {
  d.format = frame->format;
  d.inChannels = frame->ch_layout.nb_channels;
  AVChannelLayout out{};
  av_channel_layout_default(&out, d.outChannels);
  const int made = swr_alloc_set_opts2(&d.mix, &out, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                                       static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&out);
  return made >= 0 && swr_init(d.mix) >= 0;
}

// Appends what the decoder has ready; false on an unusable frame or too much output.
bool Drain(Decoder& d, std::vector<uint8_t>* pcm) {
  while (avcodec_receive_frame(d.ctx, d.frame) == 0) {
    if (d.mix == nullptr && !StartMix(d, d.frame)) return false;
    if (d.frame->format != d.format || d.frame->ch_layout.nb_channels != d.inChannels) return false;
    const size_t add = static_cast<size_t>(d.frame->nb_samples) * d.outChannels * 2;
    if (pcm->size() + add > kMaxPcmBytes) return false;
    const size_t at = pcm->size();
    pcm->resize(at + add);
    uint8_t* out[1] = {pcm->data() + at};
    const int got = swr_convert(d.mix, out, d.frame->nb_samples, const_cast<const uint8_t**>(d.frame->extended_data),
                                d.frame->nb_samples);
    pcm->resize(at + static_cast<size_t>(got > 0 ? got : 0) * d.outChannels * 2);
    av_frame_unref(d.frame);
    if (got < 0) return false;
  }
  return true;
}

bool Send(Decoder& d, const uint8_t* bytes, int n, std::vector<uint8_t>* pcm) {
  if (av_new_packet(d.packet, n) < 0) return false;
  std::memcpy(d.packet->data, bytes, static_cast<size_t>(n));
  int r = avcodec_send_packet(d.ctx, d.packet);
  av_packet_unref(d.packet);
  if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) return false;
  return Drain(d, pcm);
}

int Refuse(const char** why, const char* reason) {
  if (why) *why = reason;
  return 0;
}

}  // namespace

int ConvertWavPayload(const WavPayloadFormat& format, const uint8_t* data, uint32_t size, std::vector<uint8_t>* pcm,
                      int* channels, const char** why) {
  if (pcm == nullptr || channels == nullptr || data == nullptr || size == 0) return Refuse(why, "no data");
  if (format.channels < 1 || format.channels > kMaxWavPayloadChannels) return Refuse(why, "unusable channel count");
  if (format.rate == 0 || format.rate > 384000) return Refuse(why, "unusable sample rate");
  pcm->clear();
  if (!LoadMediaLibrary()) return Refuse(why, "no media library");
  const char* reason = nullptr;
  CodecChoice choice;
  if (!ChooseCodec(format, &choice, &reason)) return Refuse(why, reason);
  const AVCodec* codec = avcodec_find_decoder(choice.id);
  if (codec == nullptr) return Refuse(why, "format no decoder takes");
  Decoder d;
  d.ctx = avcodec_alloc_context3(codec);
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.ctx || !d.packet || !d.frame) return Refuse(why, "out of memory");
  if (choice.channelMask != 0 && __builtin_popcountll(choice.channelMask) == format.channels) {
    av_channel_layout_from_mask(&d.ctx->ch_layout, choice.channelMask);
  } else {
    av_channel_layout_default(&d.ctx->ch_layout, format.channels);
  }
  d.outChannels = format.channels == 1 ? 1 : 2;
  d.ctx->sample_rate = static_cast<int>(format.rate);
  d.ctx->block_align = choice.frameBytes != 0 ? static_cast<int>(choice.frameBytes) : format.blockAlign;
  d.ctx->bit_rate = static_cast<int64_t>(format.averageBytes) * 8;
  d.ctx->bits_per_coded_sample = format.bits;
  if (choice.extraSize > 0 && choice.extraSize < (1u << 16)) {
    d.ctx->extradata = static_cast<uint8_t*>(av_mallocz(choice.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d.ctx->extradata) return Refuse(why, "out of memory");
    std::memcpy(d.ctx->extradata, choice.extra, choice.extraSize);
    d.ctx->extradata_size = static_cast<int>(choice.extraSize);
  }
  if (avcodec_open2(d.ctx, codec, nullptr) < 0) return Refuse(why, "the decoder does not take this format");
  const char* damaged = "damaged data";
  d.parser = choice.frameBytes == 0 ? av_parser_init(choice.id) : nullptr;
  if (d.parser != nullptr) {
    uint32_t at = 0;
    while (at < size) {
      uint8_t* out = nullptr;
      int outSize = 0;
      int used = av_parser_parse2(d.parser, d.ctx, &out, &outSize, data + at, static_cast<int>(std::min(size - at, 4096u)),
                                  AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) break;
      at += static_cast<uint32_t>(used);
      if (outSize > 0 && !Send(d, out, outSize, pcm)) return Refuse(why, damaged);
      if (used == 0 && outSize == 0) break;
    }
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(d.parser, d.ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0 && !Send(d, out, outSize, pcm)) return Refuse(why, damaged);
  } else {
    // Raw samples go in whole frames, many at a time; coded ones block by block.
    const uint32_t unit = choice.frameBytes != 0 ? choice.frameBytes : format.blockAlign;
    const uint32_t chunk = choice.frameBytes != 0 ? choice.frameBytes * kPcmPacketFrames : unit > 0 ? unit : 4096u;
    const uint32_t usable = unit > 0 ? size - size % unit : size;
    for (uint32_t at = 0; at < usable; at += chunk) {
      if (!Send(d, data + at, static_cast<int>(std::min(chunk, usable - at)), pcm)) return Refuse(why, damaged);
    }
  }
  avcodec_send_packet(d.ctx, nullptr);
  if (!Drain(d, pcm)) return Refuse(why, damaged);
  if (pcm->empty()) return Refuse(why, "no sound decoded");
  *channels = d.outChannels;
  return 1;
}

}  // namespace platform
