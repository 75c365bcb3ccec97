#include "platform/wav_stream_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "platform/media_library.h"

namespace platform {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagMsAdpcm = 2;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagImaAdpcm = 0x11;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint32_t kMaxRate = 384000;
// Raw samples go to the decoder this many frames at a time.
constexpr uint32_t kRawPacketFrames = 4096;
// Streams without fixed blocks go through the parser in pieces of this size.
constexpr uint32_t kParsedPieceBytes = 4096;
// Such a stream starts again this far before a place it moves to, so that
// what its frames borrow from earlier ones is decoded and dropped first.
constexpr uint32_t kParsedLeadBytes = 16384;
// The payload is read this much at a time, whatever the size of its pieces:
// ADPCM blocks are a few hundred bytes.
constexpr uint32_t kReadBytes = 128 * 1024;
// Pieces in a row that give no sound before the data counts as damaged.
constexpr int kMaxSilentPieces = 64;
// An extensible format's sub-format is a format tag in the first two bytes
// of a GUID whose other bytes are always these.
constexpr std::array<uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

enum class Feed { kRaw, kBlocks, kParsed };

// What the header says of the payload, before any library is asked.
struct Layout {
  uint16_t tag = 0;  // behind an extensible header, its sub-format
  uint64_t channelMask = 0;
  const uint8_t* extra = nullptr;
  size_t extraSize = 0;
  Feed feed = Feed::kParsed;
  uint32_t frameBytes = 0;   // raw samples: the bytes of one frame
  uint32_t blockFrames = 0;  // ADPCM: the frames of one whole block
  uint64_t frames = 0;       // of the whole payload
  AVCodecID rawCodec = AV_CODEC_ID_NONE;
};

AVCodecID RawCodec(uint16_t tag, uint16_t bits) {
  if (tag == kTagPcm) {
    return bits == 8    ? AV_CODEC_ID_PCM_U8
           : bits == 16 ? AV_CODEC_ID_PCM_S16LE
           : bits == 24 ? AV_CODEC_ID_PCM_S24LE
           : bits == 32 ? AV_CODEC_ID_PCM_S32LE
                        : AV_CODEC_ID_NONE;
  }
  return bits == 32 ? AV_CODEC_ID_PCM_F32LE : bits == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_NONE;
}

// Frames of IMA (4 bits a sample) and MS ADPCM blocks of n bytes, as their
// decoder counts them; 0 when n cannot hold a block's header.
uint32_t AdpcmFrames(uint16_t tag, uint32_t n, uint32_t channels) {
  if (tag == kTagImaAdpcm) return n > 4 * channels ? 1 + (n - 4 * channels) / (4 * channels) * 8 : 0;
  return n >= 7 * channels ? (n - 6 * channels) * 2 / channels : 0;
}

// The RIFF tags of the coded kinds the decoding library takes (besides raw
// samples and the two ADPCM kinds, which the layout reads itself), so that
// the header alone can refuse a stranger: the library is loaded only when
// the first block is decoded.
constexpr uint16_t kCodedTags[] = {
    0x0006, 0x0007,                  // A-law, mu-law
    0x0010, 0x0017, 0x0020, 0x0061,  // other ADPCM kinds: OKI, Yamaha, DK4
    0x0062, 0x0069, 0x0014, 0x0040,  // DK3, IMA, G.726
    0x0045, 0x0064,                  //
    0x0031, 0x0032,                  // GSM 6.10
    0x0050, 0x0055,                  // MPEG layers 1-2, MP3
    0x00FF, 0x1610, 0x0160, 0x0161,  // AAC, WMA
    0x2000, 0xF1AC,                  // AC-3, FLAC
};

// Why a coded payload without a byte rate is refused, by what it holds: its
// length cannot be told from the header.
const char* WithoutByteRate(uint16_t tag) {
  switch (tag) {
    case 0x0055:
      return "MP3 inside a WAV file, and its header gives no byte rate to tell its length: save it as PCM or Ogg "
             "Vorbis";
    case 0x0050:
      return "MPEG audio inside a WAV file, and its header gives no byte rate to tell its length: save it as PCM or "
             "Ogg Vorbis";
    case 0x00FF:
    case 0x1610:
      return "AAC inside a WAV file, and its header gives no byte rate to tell its length: save it as PCM or Ogg "
             "Vorbis";
    default: return "compressed format without a byte rate";
  }
}

bool Refused(const char** why, const char* reason) {
  if (why != nullptr) *why = reason;
  return false;
}

bool ReadLayout(const WavPayloadFormat& f, uint32_t payloadBytes, Layout* out, const char** why) {
  *out = Layout{};
  if (f.channels < 1 || f.channels > kMaxWavPayloadChannels) return Refused(why, "unusable channel count");
  if (f.rate == 0 || f.rate > kMaxRate) return Refused(why, "unusable sample rate");
  out->tag = f.tag;
  out->extra = f.extra.data();
  out->extraSize = f.extra.size();
  if (f.tag == kTagExtensible) {
    if (f.extra.size() < 22 || !std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), f.extra.begin() + 8)) {
      return Refused(why, "extensible format without a known sub-format");
    }
    const uint8_t* e = f.extra.data();
    out->channelMask = static_cast<uint32_t>(e[2] | (e[3] << 8) | (e[4] << 16) | (static_cast<uint32_t>(e[5]) << 24));
    out->tag = static_cast<uint16_t>(e[6] | (e[7] << 8));
    out->extra = f.extra.data() + 22;
    out->extraSize = f.extra.size() - 22;
  }
  const uint32_t channels = f.channels;
  if (out->tag == kTagPcm || out->tag == kTagFloat) {
    // Raw samples: the decoder is chosen by the sample size, not by the tag alone.
    out->rawCodec = RawCodec(out->tag, f.bits);
    if (out->rawCodec == AV_CODEC_ID_NONE) {
      return Refused(
          why, out->tag == kTagPcm ? "PCM of a sample size no decoder takes" : "float of a size no decoder takes");
    }
    out->feed = Feed::kRaw;
    out->frameBytes = channels * f.bits / 8;
    out->frames = payloadBytes / out->frameBytes;
    out->extra = nullptr;
    out->extraSize = 0;
  } else if ((out->tag == kTagImaAdpcm && f.bits == 4) || out->tag == kTagMsAdpcm) {
    out->feed = Feed::kBlocks;
    out->blockFrames = AdpcmFrames(out->tag, f.blockAlign, channels);
    if (out->blockFrames == 0) return Refused(why, "ADPCM blocks too small for their channels");
    const uint32_t rest = payloadBytes % f.blockAlign;
    out->frames =
        static_cast<uint64_t>(payloadBytes / f.blockAlign) * out->blockFrames + AdpcmFrames(out->tag, rest, channels);
  } else {
    if (std::find(std::begin(kCodedTags), std::end(kCodedTags), out->tag) == std::end(kCodedTags)) {
      return Refused(why, "format tag no decoder takes");
    }
    // Other codecs: the byte rate tells the length, near enough.
    if (f.averageBytes == 0) return Refused(why, WithoutByteRate(out->tag));
    out->feed = Feed::kParsed;  // through the codec's parser when it has one (Open decides)
    out->frames = static_cast<uint64_t>(payloadBytes) * f.rate / f.averageBytes;
  }
  if (out->frames == 0) return Refused(why, "no whole frame of sound in its data");
  return true;
}

}  // namespace

