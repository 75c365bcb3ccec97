// The Ogg readers of music and voices: parts played in their order, list
// files one after another, the sizes and lengths they report.
#include "sound/ogg_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"

namespace {

using namespace testing_support;

class OggFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str());
    folder_.WriteFile("voice/mono.ogg", TestDataFile("sound/tone_1k_48k_mono.ogg"));
    folder_.WriteFile("voice/stereo.ogg", TestDataFile("sound/tone_1k_22k_stereo.ogg"));
    mono_ = Decoded("mono", 1, 48000);
    stereo_ = Decoded("stereo", 2, 22050);
  }
  void TearDown() override { ResetBasePaths(); }

  std::string Path(const char* name) { return folder_.PathOf(std::string("voice/") + name + ".ogg"); }

  // The whole file, decoded alone; checks what the file reports of itself.
  std::vector<uint8_t> Decoded(const char* name, int32_t channels, int32_t rate) {
    COggFile f;
    EXPECT_TRUE(f.Open(Path(name).c_str(), nullptr)) << name;
    EXPECT_EQ(f.Channels(), channels) << name;
    EXPECT_EQ(f.Rate(), rate) << name;
    std::vector<uint8_t> out(1 << 21);
    out.resize(f.Read(out.data(), static_cast<uint32_t>(out.size())));
    EXPECT_TRUE(f.Ended()) << name;
    const uint64_t frames = out.size() / (2 * static_cast<size_t>(channels));
    // Its length in whole milliseconds, rounded up.
    EXPECT_EQ(f.LengthMs(), (frames * 1000 + static_cast<uint64_t>(rate) - 1) / static_cast<uint64_t>(rate)) << name;
    // The estimate is a fifth more than the sound, in whole frames of four bytes.
    EXPECT_EQ(f.EstimatedSize() % 4, 0u) << name;
    EXPECT_GE(f.EstimatedSize(), out.size() * 6 / 5) << name;
    EXPECT_LE(f.EstimatedSize(), out.size() * 6 / 5 + 4) << name;
    // Once ended it gives nothing more; rewound, the same sound again.
    uint8_t more[64];
    EXPECT_EQ(f.Read(more, sizeof more), 0u) << name;
    EXPECT_TRUE(f.Rewind()) << name;
    EXPECT_FALSE(f.Ended()) << name;
    std::vector<uint8_t> again(out.size());
    EXPECT_EQ(f.Read(again.data(), static_cast<uint32_t>(again.size())), again.size()) << name;
    EXPECT_EQ(again, out) << name;
    return out;
  }

  // Reads the whole source in pieces of `piece` bytes, up to `limit`.
  template <typename Reader>
  static std::vector<uint8_t> ReadAll(Reader& r, uint32_t piece, size_t limit) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(piece);
    while (out.size() < limit) {
      const uint32_t got = r.Read(buf.data(), piece);
      for (uint32_t i = got; i < piece; ++i) EXPECT_EQ(buf[i], 0) << "after the sound, silence";
      out.insert(out.end(), buf.begin(), buf.begin() + got);
      if (got < piece) break;
    }
    return out;
  }

  static std::vector<uint8_t> Join(std::initializer_list<const std::vector<uint8_t>*> parts) {
    std::vector<uint8_t> out;
    for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
    return out;
  }

  TempGameFolder folder_;
  std::vector<uint8_t> mono_, stereo_;
};

// The intro once, the loop part its count and once more, the outro once,
// in reads of any size.
TEST_F(OggFiles, MusicPlaysItsPartsInOrder) {
  struct Case {
    bool intro, outro;
    int32_t loops;
    uint32_t piece;
  };
  for (const Case& k : {Case{true, true, 1, 1u << 21}, Case{true, true, 0, 30000}, Case{false, true, 2, 4096},
                        Case{true, false, 0, 100000}, Case{false, false, 0, 1u << 21}}) {
    COggReader r;
    const std::string intro = k.intro ? Path("stereo") : std::string();
    const std::string outro = k.outro ? Path("stereo") : std::string();
    ASSERT_TRUE(r.Open(intro.c_str(), Path("mono").c_str(), outro.c_str(), nullptr));
    ASSERT_TRUE(r.IsOpen());
    r.loopCount = k.loops;
    EXPECT_EQ(r.Channels(), 1);
    EXPECT_EQ(r.Rate(), 48000);
    std::vector<uint8_t> expected = k.intro ? stereo_ : std::vector<uint8_t>();
    for (int32_t i = 0; i <= k.loops; ++i) expected = Join({&expected, &mono_});
    if (k.outro) expected = Join({&expected, &stereo_});
    EXPECT_EQ(ReadAll(r, k.piece, 1u << 23), expected) << k.intro << k.outro << k.loops << " " << k.piece;
    COggFile m, s;
    ASSERT_TRUE(m.Open(Path("mono").c_str(), nullptr));
    ASSERT_TRUE(s.Open(Path("stereo").c_str(), nullptr));
    const uint32_t parts = (k.intro ? 1u : 0u) + (k.outro ? 1u : 0u);
    EXPECT_EQ(r.LengthMs(), m.LengthMs() + parts * s.LengthMs());
    EXPECT_EQ(r.EstimatedSize(), m.EstimatedSize() + parts * s.EstimatedSize());
  }
}

