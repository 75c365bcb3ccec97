// The sources of streaming channels: the chunk walk, mu-law, the turning of
// source blocks into the stream format, name look-up and damaged files.
#include "sound/audio_sources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "sound/ogg_files.h"
#include "sound/sound_effect.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"

namespace {

using namespace testing_support;

// Builds one RIFF chunk: the four id bytes, the size low byte first, then that many zero bytes, 8
// + size in all. No pad byte is added, so sizes should be even, as the 26 and 240 used below are.
std::vector<uint8_t> Chunk(const char* id, uint32_t size) {
  std::vector<uint8_t> c(id, id + 4);
  for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(size >> (8 * i)));
  c.resize(8 + size, 0);
  return c;
}

TEST(WavHeader, ChunkWalk) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  std::vector<uint8_t> pcm(64, 0);
  std::vector<uint8_t> noData = WavImage(1, 44100, 2, 16, pcm);
  // In the plain image the RIFF header takes 12 bytes and the fmt chunk 24, so the data chunk's id
  // stands at 36. Renaming it leaves a well-formed file whose last chunk is of no known kind.
  std::memcpy(noData.data() + 36, "junk", 4);
  std::vector<uint8_t> notRiff = WavImage(1, 44100, 2, 16, pcm);
  notRiff[0] = 'X';
  std::vector<uint8_t> whole = WavImage(1, 44100, 2, 16, pcm);
  // The fmt body runs from byte 20 to 36. A cut at 26 leaves the tag, the channel count and half
  // of the sample rate.
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + 26);
  // The extra chunk is 248 bytes with its header, which moves the data header from 36 to 284, past
  // the first 256 bytes.
  std::vector<uint8_t> farData = WavImage(1, 44100, 2, 16, pcm, Chunk("LIST", 240));
  const Case cases[] = {
      {"plain", WavImage(1, 44100, 2, 16, pcm), true},
      {"LIST before fmt", WavImage(1, 44100, 2, 16, pcm, Chunk("LIST", 26)), true},
      {"data header past 256 bytes", farData, false},
      {"nine channels", WavImage(1, 44100, 9, 16, pcm), false},
      {"no data chunk", noData, false},
      {"not RIFF", notRiff, false},
      {"cut inside fmt", cut, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    ByteReader r(c.bytes);
    WavHeader h;
    EXPECT_EQ(ParseWavHeader(r, &h), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(h.dataSize, 64u) << c.what;
      EXPECT_EQ(h.channels, 2) << c.what;
      // dataStart counts from the start of the file, so the eight bytes before it must be the data
      // chunk's id and size. This holds the walk to the right place when a LIST chunk has shifted
      // everything.
      EXPECT_EQ(std::memcmp(c.bytes.data() + h.dataStart - 8, "data", 4), 0) << c.what;
    }
  }
}

// Three codes become six bytes in the same buffer, so the caller must leave room for twice the
// input. The order of work matters: expanding from the front would write -32124 (bytes 84 82 on a
// little-endian machine) over the third code before it is read, and 0x84 would then give 28028
// instead of 32124.
TEST(MuLaw, ExpandsInPlace) {
  uint8_t bytes[6] = {0xFF, 0x00, 0x80, 0, 0, 0};
  ExpandMuLaw(bytes, 3);
  int16_t s[3];
  std::memcpy(s, bytes, 6);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], -32124);
  EXPECT_EQ(s[2], 32124);
}

class SourceTest : public ::testing::Test {
 protected:
  // File names are appended straight to the base folder, hence the slash at the end. The base
  // folder and the music definitions are global state, so TearDown puts both back before the next
  // test.
  void SetUp() override { std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str()); }
  void TearDown() override {
    SetMusicDefinitions(nullptr);
    ResetBasePaths();
  }
  // Fills one stream block and returns it as interleaved left and right samples. The 64 bytes of
  // 0xAB behind the block are a guard: a conversion that writes too much changes them and fails
  // the test that called.
  std::vector<int16_t> Block(CSoundStream& c) {
    std::vector<uint8_t> block(kStreamBlockBytes + 64, 0xAB);
    FillStreamBlock(&c, block.data());
    for (size_t i = kStreamBlockBytes; i < block.size(); ++i) EXPECT_EQ(block[i], 0xAB) << "written past the block";
    std::vector<int16_t> s(kStreamBlockBytes / 2);
    std::memcpy(s.data(), block.data(), kStreamBlockBytes);
    return s;
  }
  TempGameFolder folder_;
};