bool DescribeWavPayload(const WavPayloadFormat& format, uint32_t payloadBytes, WavPayloadShape* shape,
                        const char** why) {
  Layout layout;
  if (shape == nullptr || !ReadLayout(format, payloadBytes, &layout, why)) return false;
  shape->channels = format.channels == 1 ? 1 : 2;
  shape->frames = layout.frames;
  return true;
}

struct WavStreamDecoder::State {
  Layout layout;
  WavPayloadFormat format;
  uint32_t payloadBytes = 0;
  WavPayloadReader read = nullptr;
  void* context = nullptr;
  AVCodecID codec = AV_CODEC_ID_NONE;
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* mix = nullptr;  // to 16-bit mono or stereo at the source rate
  int mixFormat = -1;         // what the first frame brought
  int inChannels = 0;
  int outChannels = 0;
  std::vector<uint8_t> input;  // the payload from inputAtRead on, as last read
  uint64_t inputAtRead = 0;
  size_t inputHeld = 0;
  std::vector<int16_t> pending;  // decoded, not yet read
  size_t pendingAt = 0;          // in samples
  uint64_t inputAt = 0;          // payload offset of the next piece
  uint64_t position = 0;         // frame the next Read starts at
  uint64_t skip = 0;             // decoded frames still to drop to reach it
  uint32_t blockFrames = 0;      // frames of a whole block, once known
  bool ended = false;
  const char* damage = nullptr;

