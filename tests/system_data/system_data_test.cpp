// The system-data block in memory: its layout, the stored image it becomes
// and comes back from, migration between scenario sizes and the bitmaps.
#include "system_data/system_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/frame_clock.h"
#include "core/byte_io.h"
#include "system_data/scrambler.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"
#include "system_data/voice_table.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

// Every case starts and ends with nothing loaded.
class FreshSystemData : public ::testing::Test {
 protected:
  // A failed ASSERT leaves a test body at once and skips its closing FreeSystemData, but TearDown
  // still runs, so the next case does not inherit a block or settings. Releasing in SetUp as well
  // covers state left by tests outside this fixture.
  void SetUp() override { Release(); }
  void TearDown() override { Release(); }
  static void Release() {
    ReleaseSystemData();
    ResetSystemDataState();
  }
};
// The three subclasses add nothing; they just give each group of cases a suite name of its own.
class SystemDataBitmaps : public FreshSystemData {};
class SystemDataBlock : public FreshSystemData {};
class SystemDataSettings : public FreshSystemData {};

// The defaults give round section sizes: 2000 variables of 4 bytes are 8000 bytes, 101 files need
// four 32-bit words of bits (16 bytes) and 1024 flags need 32 words (128 bytes).
SystemDataCounts Counts(int32_t messages, int32_t files = 101, int32_t branches = 1024) {
  SystemDataCounts c;
  c.systemVariables = 2000;
  c.messageIds = messages;
  c.fileNames = files;
  c.branchFlags = branches;
  return c;
}

// Undoes the scrambler, which turns 256 plain bytes into 273 stored ones. The result is a whole
// number of 256-byte blocks and so can be longer than g_SystemDataSize; the header tests use that
// slack. The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Plain(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> plain(stream.size() / 273 * 256);
  EXPECT_NE(UnscrambleSystemData(stream.data(), plain.data(), stream.size()), 0u);
  return plain;
}

// Turns an edited plain image back into a stream the unscrambler accepts, so that a test reaches
// the checks on the header and the sections behind it. The fixed seed makes each run use the same
// stream.
std::vector<uint8_t> Scrambled(const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> stream(ScrambledSystemDataSize(plain.size()));
  ScrambleSystemDataWithSeed(plain.data(), stream.data(), plain.size(), 7);
  return stream;
}

// A distinctive value in every stored field.
void FillEverything() {
  // The values start at -3000 and rise by 7, so a shifted or unsigned copy shows. The test of the
  // stored image reads number 10 back as 70 - 3000 = -2930.
  for (int i = 0; i < kVariableBankSize; ++i) g_VarBank2[i] = i * 7 - 3000;
  g_WindowPos = PackWindowPos(-20, 300);
  g_SettingsFlags = 0x91234567;
  g_ClickMarkFile = 12;
  g_PlayOptions = 0x2211;
  g_InactiveOptions = 3;
  g_AutoClickMarkFile = 13;
  g_TotalPlayMs = 3599999;
  g_TotalPlayHours = 41;
  g_SavePlayMs = 17;
  g_SavePlayHours = 2;
  g_FullscreenMode = 3;
  g_MessageWindowAlpha = 128;
  g_SystemCursorKind = 2;
  g_CursorIdleFrames = 180;
  g_TextSpeed = 77;
  g_AutoAdvanceSettings = 0x05000033;
  g_MovieVolume = 1;
  g_BgmVolume = 2;
  g_VoiceVolume = 3;
  g_SeVolume = 4;
  g_SystemSeVolume = 5;
  g_SecondVoiceVolume = 6;
  g_WindowPos2 = 0xABCD1234;
  // Written directly, because SetCurrentPlayerName would work out isDefault by comparing the
  // names. Here the flag is 1 although the two names differ, so a load that recomputed it instead
  // of restoring it would be noticed.
  g_PlayerName.isDefault = 1;
  std::strcpy(g_PlayerName.defaultName, "\xC0\xEE");
  std::strcpy(g_PlayerName.currentName, "Rin");
  // Clearing first fixes the places: the null name goes to entry 0, "aoi" to entry 1 and "kei" to
  // entry 2. Later checks at fixed offsets depend on this order.
  ClearVoiceTable();
  SetVoiceTableEntry(nullptr, 9000, 4);
  SetVoiceTableEntry("aoi", 5000, 1);
  SetVoiceTableEntry("kei", 0, 2);
}

