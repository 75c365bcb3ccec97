// WAV payloads decoded a little at a time: every sample of raw kinds
// against the tone that made them, ADPCM files whole and from a seek
// against the same file decoded in one go (the benchmarks' baseline, which
// must agree), and the header checks' reasons.
#include "platform/wav_stream_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wav_reference_decoder.h"
#include "support/sound_fixture.h"

namespace {

struct Payload {
  platform::WavPayloadFormat format;
  std::vector<uint8_t> data;
};

uint32_t ReadPayload(void* context, uint64_t offset, uint8_t* out, uint32_t n) {
  const Payload* p = static_cast<const Payload*>(context);
  if (offset >= p->data.size()) return 0;
  const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(n, p->data.size() - offset));
  std::memcpy(out, p->data.data() + offset, got);
  return got;
}

enum class Kind { kU8, kS16, kS24, kS32, kF32, kF64 };

// A tone whose samples are whole multiples of 256, so that every kind holds
// them exactly; sample i of channel c.
int16_t ToneSample(uint32_t i, int c) { return static_cast<int16_t>(256 * std::lround(40 * std::sin(0.14 * i + c))); }

Payload RawTone(Kind kind, int channels, uint32_t frames, bool extensible = false) {
  Payload p;
  const int bits = kind == Kind::kU8    ? 8
                   : kind == Kind::kS16 ? 16
                   : kind == Kind::kS24 ? 24
                   : kind == Kind::kF64 ? 64
                                        : 32;
  const uint16_t tag = kind == Kind::kF32 || kind == Kind::kF64 ? 3 : 1;
  p.format.tag = extensible ? 0xFFFE : tag;
  p.format.channels = static_cast<uint16_t>(channels);
  p.format.rate = 22050;
  p.format.bits = static_cast<uint16_t>(bits);
  p.format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  p.format.averageBytes = p.format.rate * p.format.blockAlign;
  if (extensible) {
    // Valid bits, the channel mask, then the sub-format: its tag and the
    // standard GUID's other bytes.
    const uint8_t mask = channels == 1 ? 0x4 : 0x3;
    p.format.extra = {static_cast<uint8_t>(bits),
                      0,
                      mask,
                      0,
                      0,
                      0,
                      static_cast<uint8_t>(tag),
                      0,
                      0x00,
                      0x00,
                      0x00,
                      0x00,
                      0x10,
                      0x00,
                      0x80,
                      0x00,
                      0x00,
                      0xAA,
                      0x00,
                      0x38,
                      0x9B,
                      0x71};
  }
  auto le = [&](uint64_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) p.data.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  for (uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const int v = ToneSample(i, c);
      switch (kind) {
        case Kind::kU8: p.data.push_back(static_cast<uint8_t>(128 + v / 256)); break;
        case Kind::kS16: le(static_cast<uint16_t>(v), 2); break;
        case Kind::kS24: le(static_cast<uint32_t>(v * 256), 3); break;
        case Kind::kS32: le(static_cast<uint32_t>(v * 65536), 4); break;
        case Kind::kF32: {
          const float f = static_cast<float>(v / 32768.0);
          uint32_t u;
          std::memcpy(&u, &f, 4);
          le(u, 4);
          break;
        }
        case Kind::kF64: {
          const double f = v / 32768.0;
          uint64_t u;
          std::memcpy(&u, &f, 8);
          le(u, 8);
          break;
        }
      }
    }
  }
  return p;
}

// The fmt and data chunks of a WAV file.
Payload FromWavFile(const std::vector<uint8_t>& file) {
  Payload p;
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | (file[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8;
    if (std::memcmp(&file[at], "fmt ", 4) == 0) {
      p.format.tag = u16(body);
      p.format.channels = u16(body + 2);
      p.format.rate = u32(body + 4);
      p.format.averageBytes = u32(body + 8);
      p.format.blockAlign = u16(body + 12);
      p.format.bits = u16(body + 14);
      if (size > 18) p.format.extra.assign(file.begin() + body + 18, file.begin() + body + size);
    } else if (std::memcmp(&file[at], "data", 4) == 0) {
      p.data.assign(file.begin() + body, file.begin() + body + std::min<size_t>(size, file.size() - body));
    }
    at = body + size + (size & 1);
  }
  return p;
}

// Everything the decoder gives from its position on, read in uneven pieces.
std::vector<int16_t> ReadToEnd(platform::WavStreamDecoder& d) {
  std::vector<int16_t> out;
  const uint32_t pieces[] = {1, 999, 4096, 37, 10000};
  for (int i = 0;; ++i) {
    const uint32_t want = pieces[i % 5];
    std::vector<int16_t> piece(static_cast<size_t>(want) * d.Channels());
    const uint32_t got = d.Read(piece.data(), want);
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(got) * d.Channels());
    if (got < want) return out;
  }
}

