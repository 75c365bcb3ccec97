/*
 * Decodes a WAV payload in memory and counts the frames; each decoded frame overwrites the last in
 * the scratch buffer. DecodeWavPayloadDirectly sets up the codec, then cuts the payload into
 * packets with the codec's parser or by fixed size. Send passes each packet to the decoder and
 * Receive converts what comes out, until an empty packet drains the rest.
 */
#include "platform/wav_reference_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/media_library.h"

namespace platform {

namespace {

// Behind an extensible header the real tag sits in extra bytes 6 and 7 (1, 0 gives tag 1, PCM) and
// the speaker mask in bytes 2 to 5. *mask is written only in that case, so the caller sets it to 0
// first.
AVCodecID CodecOf(const WavPayloadFormat& f, uint64_t* mask) {
  uint16_t tag = f.tag;
  if (tag == 0xFFFE && f.extra.size() >= 22) {
    const uint8_t* e = f.extra.data();
    *mask = static_cast<uint32_t>(e[2] | (e[3] << 8) | (e[4] << 16) | (static_cast<uint32_t>(e[5]) << 24));
    tag = static_cast<uint16_t>(e[6] | (e[7] << 8));
  }
  if (tag == 1) {
    return f.bits == 8    ? AV_CODEC_ID_PCM_U8
           : f.bits == 16 ? AV_CODEC_ID_PCM_S16LE
           : f.bits == 24 ? AV_CODEC_ID_PCM_S24LE
                          : AV_CODEC_ID_PCM_S32LE;
  }
  if (tag == 3) return f.bits == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
  return av_codec_get_id(std::array<const AVCodecTag*, 2>{avformat_get_riff_audio_tags(), nullptr}.data(), tag);
}

// Owns the library objects, so every early return after its construction frees them.
struct Library {
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* mix = nullptr;
  int outChannels = 0;
  uint64_t frames = 0;
  std::vector<int16_t>* out = nullptr;
  ~Library() {
    if (parser) av_parser_close(parser);
    swr_free(&mix);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  void Receive() {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      // Made at the first frame, which brings the decoder's actual sample format and layout. Both
      // rates are the same, so the speed is unchanged.
      if (mix == nullptr) {
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, outChannels);
        swr_alloc_set_opts2(&mix, &layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        swr_init(mix);
      }
      out->resize(static_cast<size_t>(frame->nb_samples) * outChannels);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out->data())};
      const int got = swr_convert(mix, planes, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
      if (got > 0) frames += static_cast<uint64_t>(got);
      av_frame_unref(frame);
    }
  }
  void Send(const uint8_t* bytes, int n) {
    // The library allocates the packet with the padding its decoders may read past the end, which
    // the caller's payload need not have.
    if (av_new_packet(packet, n) < 0) return;
    std::memcpy(packet->data, bytes, static_cast<size_t>(n));
    avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    Receive();
  }
};

}  // namespace

uint64_t DecodeWavPayloadDirectly(const WavPayloadFormat& format, const uint8_t* data, uint32_t size,
                                  std::vector<int16_t>* scratch) {
  if (scratch == nullptr || data == nullptr || format.channels == 0 || !LoadMediaLibrary()) return 0;
  uint64_t mask = 0;
  const AVCodecID id = CodecOf(format, &mask);
  const AVCodec* codec = avcodec_find_decoder(id);
  if (codec == nullptr) return 0;
  Library d;
  d.out = scratch;
  d.outChannels = format.channels == 1 ? 1 : 2;
  d.ctx = avcodec_alloc_context3(codec);
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  // The mask counts only if it names as many speakers as there are channels: 0x3 has two bits, so
  // it fits 2 channels but not 6.
  if (mask != 0 && __builtin_popcountll(mask) == format.channels) {
    av_channel_layout_from_mask(&d.ctx->ch_layout, mask);
  } else {
    av_channel_layout_default(&d.ctx->ch_layout, format.channels);
  }
  const bool raw = id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
  const uint32_t frameBytes = static_cast<uint32_t>(format.channels) * format.bits / 8;
  d.ctx->sample_rate = static_cast<int>(format.rate);
  d.ctx->block_align = raw ? static_cast<int>(frameBytes) : format.blockAlign;
  d.ctx->bit_rate = static_cast<int64_t>(format.averageBytes) * 8;
  d.ctx->bits_per_coded_sample = format.bits;
  const size_t extraAt = format.tag == 0xFFFE ? 22 : 0;
  if (!raw && format.extra.size() > extraAt) {
    const size_t n = format.extra.size() - extraAt;
    d.ctx->extradata = static_cast<uint8_t*>(av_mallocz(n + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(d.ctx->extradata, format.extra.data() + extraAt, n);
    d.ctx->extradata_size = static_cast<int>(n);
  }
  if (avcodec_open2(d.ctx, codec, nullptr) < 0) return 0;
  d.parser = raw ? nullptr : av_parser_init(id);
  if (d.parser != nullptr) {
    for (uint32_t at = 0; at < size;) {
      uint8_t* packet = nullptr;
      int packetSize = 0;
      const int used = av_parser_parse2(d.parser, d.ctx, &packet, &packetSize, data + at, static_cast<int>(size - at),
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      // Stops when the parser neither consumes input nor yields a packet, which would otherwise
      // loop forever.
      if (used <= 0 && packetSize == 0) break;
      at += static_cast<uint32_t>(std::max(used, 0));
      if (packetSize > 0) d.Send(packet, packetSize);
    }
    uint8_t* packet = nullptr;
    int packetSize = 0;
    // The parser may hold the last packet until an empty input tells it the data is over.
    av_parser_parse2(d.parser, d.ctx, &packet, &packetSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (packetSize > 0) d.Send(packet, packetSize);
  } else {
    const uint32_t unit = raw ? frameBytes * 4096 : format.blockAlign;
    if (unit == 0) return 0;
    // Raw data may end in a short piece, trimmed to whole frames; a coded block must be complete.
    // For 16-bit stereo a piece is 16384 bytes, so 16390 bytes give one full piece and one of 6,
    // cut to 4.
    for (uint32_t at = 0; at + (raw ? frameBytes : unit) <= size; at += unit) {
      uint32_t n = std::min(unit, size - at);
      if (raw) n -= n % frameBytes;
      d.Send(data + at, static_cast<int>(n));
    }
  }
  // A null packet makes the decoder give up the frames it still holds.
  avcodec_send_packet(d.ctx, nullptr);
  d.Receive();
  return d.frames;
}

}  // namespace platform