// Copies of the live values that the settings record and the variable bank are restored into,
// taken so that two moments can be compared. The bitmaps are not part of it; the tests query those
// separately.
struct SettingsSnapshot {
  uint32_t words[23];
  PlayerNameRecord name;
  VoiceTableEntry voices[kVoiceTableEntries];
  int32_t bank[kVariableBankSize];
};

SettingsSnapshot Snapshot() {
  SettingsSnapshot s;
  // The position in this list is the number that ExpectSameSettings prints. The words checked in
  // the stored image follow the same order at 4 bytes each: g_SettingsFlags is word 1 at byte 4,
  // g_TextSpeed word 14 at byte 56, g_WindowPos2 word 22 at byte 88.
  const uint32_t w[23] = {g_WindowPos,
                          g_SettingsFlags,
                          static_cast<uint32_t>(g_ClickMarkFile),
                          g_PlayOptions,
                          g_InactiveOptions,
                          static_cast<uint32_t>(g_AutoClickMarkFile),
                          g_TotalPlayMs,
                          g_TotalPlayHours,
                          g_SavePlayMs,
                          g_SavePlayHours,
                          static_cast<uint32_t>(g_FullscreenMode),
                          static_cast<uint32_t>(g_MessageWindowAlpha),
                          static_cast<uint32_t>(g_SystemCursorKind),
                          static_cast<uint32_t>(g_CursorIdleFrames),
                          static_cast<uint32_t>(g_TextSpeed),
                          g_AutoAdvanceSettings,
                          static_cast<uint32_t>(g_MovieVolume),
                          static_cast<uint32_t>(g_BgmVolume),
                          static_cast<uint32_t>(g_VoiceVolume),
                          static_cast<uint32_t>(g_SeVolume),
                          static_cast<uint32_t>(g_SystemSeVolume),
                          static_cast<uint32_t>(g_SecondVoiceVolume),
                          g_WindowPos2};
  std::memcpy(s.words, w, sizeof(w));
  s.name = g_PlayerName;
  std::memcpy(s.voices, g_VoiceTable, sizeof(g_VoiceTable));
  std::memcpy(s.bank, g_VarBank2, sizeof(g_VarBank2));
  return s;
}

// Names and voice entries are compared as raw bytes, so whatever stands after a terminator must
// match as well, not just the visible text.
void ExpectSameSettings(const SettingsSnapshot& a, const SettingsSnapshot& b) {
  for (int k = 0; k < 23; ++k) EXPECT_EQ(a.words[k], b.words[k]) << "setting word " << k;
  EXPECT_EQ(0, std::memcmp(&a.name, &b.name, sizeof(a.name)));
  EXPECT_EQ(0, std::memcmp(a.voices, b.voices, sizeof(a.voices)));
  EXPECT_EQ(0, std::memcmp(a.bank, b.bank, sizeof(a.bank)));
}

// Moves the bank, some settings, part of the player name and the voice table away from what
// FillEverything wrote. After a load, a value that was not restored then differs from the
// snapshot; after a refusal, a value that was taken from the file does.
void ScrambleAway() {
  std::memset(g_VarBank2, 0x55, sizeof(g_VarBank2));
  g_SettingsFlags = g_TextSpeed = 0;
  g_TotalPlayHours = 0;
  g_PlayerName.isDefault = 0x41414141;
  std::memset(g_PlayerName.currentName, 0x41, sizeof(g_PlayerName.currentName));
  ClearVoiceTable();
}

