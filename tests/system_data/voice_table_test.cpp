#include "system_data/voice_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(VoiceTable, LookupWithoutEntriesOrDefaultGivesFullVolume) {
  ClearVoiceTable();
  int32_t id = 77;
  EXPECT_EQ(LookupVoiceVolume("aoi_0001.ogg", &id), 10000);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(LookupVoiceVolume(nullptr, nullptr), 10000);
  // Unset default entry: its values are still what a null name reads.
  EXPECT_EQ(GetVoiceTableEntry(nullptr, &id), 0);
  EXPECT_EQ(id, 0);
}

TEST(VoiceTable, LookupMatchesTheSpeakerPrefixIgnoringCase) {
  ClearVoiceTable();
  ASSERT_EQ(SetVoiceTableEntry("aoi", 8000, 1), 1);
  ASSERT_EQ(SetVoiceTableEntry("KEI", 0, 2), 1);
  ASSERT_EQ(SetVoiceTableEntry("ao", 3000, 3), 1);  // a shorter name later in the list
  const struct {
    const char* file;
    int32_t volume, id;
  } cases[] = {
      {"aoi_0001.ogg", 8000, 1},  // first match in list order wins over "ao"
      {"AOI_0002.OGG", 8000, 1}, {"aox_0001.ogg", 3000, 3},
      {"kei0001.wav", 0, 2},     {"ke", 10000, -1},  // shorter than the entry's name
      {"", 10000, -1},           {"rin_0001.ogg", 10000, -1},
  };
  for (const auto& c : cases) {
    int32_t id = 99;
    EXPECT_EQ(LookupVoiceVolume(c.file, &id), c.volume) << c.file;
    EXPECT_EQ(id, c.id) << c.file;
  }
  // Once set, the default entry answers for every unknown speaker.
  ASSERT_EQ(SetVoiceTableEntry(nullptr, 6000, 5), 1);
  EXPECT_EQ(g_VoiceTable[0].name[0], 1);
  int32_t id = 0;
  EXPECT_EQ(LookupVoiceVolume("rin_0001.ogg", &id), 6000);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(LookupVoiceVolume(nullptr, &id), 6000);
}

TEST(VoiceTable, NamesDifferingInCaseShareAnEntry) {
  ClearVoiceTable();
  ASSERT_EQ(SetVoiceTableEntry("Aoi", 8000, 1), 1);
  ASSERT_EQ(SetVoiceTableEntry("aOI", 2000, 4), 1);
  EXPECT_STREQ(g_VoiceTable[1].name, "Aoi");
  EXPECT_EQ(g_VoiceTable[2].name[0], 0);
  int32_t id = 0;
  EXPECT_EQ(GetVoiceTableEntry("AOI", &id), 2000);
  EXPECT_EQ(id, 4);
  id = 123;
  EXPECT_EQ(GetVoiceTableEntry("kei", &id), -1);
  EXPECT_EQ(id, 123);
  EXPECT_EQ(SetVoiceTableEntry("", 1, 1), 0);
}

TEST(VoiceTable, SixtyThreeNamesFitAndTheNextIsRefused) {
  ClearVoiceTable();
  for (int i = 1; i <= 63; ++i) ASSERT_EQ(SetVoiceTableEntry(("sp" + std::to_string(i)).c_str(), i, i), 1) << i;
  EXPECT_EQ(SetVoiceTableEntry("sp64", 1, 1), 0);
  EXPECT_EQ(SetVoiceTableEntry("SP63", 5, 6), 1);  // a known name still updates
  int32_t id = 0;
  EXPECT_EQ(GetVoiceTableEntry("sp63", &id), 5);
  EXPECT_EQ(SetVoiceTableEntry(nullptr, 1, 1), 1);  // the default entry is apart
  ClearVoiceTable();
  EXPECT_EQ(g_VoiceTable[63].name[0], 0);
}

TEST(VoiceTable, LongNamesAreCutTo31Bytes) {
  ClearVoiceTable();
  const std::string longName(40, 'x');
  ASSERT_EQ(SetVoiceTableEntry(longName.c_str(), 4000, 8), 1);
  EXPECT_EQ(std::string(g_VoiceTable[1].name), std::string(31, 'x'));
  // The same long name finds its entry again rather than taking a new one.
  ASSERT_EQ(SetVoiceTableEntry(longName.c_str(), 4500, 8), 1);
  EXPECT_EQ(g_VoiceTable[2].name[0], 0);
  int32_t id = 0;
  EXPECT_EQ(LookupVoiceVolume((longName + ".ogg").c_str(), &id), 4500);
}

}  // namespace

namespace {

// Leaves non-zero bytes where the next call's locals will be.
[[gnu::noinline]] void DirtyTheStack() {
  char junk[512];
  std::memset(junk, 0x5A, sizeof junk);
  asm volatile("" : : "r"(junk) : "memory");
}

// The table is saved as it is in the system data, so a stored name carries
// nothing but zeros after its terminator.
TEST(VoiceTable, ANewEntryIsZeroPastItsName) {
  ClearVoiceTable();
  DirtyTheStack();
  ASSERT_EQ(SetVoiceTableEntry("aoi", 8000, 1), 1);
  for (int i = 3; i < kVoiceNameBytes; ++i) EXPECT_EQ(g_VoiceTable[1].name[i], 0) << i;
}

}  // namespace