TEST(WavStreamDecoder, RawKindsDecodeToEverySampleOfTheirTone) {
  constexpr uint32_t kFrames = 9000;  // past two of the raw kinds' packets, not a multiple of one
  struct Case {
    Kind kind;
    int channels;
    bool extensible;
  };
  const Case cases[] = {{Kind::kU8, 1, false},  {Kind::kS16, 2, false}, {Kind::kS24, 1, false}, {Kind::kS32, 2, false},
                        {Kind::kF32, 2, false}, {Kind::kF64, 1, false}, {Kind::kS16, 2, true},  {Kind::kF32, 1, true}};
  for (const Case& c : cases) {
    Payload p = RawTone(c.kind, c.channels, kFrames, c.extensible);
    const std::string name = "kind " + std::to_string(static_cast<int>(c.kind)) + " channels " +
                             std::to_string(c.channels) + (c.extensible ? " extensible" : "");
    std::vector<int16_t> want;
    for (uint32_t i = 0; i < kFrames; ++i) {
      for (int ch = 0; ch < c.channels; ++ch) want.push_back(ToneSample(i, ch));
    }
    platform::WavPayloadShape shape;
    ASSERT_TRUE(platform::DescribeWavPayload(p.format, static_cast<uint32_t>(p.data.size()), &shape, nullptr)) << name;
    EXPECT_EQ(shape.channels, c.channels) << name;
    EXPECT_EQ(shape.frames, kFrames) << name;
    platform::WavStreamDecoder d;
    const char* why = nullptr;
    ASSERT_TRUE(d.Open(p.format, static_cast<uint32_t>(p.data.size()), &ReadPayload, &p, &why)) << name << ": " << why;
    EXPECT_EQ(d.Channels(), c.channels) << name;
    EXPECT_EQ(d.Position(), 0u) << name;
    EXPECT_EQ(ReadToEnd(d), want) << name;
    EXPECT_EQ(d.Position(), kFrames) << name;
    EXPECT_EQ(d.Damage(), nullptr) << name;
    // From a seek backwards and forwards, the same samples from there on.
    for (uint64_t at : {uint64_t{5000}, uint64_t{4095}, uint64_t{4097}, uint64_t{0}, uint64_t{kFrames - 1}}) {
      d.Seek(at);
      EXPECT_EQ(d.Position(), at);
      EXPECT_EQ(ReadToEnd(d), std::vector<int16_t>(want.begin() + static_cast<ptrdiff_t>(at * c.channels), want.end()))
          << name << " from " << at;
    }
    // Forward inside what is decoded already, then at the place it stands.
    d.Seek(0);
    std::vector<int16_t> first(10 * c.channels);
    ASSERT_EQ(d.Read(first.data(), 10), 10u);
    d.Seek(300);
    d.Seek(300);
    std::vector<int16_t> next(2 * c.channels);
    ASSERT_EQ(d.Read(next.data(), 2), 2u);
    EXPECT_EQ(next, std::vector<int16_t>(want.begin() + 300 * c.channels, want.begin() + 302 * c.channels)) << name;
    // The baseline takes the payload whole: the same count, the same last samples.
    std::vector<int16_t> scratch;
    EXPECT_EQ(
        platform::DecodeWavPayloadDirectly(p.format, p.data.data(), static_cast<uint32_t>(p.data.size()), &scratch),
        kFrames)
        << name;
    ASSERT_FALSE(scratch.empty()) << name;
    ASSERT_LE(scratch.size(), want.size());
    EXPECT_TRUE(std::equal(scratch.begin(), scratch.end(), want.end() - static_cast<ptrdiff_t>(scratch.size())))
        << name;
  }
}