// Bitmap sections hold one bit per item, rounded up to whole 32-bit words: 33 messages take 2
// words or 8 bytes, 2000 branch flags take 63 words or 252 bytes, and 3000 messages take 94 words
// or 376 bytes.
TEST(SystemDataLayout, SectionSizesFromCounts) {
  const struct {
    int32_t messages, files, branches;
    uint32_t read, seen, branch;
  } cases[] = {
      {0, 1, 1024, 0, 4, 128},         {1, 32, 1025, 4, 4, 132}, {33, 33, 2000, 8, 8, 252},
      {3000, 100, 1024, 376, 16, 128}, {-5, 0, 1024, 0, 0, 128},  // negative counts give empty sections
  };
  for (const auto& c : cases) {
    SystemDataLayout l;
    ASSERT_TRUE(ComputeSystemDataLayout(Counts(c.messages, c.files, c.branches), &l));
    EXPECT_EQ(l.sectionSize[kSectionSystemVariables], 8000u);
    EXPECT_EQ(l.sectionSize[kSectionReadText], c.read) << c.messages;
    EXPECT_EQ(l.sectionSize[kSectionSeenFiles], c.seen) << c.files;
    EXPECT_EQ(l.sectionSize[kSectionBranchFlags], c.branch) << c.branches;
    EXPECT_EQ(l.sectionOffset[kSectionReadText], 64u + 8000);
    EXPECT_EQ(l.settingsOffset, 64u + 8000 + c.read + c.seen + c.branch);
    // The settings record has a fixed size: 92 bytes of setting words, 36 zero bytes, 68 for the
    // player name (a flag and two 32-byte names) and 64 voice entries of 40 bytes, 2756 in total.
    EXPECT_EQ(l.plainSize, l.settingsOffset + 2756);
  }
  SystemDataLayout huge;
  // The variables alone would need 2147483647 * 4 = 8589934588 bytes, more than 32 bits can hold.
  // The layout must report failure here instead of returning a wrapped, small size.
  SystemDataCounts absurd = Counts(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
  absurd.systemVariables = 0x7FFFFFFF;
  EXPECT_FALSE(ComputeSystemDataLayout(absurd, &huge));
}

TEST_F(SystemDataBlock, StoredImageHasTheFileLayout) {
  ASSERT_TRUE(AllocateSystemData(Counts(3000)));
  EXPECT_EQ(g_SystemDataSize, 64u + 8000 + 376 + 16 + 128 + 2756);
  FillEverything();
  // Branch flags count from 0 and file indexes from 1, so flag 5 becomes 1 << 5 = 0x20 in its
  // first byte, while file 1 becomes bit 0.
  ASSERT_TRUE(SetBranchFlag(5));
  ASSERT_TRUE(MarkFileSeen(1));
  std::vector<uint8_t> stream;
  ASSERT_TRUE(BuildSystemDataStream(&stream));
  ASSERT_EQ(stream.size(), ScrambledSystemDataSize(g_SystemDataSize));
  std::vector<uint8_t> plain = Plain(stream);
  EXPECT_EQ(0, std::memcmp(plain.data(), "KZSYSDAT_Rev1.00", 16));
  // The section sizes follow the 16-byte magic, one word each in section order. The fourth is 0
  // here, so the branch flags begin directly after the seen-file bits although their size stands
  // at byte 32.
  EXPECT_EQ(LoadU32LE(&plain[16]), 8000u);
  EXPECT_EQ(LoadU32LE(&plain[20]), 376u);
  EXPECT_EQ(LoadU32LE(&plain[24]), 16u);
  EXPECT_EQ(LoadU32LE(&plain[28]), 0u);
  EXPECT_EQ(LoadU32LE(&plain[32]), 128u);
  for (int i = 36; i < 64; ++i) EXPECT_EQ(plain[i], 0) << i;
  EXPECT_EQ(static_cast<int32_t>(LoadU32LE(&plain[64 + 4 * 10])), 70 - 3000);
  EXPECT_EQ(plain[64 + 8000 + 376], 0x01);            // seen-file bit of file index 1
  EXPECT_EQ(plain[64 + 8000 + 376 + 16], 0x20);       // branch flag 5
  const size_t s = 64 + 8000 + 376 + 16 + 128;        // settings record
  EXPECT_EQ(LoadU32LE(&plain[s + 4]), 0x91234567u);   // g_SettingsFlags
  EXPECT_EQ(LoadU32LE(&plain[s + 56]), 77u);          // g_TextSpeed
  EXPECT_EQ(LoadU32LE(&plain[s + 88]), 0xABCD1234u);  // g_WindowPos2
  for (size_t i = s + 92; i < s + 128; ++i) EXPECT_EQ(plain[i], 0) << i;
  // The name record starts at 128 with its flag, which puts defaultName at 132 and currentName at
  // 164. Voice entries start at 196 and take 40 bytes each: name at 0, volume at 32, id at 36.
  // Entry 1 is therefore at 236.
  EXPECT_EQ(LoadU32LE(&plain[s + 128]), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&plain[s + 164]), "Rin");
  EXPECT_EQ(plain[s + 196], 1);  // default voice entry set
  EXPECT_EQ(LoadU32LE(&plain[s + 196 + 32]), 9000u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&plain[s + 236]), "aoi");
  EXPECT_EQ(LoadU32LE(&plain[s + 236 + 36]), 1u);
  FreeSystemData();
}