// Source frames become 44.1 kHz stereo: mono doubles, 22.05 kHz repeats frames.
TEST_F(SourceTest, BlocksBecomeTheStreamFormat) {
  struct Case {
    uint32_t rate;
    int channels;
  };
  for (Case k : {Case{44100, 1}, Case{22050, 2}, Case{22050, 1}, Case{44100, 2}}) {
    std::vector<int16_t> src;
    // Three seconds of source. The factor 7 is odd, so the values, though they wrap at 16 bits,
    // repeat only after 65536 samples, and a frame taken from a neighbouring place shows.
    for (uint32_t i = 0; i < k.rate * 3 * k.channels; ++i) src.push_back(static_cast<int16_t>(i * 7));
    folder_.WriteFile("voice/v.wav", WavBytes(k.rate, k.channels, src));
    CSoundStream c(kChannelVoice);
    ASSERT_GT(OpenStreamSource(&c, "v", false, false), 0);
    ASSERT_TRUE(c.open);
    std::vector<int16_t> out = Block(c);
    uint32_t repeat = 44100 / k.rate;
    // The step is odd so that at 22.05 kHz both copies of a repeated frame are visited: output
    // frame 997 is the second copy of source frame 498, output frame 1994 the first copy of 997.
    for (uint32_t j = 0; j < kStreamBlockBytes / 4; j += 997) {
      uint32_t frame = j / repeat;
      int16_t l = src[frame * k.channels];
      // For mono the added term is 0 and right must equal left; for stereo it is 1 and picks the
      // second sample of the frame.
      int16_t r = src[frame * k.channels + (k.channels - 1)];
      ASSERT_EQ(out[2 * j], l) << k.rate << "/" << k.channels << " frame " << j;
      ASSERT_EQ(out[2 * j + 1], r) << k.rate << "/" << k.channels << " frame " << j;
    }
  }
}

// Rates other than 44.1 and 22.05 kHz are resampled into a whole block, never more.
TEST_F(SourceTest, OtherRatesStayInsideTheBlock) {
  for (uint32_t rate : {48000u, 32000u, 96000u, 8000u}) {
    // Four seconds of source are more than a block takes, so the block is filled without reaching
    // the end of the file.
    folder_.WriteFile("voice/v.wav", WavBytes(rate, 2, SineSamples(rate, 2, 1000, rate * 4, 8000)));
    CSoundStream c(kChannelVoice);
    ASSERT_GT(OpenStreamSource(&c, "v", false, false), 0) << rate;
    std::vector<int16_t> out = Block(c);
    // A 1 kHz tone crosses zero 2000 times a second. Samples of 48 kHz passed on without
    // resampling would give about 1837, well outside the tolerance.
    EXPECT_NEAR(CrossingsPerSecond(out, 0, 44100), 2000.0, 8.0) << rate;
  }
}

// No name exists in both kinds, so each case has one right answer. "A.OGG" must find a.ogg even
// where the file system tells capitals apart.
TEST_F(SourceTest, VoiceNamesFallBackFromOggToWav) {
  folder_.WriteFile("voice/a.ogg", TestDataFile("sound/tone_1k_48k_mono.ogg"));
  folder_.WriteFile("voice/b.wav", WavBytes(44100, 1, DcSamples(1, 4410, 100)));
  struct Case {
    const char* name;
    int32_t kind;
  };
  for (Case k : {Case{"a", kSourceOgg}, Case{"a.ogg", kSourceOgg}, Case{"A.OGG", kSourceOgg}, Case{"b", kSourceWav},
                 Case{"b.wav", kSourceWav}, Case{"c", kSourceNone}}) {
    CSoundStream c(kChannelVoice);
    OpenStreamSource(&c, k.name, false, false);
    EXPECT_EQ(c.sourceKind, k.kind) << k.name;
    EXPECT_EQ(c.open, k.kind != kSourceNone) << k.name;
  }
  CSoundStream c(kChannelVoice);
  EXPECT_EQ(OpenStreamSource(&c, std::string(65, 'a').c_str(), false, false), 0);
  EXPECT_FALSE(c.open);
}