  // A refusal before the media library loads made nothing, and the library's
  // functions are not there to call.
  ~State() {
    if (parser != nullptr) av_parser_close(parser);
    if (mix != nullptr) swr_free(&mix);
    if (packet != nullptr) av_packet_free(&packet);
    if (frame != nullptr) av_frame_free(&frame);
    if (ctx != nullptr) avcodec_free_context(&ctx);
  }

  size_t PendingFrames() const { return (pending.size() - pendingAt) / static_cast<size_t>(outChannels); }

  bool StartMix() {
    mixFormat = frame->format;
    inChannels = frame->ch_layout.nb_channels;
    AVChannelLayout out{};
    av_channel_layout_default(&out, outChannels);
    const int made = swr_alloc_set_opts2(&mix, &out, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                                         static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    return made >= 0 && swr_init(mix) >= 0;
  }

  // Moves what the decoder has ready to the pending sound; the frames it
  // decoded (dropped ones included), -1 on an unusable frame.
  int64_t Drain() {
    int64_t decoded = 0;
    while (avcodec_receive_frame(ctx, frame) == 0) {
      if (mix == nullptr && !StartMix()) {
        damage = "its sound cannot be converted";
        return -1;
      }
      if (frame->format != mixFormat || frame->ch_layout.nb_channels != inChannels) {
        damage = "its sound changes its format midway";
        return -1;
      }
      const int n = frame->nb_samples;
      const size_t at = pending.size();
      pending.resize(at + static_cast<size_t>(n) * outChannels);
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pending.data() + at)};
      const int got = swr_convert(mix, out, n, const_cast<const uint8_t**>(frame->extended_data), n);
      av_frame_unref(frame);
      if (got < 0) {
        pending.resize(at);
        damage = "its sound cannot be converted";
        return -1;
      }
      pending.resize(at + static_cast<size_t>(got) * outChannels);
      if (blockFrames == 0 && layout.feed == Feed::kBlocks && decoded == 0) blockFrames = static_cast<uint32_t>(got);
      decoded += got;
      // Frames before the place a seek asked for are dropped as they come.
      const uint64_t drop = std::min<uint64_t>(skip, static_cast<uint64_t>(got));
      if (drop > 0) {
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at),
                      pending.begin() + static_cast<std::ptrdiff_t>(at + drop * outChannels));
        skip -= drop;
      }
    }
    return decoded;
  }

  // One packet to the decoder; false when the decoder fails (a damaged
  // packet only gives no sound).
  bool Send(const uint8_t* bytes, int n) {
    if (n > 0) {
      if (av_new_packet(packet, n) < 0) {
        damage = "out of memory";
        return false;
      }
      std::memcpy(packet->data, bytes, static_cast<size_t>(n));
    }
    const int r = avcodec_send_packet(ctx, n > 0 ? packet : nullptr);
    av_packet_unref(packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA && r != AVERROR_EOF) {
      damage = "the decoder fails on its data";
      return false;
    }
    return true;
  }

  // Up to want bytes of the payload at inputAt, from what was read last or
  // from a new read of kReadBytes there; the count at *bytes.
  uint32_t Take(uint32_t want, const uint8_t** bytes) {
    if (inputAt < inputAtRead || inputAt + want > inputAtRead + inputHeld) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(std::max(want, kReadBytes), payloadBytes - inputAt));
      // The codec's parser and decoders read a little past a packet's end:
      // the held bytes are followed by zeroed padding.
      input.resize(n + AV_INPUT_BUFFER_PADDING_SIZE);
      inputHeld = std::min(read(context, inputAt, input.data(), n), n);
      std::memset(input.data() + inputHeld, 0, AV_INPUT_BUFFER_PADDING_SIZE);
      inputAtRead = inputAt;
    }
    *bytes = input.data() + (inputAt - inputAtRead);
    return static_cast<uint32_t>(std::min<uint64_t>(want, inputAtRead + inputHeld - inputAt));
  }

  // Decodes the next piece of the payload; the frames it gave, -1 on damage.
  int64_t DecodePiece() {
    if (inputAt >= payloadBytes) {
      ended = true;
      if (!Send(nullptr, 0)) return -1;
      return Drain();
    }
    uint32_t want = layout.feed == Feed::kRaw      ? layout.frameBytes * kRawPacketFrames
                    : layout.feed == Feed::kBlocks ? format.blockAlign
                                                   : kParsedPieceBytes;
    want = static_cast<uint32_t>(std::min<uint64_t>(want, payloadBytes - inputAt));
    const uint8_t* piece = nullptr;
    uint32_t got = Take(want, &piece);
    if (layout.feed == Feed::kRaw) got -= got % layout.frameBytes;
    if (got == 0) {
      inputAt = payloadBytes;  // a file that no longer reads ends here
      return 0;
    }
    inputAt += got;
    int64_t decoded = 0;
    if (parser == nullptr) {
      if (!Send(piece, static_cast<int>(got))) return -1;
      return Drain();
    }
    for (uint32_t at = 0; at < got;) {
      uint8_t* out = nullptr;
      int outSize = 0;
      const int used = av_parser_parse2(parser, ctx, &out, &outSize, piece + at, static_cast<int>(got - at),
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) break;
      at += static_cast<uint32_t>(used);
      if (outSize > 0) {
        if (!Send(out, outSize)) return -1;
        const int64_t n = Drain();
        if (n < 0) return -1;
        decoded += n;
      }
      if (used == 0 && outSize == 0) break;
    }
    if (inputAt >= payloadBytes) {
      // What the parser still holds is the last packet.
      uint8_t* out = nullptr;
      int outSize = 0;
      av_parser_parse2(parser, ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (outSize > 0) {
        if (!Send(out, outSize)) return -1;
        const int64_t n = Drain();
        if (n < 0) return -1;
        decoded += n;
      }
    }
    return decoded;
  }

  // Decodes until some sound is pending; false at the end or on damage.
  bool Fill() {
    pending.clear();
    pendingAt = 0;
    int silent = 0;
    while (pending.empty()) {
      if (ended || damage != nullptr) return false;
      const int64_t n = DecodePiece();
      if (n < 0) return false;
      if (n == 0 && !ended && ++silent > kMaxSilentPieces) {
        // A decoder that takes nothing of a long run of data is not decoding it.
        damage = "damaged data: no sound decodes from it";
        return false;
      }
      if (n > 0) silent = 0;
    }
    return true;
  }

  bool ResetParser() {
    if (parser != nullptr) av_parser_close(parser);
    parser = nullptr;
    if (layout.feed != Feed::kParsed) return true;
    parser = av_parser_init(codec);
    return true;
  }
};