TEST_F(SystemDataBlock, EverythingStoredComesBack) {
  const SystemDataCounts counts = Counts(3000);
  ASSERT_TRUE(AllocateSystemData(counts));
  FillEverything();
  // 31 and 32 lie on either side of a 32-bit word boundary. The remainders mark files 1, 32, 33
  // and 71 and flags 0, 31, 32 and 951, which leaves file 50 and flag 1 clear for the negative
  // checks below.
  for (int id : {0, 31, 32, 2999}) {
    MarkFileSeen(id % 101 + 1);
    SetBranchFlag(id % 1024);
  }
  std::vector<uint8_t> bits(g_ReadTextBits, g_ReadTextBits + 376);
  const SettingsSnapshot before = Snapshot();
  std::vector<uint8_t> stream;
  ASSERT_TRUE(BuildSystemDataStream(&stream));

  // Allocated again while the first block is still live, so the marks have to come from the stream
  // and not from the block that was stored.
  ASSERT_TRUE(AllocateSystemData(counts));
  ScrambleAway();
  ASSERT_TRUE(AdoptStoredSystemData(stream.data(), stream.size()));
  ExpectSameSettings(before, Snapshot());
  for (int id : {0, 31, 32, 2999}) {
    EXPECT_TRUE(IsFileSeen(id % 101 + 1));
    EXPECT_TRUE(IsBranchFlagSet(id % 1024));
  }
  EXPECT_FALSE(IsFileSeen(50));
  EXPECT_FALSE(IsBranchFlagSet(1));
  FreeSystemData();
}

// Stores bits 0..stored-1 with a pattern, reloads with another count.
TEST_F(SystemDataBlock, SectionsMigrateToNewSizes) {
  // Growing, shrinking, unchanged, and a single item growing to 64. A change of counts also moves
  // the settings record: it is stored at 9320 for 3000 items but lives at 10076 for 5000, so a
  // load has to find it by the sizes in the file and not by the live layout.
  const struct { int32_t stored, live; } cases[] = {{3000, 5000}, {3000, 1000}, {3000, 3000}, {1, 64}};
  for (const auto& c : cases) {
    ASSERT_TRUE(AllocateSystemData(Counts(c.stored, c.stored + 1, 1024 + c.stored)));
    FillEverything();
    for (int32_t i = 0; i < c.stored; ++i) {
      if (i % 3 == 0) {
        SetBranchFlag(1024 + i);
        MarkFileSeen(i + 1);
        // Message id i is bit i % 8 of byte i / 8, counted from the low end: id 9 is 0x02 in byte
        // 1. IsTextRead must agree with this below.
        g_ReadTextBits[i / 8] = static_cast<uint8_t>(g_ReadTextBits[i / 8] | (1 << (i % 8)));
      }
    }
    const SettingsSnapshot before = Snapshot();
    std::vector<uint8_t> stream;
    ASSERT_TRUE(BuildSystemDataStream(&stream));

    ASSERT_TRUE(AllocateSystemData(Counts(c.live, c.live + 1, 1024 + c.live)));
    ScrambleAway();
    ASSERT_TRUE(AdoptStoredSystemData(stream.data(), stream.size())) << c.stored << "->" << c.live;
    ExpectSameSettings(before, Snapshot());
    for (int32_t i = 0; i < c.live; ++i) {
      // Items the file did not have must come up clear. When 3000 grow to 5000, id 3000 fits the
      // every-third pattern but lies past the stored count, so it is expected to be false.
      const bool expect = i < c.stored && i % 3 == 0;
      // ASSERT stops at the first wrong bit; EXPECT could print thousands of failures for one
      // misplaced section.
      ASSERT_EQ(IsTextRead(i), expect) << c.stored << "->" << c.live << " id " << i;
      ASSERT_EQ(IsFileSeen(i + 1), expect) << i;
      ASSERT_EQ(IsBranchFlagSet(1024 + i), expect) << i;
    }
    // The header announces the live sizes.
    std::vector<uint8_t> again;
    ASSERT_TRUE(BuildSystemDataStream(&again));
    std::vector<uint8_t> plain = Plain(again);
    EXPECT_EQ(LoadU32LE(&plain[20]), g_SystemDataLayout.sectionSize[kSectionReadText]);
    FreeSystemData();
  }
}