// Coded files decode as they do in one go. ADPCM blocks decode on their
// own: a seek starts at the block that holds the place and gives what a
// decode from the start gives there.
TEST(WavStreamDecoder, CodedFilesDecodeAsTheyDoWholeAndFromASeek) {
  for (const char* file :
       {"sound/tone_1k_44k_ima_adpcm.wav", "sound/tone_1k_44k_ms_adpcm.wav", "sound/tone_1k_44k_mp3.wav"}) {
    Payload p = FromWavFile(testing_support::TestDataFile(file));
    ASSERT_FALSE(p.data.empty()) << file;
    platform::WavPayloadShape shape;
    ASSERT_TRUE(platform::DescribeWavPayload(p.format, static_cast<uint32_t>(p.data.size()), &shape, nullptr)) << file;
    platform::WavStreamDecoder d;
    const char* why = nullptr;
    ASSERT_TRUE(d.Open(p.format, static_cast<uint32_t>(p.data.size()), &ReadPayload, &p, &why)) << file << ": " << why;
    const std::vector<int16_t> whole = ReadToEnd(d);
    if (p.format.tag != 0x55) {
      EXPECT_EQ(whole.size(), shape.frames) << file;
    }
    EXPECT_EQ(d.Damage(), nullptr) << file;
    std::vector<int16_t> scratch;
    EXPECT_EQ(
        platform::DecodeWavPayloadDirectly(p.format, p.data.data(), static_cast<uint32_t>(p.data.size()), &scratch),
        whole.size())
        << file;
    ASSERT_FALSE(scratch.empty()) << file;
    EXPECT_TRUE(std::equal(scratch.begin(), scratch.end(), whole.end() - static_cast<ptrdiff_t>(scratch.size())))
        << file;
    // The tone is there: a quarter of a second of it, well above silence.
    int peak = 0;
    for (int16_t v : whole) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 8000) << file;
    if (p.format.tag == 0x55) {
      // No fixed blocks: only the start is a place a seek finds exactly.
      d.Seek(0);
      EXPECT_EQ(ReadToEnd(d), whole) << file;
      continue;
    }
    const uint64_t blockFrames = 2 * (p.format.blockAlign - 6) + 2;  // either kind's, near enough
    for (uint64_t at : {uint64_t{1000}, blockFrames * 3, blockFrames * 3 - 1, uint64_t{17}, uint64_t{0},
                        static_cast<uint64_t>(whole.size() - 5)}) {
      d.Seek(at);
      EXPECT_EQ(d.Position(), at);
      EXPECT_EQ(ReadToEnd(d), std::vector<int16_t>(whole.begin() + static_cast<ptrdiff_t>(at), whole.end()))
          << file << " from " << at;
    }
  }
}

// A coded payload whose data holds no sound for long (zeros where MP3
// frames should be) is refused as damaged from its first part, rather than
// read through in silence.
TEST(WavStreamDecoder, CodedDataThatGivesNoSoundIsRefusedAsDamaged) {
  struct Counted {
    Payload payload;
    uint64_t furthest = 0;
  } counted;
  counted.payload = FromWavFile(testing_support::TestDataFile("sound/tone_1k_44k_mp3.wav"));
  ASSERT_EQ(counted.payload.format.tag, 0x55);
  counted.payload.data.assign(8u << 20, 0);
  auto read = [](void* context, uint64_t offset, uint8_t* out, uint32_t n) {
    Counted* c = static_cast<Counted*>(context);
    const uint32_t got = ReadPayload(&c->payload, offset, out, n);
    c->furthest = std::max(c->furthest, offset + got);
    return got;
  };
  platform::WavStreamDecoder d;
  const char* why = nullptr;
  EXPECT_FALSE(
      d.Open(counted.payload.format, static_cast<uint32_t>(counted.payload.data.size()), read, &counted, &why));
  EXPECT_STREQ(why, "damaged data: no sound decodes from it");
  EXPECT_LT(counted.furthest, 1u << 20);
}