TEST_F(SourceTest, DamagedFilesAreRefused) {
  std::vector<uint8_t> ogg = TestDataFile("sound/tone_1k_48k_mono.ogg");
  ASSERT_GT(ogg.size(), 1000u);
  std::vector<uint8_t> garbled = ogg;
  // The first 200 bytes include the "OggS" mark that opens an Ogg page, so the file no longer
  // begins as an Ogg stream.
  for (size_t i = 0; i < 200 && i < garbled.size(); ++i) garbled[i] ^= 0x5A;
  std::vector<uint8_t> wav = WavBytes(44100, 2, DcSamples(2, 100, 5));
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    bool effectRefused;  // effects take any kind the converter decodes
  };
  const Case cases[] = {
      {"voice/x.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60), true},
      {"voice/x.ogg", garbled, true},
      {"voice/x.ogg", {}, true},
      {"voice/x.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30), true},
      {"voice/x.wav", WavImage(1, 0, 2, 16, std::vector<uint8_t>(100, 0)), true},
      {"voice/x.wav", WavImage(1, 44100, 2, 16, {}), true},
      {"voice/x.wav", WavImage(0x55AA, 44100, 2, 16, std::vector<uint8_t>(100, 7)), true},
  };
  for (const Case& k : cases) {
    // The name "x" is looked up as either kind, so a file left from the case before could be
    // opened in place of this one.
    std::remove(folder_.PathOf("voice/x.ogg").c_str());
    std::remove(folder_.PathOf("voice/x.wav").c_str());
    folder_.WriteFile(k.file, k.bytes);
    CSoundStream c(kChannelVoice);
    EXPECT_EQ(OpenStreamSource(&c, "x", false, false), 0) << k.file << " " << k.bytes.size();
    EXPECT_FALSE(c.open);
    DecodedSound d;
    if (k.effectRefused) {
      // The loader takes a path without its extension: the first seven characters of the name are
      // "voice/x".
      EXPECT_EQ(LoadSoundEffectData(folder_.PathOf(std::string(k.file).substr(0, 7)).c_str(), &d), 0) << k.file;
    }
  }
  // An Ogg stream damaged after its headers plays what decodes and then ends.
  std::vector<uint8_t> tail = ogg;
  // The damage starts halfway, which leaves the headers at the front whole.
  for (size_t i = tail.size() / 2; i < tail.size(); i += 3) tail[i] ^= 0xFF;
  folder_.WriteFile("voice/y.ogg", tail);
  COggFile f;
  // Opening may already refuse such a file, and that is accepted too; the checks apply when it
  // opens.
  if (f.Open(folder_.PathOf("voice/y.ogg").c_str(), nullptr)) {
    std::vector<uint8_t> buf(1 << 20);
    EXPECT_LT(f.Read(buf.data(), static_cast<uint32_t>(buf.size())), buf.size());
    EXPECT_TRUE(f.Ended());
  }
}

// lcount 2 without looping: intro, the loop part three times, then the outro.
// Part names of a single letter are names too.
TEST_F(SourceTest, OggMusicDefinitionPlaysIntroLoopsAndOutro) {
  for (const char* name : {"i.ogg", "l.ogg", "o.ogg", "i", "l", "o"}) {
    folder_.WriteFile(std::string("bgm/") + name, TestDataFile("sound/tone_1k_48k_mono.ogg"));
  }
  const char* text =
      "[song]\nis_ogg = 1\nogg_intro_src = \"i.ogg\"\nogg_loop_src = \"l.ogg\"\n"
      "ogg_outro_src = \"o.ogg\"\nlcount = 2\n"
      "[short]\nis_ogg = 1\nogg_intro_src = i\nogg_loop_src = l\nogg_outro_src = o\nlcount = 2\n";
  SetMusicDefinitions(text);
  COggFile one;
  ASSERT_TRUE(one.Open(folder_.PathOf("bgm/l.ogg").c_str(), nullptr));
  std::vector<uint8_t> buf(1 << 20);
  // All the parts are copies of one file, so the bytes of a single pass measure each of them. The
  // buffer has to hold five passes for the comparison below.
  uint32_t part = one.Read(buf.data(), static_cast<uint32_t>(buf.size()));
  ASSERT_GT(part, 0u);
  for (const char* song : {"song", "short"}) {
    for (bool loop : {false, true}) {
      CSoundStream c(kChannelMusic);
      ASSERT_GT(OpenStreamSource(&c, song, true, loop), 0) << song;
      EXPECT_EQ(c.sourceKind, kSourceOgg);
      EXPECT_EQ(c.loop, loop);
      // Endless: each part counts once; three passes: every pass counts, so the outro is heard.
      EXPECT_EQ(c.length, (loop ? 3 : 5) * one.LengthMs()) << song;
      // With lcount 2 the loop part plays once and twice more: 1 + 3 + 1 = 5 passes, then the read
      // comes back short. An endless song never reaches its outro and fills the whole buffer.
      uint32_t got = c.oggReader->Read(buf.data(), static_cast<uint32_t>(buf.size()));
      EXPECT_EQ(got, loop ? buf.size() : 5 * part) << song << loop;
    }
  }
}

TEST_F(SourceTest, VoiceListTakesTheFirstSixteen) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("n" + std::to_string(i));
    // Names n16 to n19 have no file, so the list can open in full only from the first sixteen.
    if (i < 16) folder_.WriteFile("voice/" + names.back() + ".ogg", TestDataFile("sound/tone_1k_22k_stereo.ogg"));
  }
  std::vector<const char*> pointers;
  // The pointers are taken after the last name is added: a growing vector moves its strings, and
  // pointers taken earlier could dangle. The names must also outlive the call below.
  for (const std::string& n : names) pointers.push_back(n.c_str());
  CSoundStream c(kChannelVoice);
  EXPECT_GT(OpenVoiceList(&c, VoiceList{20, pointers.data()}), 0);
  ASSERT_TRUE(c.open);
  EXPECT_EQ(c.oggListReader->FileCount(), 16);
  EXPECT_EQ(c.sourceKind, kSourceOggList);
  EXPECT_FALSE(c.mono);
  EXPECT_EQ(c.rate, 22050u);
}