// Plain images edited after the scrambler: each must be refused without
// reading outside the data (ASan watches) and without changing anything.
TEST_F(SystemDataBlock, HostileHeadersAreRefused) {
  ASSERT_TRUE(AllocateSystemData(Counts(100)));
  FillEverything();
  std::vector<uint8_t> stream;
  ASSERT_TRUE(BuildSystemDataStream(&stream));
  const std::vector<uint8_t> good = Plain(stream);
  const size_t used = g_SystemDataSize;
  // A branch-flag size that moves the end of the settings record by delta.
  auto BranchSizeEndingAt = [](size_t delta) { return static_cast<uint32_t>(128 + ((delta + 3) & ~size_t{3})); };
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"section size past the end", 20, 0xFFFFFFF0},
      {"sizes that wrap in 32 bits", 16, 0x80000000},
      {"size not a multiple of 4", 24, 5},
      {"settings record would end past the data", 32, BranchSizeEndingAt(good.size() - used + 4)},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    StoreU32LE(&bad[c.at], c.value);
    // It takes two sizes to wrap: 0x80000000 + 0x80000000 is 0 in 32 bits, and a sum kept in 32
    // bits would then make the sections look small enough to fit.
    if (c.at == 16) StoreU32LE(&bad[20], 0x80000000);
    std::vector<uint8_t> hostile = Scrambled(bad);
    // The live values must differ from those in the file; otherwise a load that copied part of
    // them before refusing would leave the snapshot unchanged.
    ScrambleAway();
    const SettingsSnapshot before = Snapshot();
    EXPECT_FALSE(AdoptStoredSystemData(hostile.data(), hostile.size())) << c.what;
    ExpectSameSettings(before, Snapshot());
  }
  // The stored magic is not compared: a file that passes the scrambler's
  // checks is taken whatever its first bytes say.
  std::vector<uint8_t> otherMagic = good;
  StoreU32LE(&otherMagic[0], 0x5A5A5A5A);
  std::vector<uint8_t> otherMagicStream = Scrambled(otherMagic);
  ScrambleAway();
  EXPECT_TRUE(AdoptStoredSystemData(otherMagicStream.data(), otherMagicStream.size()));
  // ScrambleAway had filled the bank with 0x55 bytes, so -3000 can only have come from the file.
  EXPECT_EQ(g_VarBank2[0], -3000);
  EXPECT_STREQ(g_PlayerName.currentName, "Rin");
  // A file cut after its header: the sections it announces are not there.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 64);
  std::vector<uint8_t> shortOne = Scrambled(cut);
  EXPECT_FALSE(AdoptStoredSystemData(shortOne.data(), shortOne.size()));
  // A record that ends exactly at the end of the data is taken.
  std::vector<uint8_t> exact = good;
  // The slack is added to a section size below, and a size that is not a multiple of 4 is refused
  // for that alone, which would hide the boundary being tested.
  ASSERT_EQ((good.size() - used) % 4, 0u);
  StoreU32LE(&exact[32], static_cast<uint32_t>(128 + good.size() - used));
  std::vector<uint8_t> exactStream = Scrambled(exact);
  EXPECT_TRUE(AdoptStoredSystemData(exactStream.data(), exactStream.size()));
  // Sections of zero size are fine when the record fits.
  std::vector<uint8_t> empty(64 + 2756, 0);
  std::memcpy(empty.data(), "KZSYSDAT_Rev1.00", 16);
  std::vector<uint8_t> emptyStream = Scrambled(empty);
  EXPECT_TRUE(AdoptStoredSystemData(emptyStream.data(), emptyStream.size()));
  EXPECT_EQ(g_VarBank2[0], 0);
  FreeSystemData();
}

TEST_F(SystemDataBlock, StringsFromTheFileEndInsideTheirFields) {
  ASSERT_TRUE(AllocateSystemData(Counts(10)));
  FillEverything();
  std::vector<uint8_t> stream;
  ASSERT_TRUE(BuildSystemDataStream(&stream));
  std::vector<uint8_t> plain = Plain(stream);
  const size_t s = g_SystemDataLayout.settingsOffset;
  // 132 is just past the isDefault flag, so 64 bytes fill both 32-byte names to the last byte. The
  // load has to put a zero in the final byte of each, which leaves 31 characters.
  std::memset(&plain[s + 132], 'A', 64);       // both name parts, no zero
  std::memset(&plain[s + 196 + 40], 'b', 32);  // voice entry 1 name, no zero
  std::vector<uint8_t> edited = Scrambled(plain);
  ASSERT_TRUE(AdoptStoredSystemData(edited.data(), edited.size()));
  EXPECT_EQ(std::strlen(g_PlayerName.defaultName), 31u);
  EXPECT_EQ(std::strlen(g_PlayerName.currentName), 31u);
  EXPECT_EQ(std::strlen(g_VoiceTable[1].name), 31u);
  int32_t id = 0;
  // The lookup matches a file name by its speaker prefix, so the 31 remaining letters must still
  // find entry 1. Its volume of 5000 comes from FillEverything, as the edit touched just the name.
  EXPECT_EQ(LookupVoiceVolume("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.ogg", &id), 5000);
  FreeSystemData();
}