// In one read or in the stream's small blocks alike.
TEST_F(OggFiles, EndlessMusicRepeatsTheLoopPart) {
  std::vector<uint8_t> expected = stereo_;
  for (int i = 0; i < 4; ++i) expected = Join({&expected, &mono_});
  expected.resize(stereo_.size() + 3 * mono_.size() + 1000);
  for (const uint32_t piece : {static_cast<uint32_t>(expected.size()), 4096u}) {
    COggReader r;
    ASSERT_TRUE(r.Open(Path("stereo").c_str(), Path("mono").c_str(), nullptr, nullptr));
    EXPECT_EQ(r.loopCount, -1);
    std::vector<uint8_t> got = ReadAll(r, piece, expected.size());
    ASSERT_GE(got.size(), expected.size()) << piece;
    got.resize(expected.size());
    EXPECT_TRUE(got == expected) << piece;
  }
}

TEST_F(OggFiles, MusicWithAMissingPartDoesNotOpen) {
  const std::string mono = Path("mono"), gone = Path("gone");
  struct Case {
    const char *intro, *loop, *outro;
  };
  for (const Case& k : {Case{gone.c_str(), mono.c_str(), nullptr}, Case{nullptr, mono.c_str(), gone.c_str()},
                        Case{nullptr, gone.c_str(), nullptr}, Case{mono.c_str(), "", mono.c_str()},
                        Case{mono.c_str(), nullptr, nullptr}}) {
    COggReader r;
    EXPECT_FALSE(r.Open(k.intro, k.loop, k.outro, nullptr));
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.Channels(), 0);
    EXPECT_EQ(r.Rate(), 0);
    EXPECT_EQ(r.LengthMs(), 0u);
    uint8_t buf[16];
    std::fill(std::begin(buf), std::end(buf), 0xAB);
    EXPECT_EQ(r.Read(buf, sizeof buf), 0u);
    for (uint8_t b : buf) EXPECT_EQ(b, 0);
  }
}

// A voice list plays its files one after another; the first file gives the
// format, every file counts in the length and the estimate.
TEST_F(OggFiles, AVoiceListPlaysItsFilesInOrder) {
  const std::string mono = Path("mono"), stereo = Path("stereo");
  const char* paths[] = {stereo.c_str(), mono.c_str(), stereo.c_str()};
  for (uint32_t piece : {1u << 22, 50000u}) {
    COggListReader r;
    ASSERT_TRUE(r.Open(paths, 3, nullptr));
    EXPECT_EQ(r.FileCount(), 3);
    EXPECT_EQ(r.Channels(), 2);
    EXPECT_EQ(r.Rate(), 22050);
    EXPECT_EQ(ReadAll(r, piece, 1u << 23), Join({&stereo_, &mono_, &stereo_})) << piece;
    COggFile m, s;
    ASSERT_TRUE(m.Open(mono.c_str(), nullptr));
    ASSERT_TRUE(s.Open(stereo.c_str(), nullptr));
    EXPECT_EQ(r.LengthMs(), m.LengthMs() + 2 * s.LengthMs());
    EXPECT_EQ(r.EstimatedSize(), m.EstimatedSize() + 2 * s.EstimatedSize());
  }
  // One file missing or unnamed refuses the list.
  const std::string gone = Path("gone");
  const char* broken[] = {mono.c_str(), gone.c_str()};
  const char* unnamed[] = {mono.c_str(), ""};
  for (const char* const* list : {broken, unnamed}) {
    COggListReader r;
    EXPECT_FALSE(r.Open(list, 2, nullptr));
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.FileCount(), 0);
    EXPECT_EQ(r.LengthMs(), 0u);
  }
  COggListReader none;
  EXPECT_FALSE(none.Open(paths, 0, nullptr));
}

}  // namespace