WavStreamDecoder::WavStreamDecoder() = default;
WavStreamDecoder::~WavStreamDecoder() { delete state_; }

bool WavStreamDecoder::Open(const WavPayloadFormat& format, uint32_t payloadBytes, WavPayloadReader read, void* context,
                            const char** why) {
  delete state_;
  state_ = nullptr;
  auto s = new State;
  State& d = *s;
  auto fail = [&](const char* reason) {
    delete s;
    return Refused(why, reason);
  };
  if (read == nullptr) return fail("no data");
  if (!ReadLayout(format, payloadBytes, &d.layout, why)) {
    delete s;
    return false;
  }
  // The layout points into the format's extra bytes: it keeps its own copy.
  const ptrdiff_t extraAt = d.layout.extra != nullptr ? d.layout.extra - format.extra.data() : 0;
  d.format = format;
  if (d.layout.extra != nullptr) d.layout.extra = d.format.extra.data() + extraAt;
  d.payloadBytes = payloadBytes;
  d.read = read;
  d.context = context;
  d.blockFrames = d.layout.blockFrames;
  if (!LoadMediaLibrary()) return fail("no media library");
  d.codec = d.layout.rawCodec;
  if (d.codec == AV_CODEC_ID_NONE) {
    d.codec =
        av_codec_get_id(std::array<const AVCodecTag*, 2>{avformat_get_riff_audio_tags(), nullptr}.data(), d.layout.tag);
  }
  const AVCodec* codec = d.codec != AV_CODEC_ID_NONE ? avcodec_find_decoder(d.codec) : nullptr;
  if (codec == nullptr) return fail("format tag no decoder takes");
  d.ctx = avcodec_alloc_context3(codec);
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.ctx || !d.packet || !d.frame) return fail("out of memory");
  if (d.layout.channelMask != 0 && __builtin_popcountll(d.layout.channelMask) == format.channels) {
    av_channel_layout_from_mask(&d.ctx->ch_layout, d.layout.channelMask);
  } else {
    av_channel_layout_default(&d.ctx->ch_layout, format.channels);
  }
  d.outChannels = format.channels == 1 ? 1 : 2;
  d.ctx->sample_rate = static_cast<int>(format.rate);
  d.ctx->block_align = d.layout.frameBytes != 0 ? static_cast<int>(d.layout.frameBytes) : format.blockAlign;
  d.ctx->bit_rate = static_cast<int64_t>(format.averageBytes) * 8;
  d.ctx->bits_per_coded_sample = format.bits;
  if (d.layout.extraSize > 0 && d.layout.extraSize < (1u << 16)) {
    d.ctx->extradata = static_cast<uint8_t*>(av_mallocz(d.layout.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d.ctx->extradata) return fail("out of memory");
    std::memcpy(d.ctx->extradata, d.layout.extra, d.layout.extraSize);
    d.ctx->extradata_size = static_cast<int>(d.layout.extraSize);
  }
  if (avcodec_open2(d.ctx, codec, nullptr) < 0) return fail("the decoder does not take this format");
  // Coded streams are cut into packets by their parser; a codec without one
  // takes the header's blocks.
  if (d.layout.feed == Feed::kParsed) {
    d.parser = av_parser_init(d.codec);
    if (d.parser == nullptr) {
      if (format.blockAlign == 0) return fail("compressed format without a block size");
      d.layout.feed = Feed::kBlocks;
    }
  }
  if (!d.Fill()) return fail(d.damage != nullptr ? d.damage : "no sound decoded");
  state_ = s;
  return true;
}