TEST_F(SystemDataBlock, DefaultsOfAFirstRun) {
  g_VarBank2[3] = 9;
  SetVoiceTableEntry("x", 1, 1);
  // No block is allocated in this case: the defaults work on the live globals alone. The position
  // is that of a 1280 by 720 window centred on the screen: (1920 - 1280) / 2 = 320 and (1080 -
  // 720) / 2 = 180.
  ApplySystemDataDefaults(1920, 1080);
  EXPECT_EQ(g_TextSpeed, 50);
  for (int32_t v : {g_MovieVolume, g_BgmVolume, g_VoiceVolume, g_SeVolume, g_SystemSeVolume}) EXPECT_EQ(v, 10000);
  EXPECT_EQ(g_MessageWindowAlpha, 255);
  EXPECT_EQ(g_FullscreenMode, 1);
  EXPECT_EQ(g_ClickMarkFile, -1);
  EXPECT_EQ(g_AutoClickMarkFile, -1);
  EXPECT_EQ(g_PlayOptions, 0x13u);
  EXPECT_EQ(g_SettingsFlags, 0x30B00000u);
  EXPECT_EQ(g_AutoAdvanceSettings, 0x14u);
  EXPECT_EQ(WindowPosX(g_WindowPos), 320);
  EXPECT_EQ(WindowPosY(g_WindowPos), 180);
  EXPECT_EQ(WindowPosX(g_WindowPos2), 320);
  EXPECT_EQ(WindowPosY(g_WindowPos2), 900);
  EXPECT_EQ(g_VarBank2[3], 0);
  EXPECT_EQ(g_VoiceTable[1].name[0], 0);
  // The named bits of the first-run word.
  EXPECT_FALSE(IsFullScreenSetting());
  EXPECT_TRUE(IsGroupMotionOn());
  EXPECT_TRUE(IsVoicePanFromZone());
  EXPECT_EQ(GetFixedVoicePan(), 3);
  EXPECT_EQ(GetVoiceDuckMode(), 0);
  EXPECT_EQ(GetAutoWaitMode(), 0);
  EXPECT_EQ(GetTextDisplayMode(), 0);
  EXPECT_EQ(GetAutoAdvanceUnit(), 20);
  EXPECT_TRUE(ClickEndsSkip());
  EXPECT_TRUE(ClickEndsAuto());
  EXPECT_EQ(GetClickVoiceAction(), kVoiceActionStop);
}

TEST_F(SystemDataBlock, DefaultsKeepPartsOfTheOldWords) {
  g_SettingsFlags = 0xFFFFFFFF;
  g_PlayOptions = 0x3300;
  g_AutoAdvanceSettings = 0x07FFFFFF;
  g_InactiveOptions = 2;
  g_TotalPlayHours = 5;
  ApplySystemDataDefaults(1000, 600);
  // Starting from all ones shows which bits survive. Those in 0x400FFF0F keep their old value,
  // 0x30B00000 is set, and the rest, among them the full-screen bit at the top, is cleared.
  EXPECT_EQ(g_SettingsFlags, 0x70BFFF0Fu);
  // The low byte becomes 0x13 and the byte above it stays. In the auto-advance word the top byte
  // stays and the lower 24 bits become 0x14, a unit of 20.
  EXPECT_EQ(g_PlayOptions, 0x3313u);
  EXPECT_EQ(g_AutoAdvanceSettings, 0x07000014u);
  EXPECT_EQ(g_InactiveOptions, 2u);
  EXPECT_EQ(g_TotalPlayHours, 5u);
  EXPECT_EQ(WindowPosX(g_WindowPos), -140);  // the window code re-centres it
}