// Compressed WAV effects decode to 16-bit PCM at their own rate and pitch.
TEST_F(SourceTest, AdpcmEffectsDecode) {
  for (const char* file : {"sound/tone_1k_44k_ima_adpcm.wav", "sound/tone_1k_44k_ms_adpcm.wav"}) {
    folder_.WriteFile("se/fx.wav", TestDataFile(file));
    DecodedSound d;
    ASSERT_EQ(LoadSoundEffectData(folder_.PathOf("se/fx").c_str(), &d), 1) << file;
    EXPECT_EQ(d.format.bits, 16);
    EXPECT_EQ(d.format.channels, 1);
    EXPECT_EQ(d.format.rate, 44100u);
    EXPECT_NEAR(static_cast<double>(d.lengthMs), 252.0, 3.0) << file;
    std::vector<int16_t> stereo;
    for (size_t i = 0; i + 1 < d.data.size(); i += 2) {
      // The decoded bytes are 16-bit samples, low byte first. Each is pushed twice because the
      // crossing counter expects interleaved stereo.
      int16_t s = static_cast<int16_t>(d.data[i] | (d.data[i + 1] << 8));
      stereo.push_back(s);
      stereo.push_back(s);
    }
    EXPECT_NEAR(CrossingsPerSecond(stereo, 0, 44100), 2000.0, 20.0) << file;
  }
}