TEST(WavStreamDecoder, HeadersThatCannotDecodeSayWhy) {
  const Payload pcm = RawTone(Kind::kS16, 2, 100);
  struct Case {
    const char* what;
    void (*change)(platform::WavPayloadFormat&);
    uint32_t bytes;
    const char* why;  // null: decodable
  };
  const Case cases[] = {
      {"no channels", [](platform::WavPayloadFormat& f) { f.channels = 0; }, 400, "unusable channel count"},
      {"nine channels", [](platform::WavPayloadFormat& f) { f.channels = 9; }, 400, "unusable channel count"},
      {"eight channels", [](platform::WavPayloadFormat& f) { f.channels = 8; }, 400, nullptr},
      {"rate 0", [](platform::WavPayloadFormat& f) { f.rate = 0; }, 400, "unusable sample rate"},
      {"rate 384001", [](platform::WavPayloadFormat& f) { f.rate = 384001; }, 400, "unusable sample rate"},
      {"rate 384000", [](platform::WavPayloadFormat& f) { f.rate = 384000; }, 400, nullptr},
      {"12-bit PCM", [](platform::WavPayloadFormat& f) { f.bits = 12; }, 400, "PCM of a sample size no decoder takes"},
      {"16-bit float",
       [](platform::WavPayloadFormat& f) {
         f.tag = 3;
         f.bits = 16;
       },
       400, "float of a size no decoder takes"},
      {"less than a frame", [](platform::WavPayloadFormat&) {}, 3, "no whole frame of sound in its data"},
      {"one frame", [](platform::WavPayloadFormat&) {}, 4, nullptr},
      {"unknown tag", [](platform::WavPayloadFormat& f) { f.tag = 0x1234; }, 400, "format tag no decoder takes"},
      {"MP3 without a byte rate",
       [](platform::WavPayloadFormat& f) {
         f.tag = 0x55;
         f.averageBytes = 0;
       },
       400,
       "MP3 inside a WAV file, and its header gives no byte rate to tell its length: save it as PCM or Ogg Vorbis"},
      {"GSM without a byte rate",
       [](platform::WavPayloadFormat& f) {
         f.tag = 0x31;
         f.averageBytes = 0;
       },
       400, "compressed format without a byte rate"},
      {"IMA block of only its header",
       [](platform::WavPayloadFormat& f) {
         f.tag = 0x11;
         f.bits = 4;
         f.blockAlign = 8;
       },
       400, "ADPCM blocks too small for their channels"},
      {"IMA block a byte past its header",
       [](platform::WavPayloadFormat& f) {
         f.tag = 0x11;
         f.bits = 4;
         f.blockAlign = 9;
       },
       400, nullptr},
      {"MS block short of its header",
       [](platform::WavPayloadFormat& f) {
         f.tag = 2;
         f.bits = 4;
         f.blockAlign = 13;
       },
       400, "ADPCM blocks too small for their channels"},
      {"MS block of its header",
       [](platform::WavPayloadFormat& f) {
         f.tag = 2;
         f.bits = 4;
         f.blockAlign = 14;
       },
       400, nullptr},
      {"extensible with a short header",
       [](platform::WavPayloadFormat& f) {
         f.tag = 0xFFFE;
         f.extra.assign(21, 0);
       },
       400, "extensible format without a known sub-format"},
  };
  for (const Case& c : cases) {
    platform::WavPayloadFormat f = pcm.format;
    c.change(f);
    platform::WavPayloadShape shape;
    const char* why = "untouched";
    const bool ok = platform::DescribeWavPayload(f, c.bytes, &shape, &why);
    EXPECT_EQ(ok, c.why == nullptr) << c.what;
    if (c.why != nullptr) {
      EXPECT_STREQ(why, c.why) << c.what;
    }
  }
  platform::WavPayloadShape shape;
  EXPECT_FALSE(platform::DescribeWavPayload(pcm.format, 400, nullptr, nullptr));
  // Block counts: whole blocks, then the frames of the part block at the end.
  platform::WavPayloadFormat ima = pcm.format;
  ima.tag = 0x11;
  ima.bits = 4;
  ima.channels = 1;
  ima.blockAlign = 36;  // a 4-byte header and 32 bytes of 64 samples: 65 frames
  ASSERT_TRUE(platform::DescribeWavPayload(ima, 36 * 3 + 12, &shape, nullptr));
  EXPECT_EQ(shape.frames, 3u * 65 + 17);
  EXPECT_EQ(shape.channels, 1);
  platform::WavPayloadFormat ms = ima;
  ms.tag = 2;
  ms.blockAlign = 38;  // a 7-byte header (two samples) and 31 bytes: 64 frames
  ASSERT_TRUE(platform::DescribeWavPayload(ms, 38 * 2 + 9, &shape, nullptr));
  EXPECT_EQ(shape.frames, 2u * 64 + 6);
  // A decoder that is given nothing to read from refuses, and one never
  // opened gives nothing.
  platform::WavStreamDecoder d;
  const char* why = nullptr;
  EXPECT_FALSE(d.Open(pcm.format, static_cast<uint32_t>(pcm.data.size()), nullptr, nullptr, &why));
  EXPECT_STREQ(why, "no data");
  int16_t out[4] = {};
  EXPECT_EQ(d.Read(out, 2), 0u);
  EXPECT_EQ(d.Channels(), 0);
  EXPECT_EQ(d.Position(), 0u);
  std::vector<int16_t> scratch;
  EXPECT_EQ(platform::DecodeWavPayloadDirectly(pcm.format, pcm.data.data(), 0, nullptr), 0u);
  platform::WavPayloadFormat none = pcm.format;
  none.channels = 0;
  EXPECT_EQ(platform::DecodeWavPayloadDirectly(none, pcm.data.data(), 400, &scratch), 0u);
}

// A payload refused before anything has loaded the media library (a damaged
// WAV as the game's first sound): the refusal calls none of its functions.
// In a fresh process, where the library is not yet loaded.
TEST(WavStreamDecoderFirstUse, RefusedBeforeTheMediaLibraryLoads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Payload p = RawTone(Kind::kS16, 2, 100);
        p.format.channels = 0;
        platform::WavStreamDecoder d;
        const char* why = nullptr;
        const bool refusedLayout = !d.Open(p.format, static_cast<uint32_t>(p.data.size()), ReadPayload, &p, &why) &&
                                   std::strcmp(why, "unusable channel count") == 0;
        const bool refusedNoData = !d.Open(p.format, 400, nullptr, nullptr, &why) && std::strcmp(why, "no data") == 0;
        std::exit(refusedLayout && refusedNoData ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