TEST_F(SystemDataSettings, NamedBitsReadAndWriteTheirWord) {
  g_SettingsFlags = 0;
  SetVoiceDuckMode(1);
  EXPECT_EQ(g_SettingsFlags, 0x00080000u);
  EXPECT_EQ(GetVoiceDuckMode(), 1);
  // The modes are separate bits, not a number: mode 1 is 0x00080000 and mode 2 is 0x00040000.
  // Setting one has to clear the other, and an unknown mode such as 7 clears both.
  SetVoiceDuckMode(2);
  EXPECT_EQ(g_SettingsFlags, 0x00040000u);
  EXPECT_EQ(GetVoiceDuckMode(), 2);
  g_SettingsFlags = 0x000C0000;  // both bits: no mode
  EXPECT_EQ(GetVoiceDuckMode(), 0);
  SetVoiceDuckMode(7);
  EXPECT_EQ(g_SettingsFlags, 0u);
  SetFullScreenSetting(true);
  SetAutoWaitMode(0x13);
  SetFixedVoicePan(9);
  SetTextDisplayMode(5);
  // Each value is cut to its own field so that it cannot spill into a neighbour: full screen gives
  // 0x80000000, 0x13 keeps 3 and gives 0x03000000, 9 keeps 1 and gives 0x00100000, and 5 gives
  // 0x50.
  EXPECT_EQ(g_SettingsFlags, 0x83100050u);
  SetFullScreenSetting(false);
  EXPECT_FALSE(IsFullScreenSetting());
  g_AutoAdvanceSettings = 0x05000000;
  SetAutoAdvanceUnit(33);
  EXPECT_EQ(g_AutoAdvanceSettings, 0x05000021u);
  EXPECT_TRUE(KeepsCharWaitWhenLonger());
  EXPECT_FALSE(IsAutoInputOptionOn());
  EXPECT_TRUE(WaitsForLongerVoice());
  g_PlayOptions = 0x2320;
  EXPECT_EQ(GetClickVoiceAction(), kVoiceActionFade);
  EXPECT_EQ(GetSkipOptions(), 3);
  EXPECT_TRUE(IsUnreadSkipRuleOn());
  EXPECT_TRUE(IsChoiceButtonOptionOn());
  EXPECT_EQ(GetNextMessageVoiceAction(), kVoiceActionFade);
  // Both halves are negative, so each must get its sign back when unpacked and neither may disturb
  // the other.
  EXPECT_EQ(WindowPosX(PackWindowPos(-5, -7)), -5);
  EXPECT_EQ(WindowPosY(PackWindowPos(-5, -7)), -7);
}

TEST_F(SystemDataSettings, PlayerNamesKeepWholeCharactersInThirtyOneBytes) {
  const std::string a29(29, 'a'), a30(30, 'a'), a31(31, 'a');
  struct Case {
    const char* given;
    std::string stored;
    uint8_t isDefault;
  };
  // isDefault is 1 just when the given name equals the default. An empty or null name is stored as
  // empty and counts as the player's own, not as a return to "Taro".
  const Case cases[] = {
      {"Hanako", "Hanako", 0},
      {"Taro", "Taro", 1},
      {"", "", 0},
      {nullptr, "", 0},
      {"\xB0\xA1\xB0\xA2", "\xB0\xA1\xB0\xA2", 0},
      {"a\xB0", "a\xB0", 0},  // a lead byte that ends the text stays
  };
  // The field has 31 bytes for text. 29 letters and a two-byte character fill it exactly; 30
  // letters and the same character would need 32, so the whole character is dropped and 30 bytes
  // remain.
  const std::string longNames[][2] = {
      {a29 + "\xB0\xA1", a29 + "\xB0\xA1"},  // the last character just fits
      {a30 + "\xB0\xA1", a30},               // it would be cut in two: left out
      {a30 + "\xB0", a30 + "\xB0"},
      {a31 + "bc", a31},
  };
  // Compares the whole field, so bytes after the name must be zero. SetDefaultPlayerName has just
  // made "Taro" the current name, and a shorter one must not leave its tail behind.
  auto check = [](const std::string& stored, uint8_t isDefault, const std::string& what) {
    char field[kPlayerNameBytes] = {};
    std::memcpy(field, stored.data(), stored.size());
    EXPECT_EQ(0, std::memcmp(g_PlayerName.currentName, field, sizeof field)) << what;
    EXPECT_EQ(g_PlayerName.isDefault, isDefault) << what;
    EXPECT_STREQ(g_PlayerName.defaultName, "Taro") << what;
  };
  for (const Case& c : cases) {
    SetDefaultPlayerName("Taro");
    SetCurrentPlayerName(c.given);
    check(c.stored, c.isDefault, c.given ? c.given : "null");
  }
  for (const auto& n : longNames) {
    SetDefaultPlayerName("Taro");
    SetCurrentPlayerName(n[0].c_str());
    check(n[1], 0, n[0]);
  }
  // A default name is cut the same way and is the current one.
  SetDefaultPlayerName((a30 + "\xB0\xA1").c_str());
  char field[kPlayerNameBytes] = {};
  std::memcpy(field, a30.data(), a30.size());
  EXPECT_EQ(0, std::memcmp(g_PlayerName.defaultName, field, sizeof field));
  EXPECT_EQ(0, std::memcmp(g_PlayerName.currentName, field, sizeof field));
  EXPECT_EQ(g_PlayerName.isDefault, 1);
  // The comparison is with the default as stored after the cut, so these 30 letters count as the
  // default name.
  SetCurrentPlayerName(a30.c_str());
  EXPECT_EQ(g_PlayerName.isDefault, 1);
  g_PlayerName = PlayerNameRecord{};
}