uint32_t WavStreamDecoder::Read(int16_t* out, uint32_t frames) {
  if (state_ == nullptr || out == nullptr) return 0;
  State& d = *state_;
  uint32_t done = 0;
  while (done < frames) {
    if (d.PendingFrames() == 0 && !d.Fill()) break;
    const size_t n = std::min<size_t>(frames - done, d.PendingFrames());
    std::memcpy(out + static_cast<size_t>(done) * d.outChannels, d.pending.data() + d.pendingAt,
                n * d.outChannels * sizeof(int16_t));
    d.pendingAt += n * d.outChannels;
    done += static_cast<uint32_t>(n);
  }
  d.position += done;
  return done;
}

void WavStreamDecoder::Seek(uint64_t frame) {
  if (state_ == nullptr) return;
  State& d = *state_;
  if (frame == d.position && d.damage == nullptr) return;
  // Forward inside what is already decoded: drop up to it.
  if (frame > d.position && frame - d.position <= d.PendingFrames() && d.damage == nullptr) {
    d.pendingAt += static_cast<size_t>(frame - d.position) * d.outChannels;
    d.position = frame;
    return;
  }
  const Layout& l = d.layout;
  uint64_t from = 0;       // payload offset to decode from
  uint64_t fromFrame = 0;  // the frame there
  if (l.feed == Feed::kRaw) {
    from = frame * l.frameBytes;
    fromFrame = frame;
  } else if (l.feed == Feed::kBlocks && d.blockFrames > 0) {
    const uint64_t block = frame / d.blockFrames;
    from = block * d.format.blockAlign;
    fromFrame = block * d.blockFrames;
  } else {
    // No fixed blocks: the byte of a frame is in proportion, and decoding
    // starts a little before it.
    const uint64_t at = l.frames > 0 ? frame * d.payloadBytes / l.frames : 0;
    from = at > kParsedLeadBytes ? at - kParsedLeadBytes : 0;
    if (d.format.blockAlign > 0) from -= from % d.format.blockAlign;
    fromFrame = d.payloadBytes > 0 ? from * l.frames / d.payloadBytes : 0;
    if (fromFrame > frame) fromFrame = frame;
  }
  avcodec_flush_buffers(d.ctx);
  d.ResetParser();
  d.pending.clear();
  d.pendingAt = 0;
  d.inputAt = std::min<uint64_t>(from, d.payloadBytes);
  d.skip = frame - fromFrame;
  d.position = frame;
  d.ended = false;
  d.damage = nullptr;
}

uint64_t WavStreamDecoder::Position() const { return state_ != nullptr ? state_->position : 0; }
int WavStreamDecoder::Channels() const { return state_ != nullptr ? state_->outChannels : 0; }
const char* WavStreamDecoder::Damage() const { return state_ != nullptr ? state_->damage : nullptr; }

}  // namespace platform