// A channel that stops frees what it decoded with (the decoder and the
// block of source sound) and, played again, starts from its start.
TEST_F(SourceTest, StoppedChannelFreesItsDecoder) {
  std::vector<uint8_t> payload;
  for (uint32_t i = 0; i < 200000; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      // The ramp sits in the upper 16 of the 24 bits, so the conversion to 16 bits gives back i %
      // 30000 exactly, and frame 1000 must read 1000. The 24-bit source is what makes the channel
      // need a decoder.
      const uint32_t v = (i % 30000) << 8;
      payload.insert(payload.end(),
                     {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
    }
  }
  folder_.WriteFile("voice/d.wav", WavImage(1, 44100, 2, 24, payload));
  CSoundStream c(kChannelVoice);
  ASSERT_GT(OpenStreamSource(&c, "d", false, true), 0);
  const std::vector<int16_t> first = Block(c);
  EXPECT_EQ(first[2 * 1000], 1000);
  EXPECT_NE(c.decoder, nullptr);
  EXPECT_GT(c.sourceBlock.capacity(), 0u);
  // Set by hand, since nothing in this test starts playback; Stop then meets a channel that counts
  // as playing.
  c.playing = true;
  c.Stop(0);
  EXPECT_EQ(c.decoder, nullptr);
  // Capacity rather than size is checked, because a vector that is merely cleared keeps its
  // memory.
  EXPECT_EQ(c.sourceBlock.capacity(), 0u);
  EXPECT_TRUE(c.open);
  // The channel stays open, so the next block must make a new decoder and rewind. Going on after a
  // three-second block would start at frame 132300, whose value is 12300 and not 0.
  EXPECT_EQ(Block(c), first);
}

// A WAV whose data chunk states more than the file holds plays what is
// there, and is named once, not at every pass of its loop; an effect too.
TEST_F(SourceTest, AWavCutShortIsNamedOnce) {
  std::vector<uint8_t> cut = WavBytes(44100, 2, SineSamples(44100, 2, 440, 44100, 8000));
  // One second of 16-bit stereo is 176400 bytes, and the header goes on saying so. Of the 3000
  // bytes kept, 44 are header, which leaves the 2956 named in the message.
  cut.resize(3000);
  folder_.WriteFile("bgm/theme.wav", cut);
  folder_.WriteFile("se/ding.wav", cut);
  ::testing::internal::CaptureStderr();
  CSoundStream c(kChannelMusic);
  ASSERT_GT(OpenStreamSource(&c, "theme", true, true), 0);
  // The 739 frames that are left loop many times within each block, so a warning given at every
  // pass would show in the line count.
  for (int i = 0; i < 3; ++i) Block(c);
  DecodedSound d;
  EXPECT_EQ(LoadSoundEffectData(folder_.PathOf("se/ding").c_str(), &d), 1);
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string says =
      " is cut short: its data chunk states 176400 bytes, the file holds 2956 of them; what is "
      "there plays\n";
  EXPECT_NE(log.find("kesto: sound \"" + folder_.Path() + "/bgm/theme"), std::string::npos) << log;
  EXPECT_NE(log.find(says), std::string::npos) << log;
  EXPECT_NE(log.find("kesto: sound effect \""), std::string::npos) << log;
  // One line for the music and one for the effect.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

// Effects are decoded whole, so their length is limited, from the file's
// size and its header, before any of it is read or decoded.
TEST_F(SourceTest, OversizedEffectsAreRefusedBeforeDecoding) {
  struct Case {
    const char* what;
    uint64_t payload;
    const char* reason;
  };
  // 100 MB of 24-bit mono is about 35 million frames, or 67 MB at 16 bits: the file passes the 128
  // MB limit and is refused for its decoded length. The second case fails on file size alone.
  const Case cases[] = {
      {"decodes to 67 MB", 100u << 20, "longer than sounds loaded whole may be"},
      {"a 200 MB file", 200u << 20, "its file is larger than 128 MB"},
  };
  for (const Case& k : cases) {
    // 24-bit mono, sparse: the header and silence.
    std::vector<uint8_t> head = WavImage(1, 44100, 1, 24, {});
    // The RIFF size at byte 4 and the data size at byte 40 are patched to match the length the
    // file is about to get; otherwise it would hold more than its header states.
    for (int i = 0; i < 4; ++i) {
      head[4 + i] = static_cast<uint8_t>((36 + k.payload) >> (8 * i));
      head[40 + i] = static_cast<uint8_t>(k.payload >> (8 * i));
    }
    folder_.WriteFile("se/big.wav", head);
    // Growing the file this way leaves a hole that reads as zeros, so even the 200 MB case takes
    // hardly any disk space where sparse files are supported.
    ASSERT_EQ(truncate(folder_.PathOf("se/big.wav").c_str(), static_cast<off_t>(head.size() + k.payload)), 0);
    ::testing::internal::CaptureStderr();
    DecodedSound d;
    EXPECT_EQ(LoadSoundEffectData(folder_.PathOf("se/big").c_str(), &d), 0) << k.what;
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("se/big\" refused: " + std::string(k.reason)), std::string::npos) << k.what << ": " << log;
    EXPECT_TRUE(d.data.empty());
  }
}

}  // namespace