TEST_F(SystemDataBitmaps, IndexesOutsideTheBitmapMeanNone) {
  // Without a block every query is false and every mark 0.
  EXPECT_FALSE(IsTextRead(0));
  EXPECT_EQ(MarkFileSeen(1), 0);
  EXPECT_EQ(SetBranchFlag(0), 0);
  // The counts are chosen to end inside a word: 40 messages get 64 bits and 10 files get 32.
  // Message 40 and file 11 therefore have room in memory, and just the check against the count
  // turns them away.
  ASSERT_TRUE(AllocateSystemData(Counts(40, 10, 1024)));
  // A copy of the whole block, so that a rejected mark that wrote elsewhere, in the header or
  // another section, is noticed too.
  const std::vector<uint8_t> before(g_SystemData, g_SystemData + g_SystemDataSize);
  EXPECT_EQ(MarkFileSeen(0), 0);
  EXPECT_EQ(MarkFileSeen(11), 0);
  EXPECT_EQ(MarkFileSeen(-1), 0);
  EXPECT_EQ(SetBranchFlag(1024), 0);
  EXPECT_EQ(SetBranchFlag(-1), 0);
  EXPECT_EQ(SetBranchFlag(INT32_MIN), 0);
  EXPECT_EQ(0, std::memcmp(before.data(), g_SystemData, before.size()));
  EXPECT_FALSE(IsFileSeen(0));
  EXPECT_FALSE(IsTextRead(-1));
  EXPECT_FALSE(IsTextRead(40));
  EXPECT_FALSE(IsBranchFlagSet(1024));
  // File index 1 is bit 0; the last flag is the count minus one.
  EXPECT_EQ(MarkFileSeen(1), 1);
  EXPECT_EQ(g_SeenFileBits[0], 1);
  EXPECT_TRUE(IsFileSeen(1));
  EXPECT_EQ(MarkFileSeen(10), 1);
  EXPECT_TRUE(IsFileSeen(10));
  // Flag 1023 is bit 7 of byte 127, the last of the 128 bytes. Likewise file 10 is bit 9, or 0x02
  // in byte 1, and message 39 is 0x80 in byte 4.
  EXPECT_EQ(SetBranchFlag(1023), 1);
  EXPECT_TRUE(IsBranchFlagSet(1023));
  EXPECT_EQ(g_BranchBits[127], 0x80);
  // Only the marked bits are set; their neighbours stay clear.
  EXPECT_EQ(g_SeenFileBits[1], 0x02);
  for (int32_t file : {2, 9}) EXPECT_FALSE(IsFileSeen(file)) << file;
  EXPECT_FALSE(IsBranchFlagSet(1022));
  EXPECT_FALSE(IsTextRead(39));
  EXPECT_EQ(MarkTextRead(39), 1);
  EXPECT_TRUE(IsTextRead(39));
  EXPECT_FALSE(IsTextRead(38));
  EXPECT_EQ(g_ReadTextBits[4], 0x80);
  FreeSystemData();
  // The flag was set a moment ago, so false here shows that freeing the block also ends access to
  // its bitmaps.
  EXPECT_FALSE(IsBranchFlagSet(1023));
}

}  // namespace
