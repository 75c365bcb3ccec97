// "syssave.chs" in a save folder: first run, round trip, damaged files and
// their backup, interrupted writes, the write on every tenth read mark and
// "pconfig.dat".
#include "system_data/system_data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "platform/files.h"
#include "support/temp_game_folder.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "system_data/voice_table.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::TempGameFolder;

constexpr char kFile[] = "save/syssave.chs";
constexpr char kBackup[] = "save/syssave.chs.BAK";
constexpr char kTemp[] = "save/syssave.chs.tmp";

SystemDataCounts Counts(int32_t messages) {
  SystemDataCounts c;
  c.systemVariables = 2000;
  c.messageIds = messages;
  c.fileNames = 21;
  c.branchFlags = 1024;
  return c;
}

class SystemDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseSystemData();
    ResetSystemDataState();
    folder_.MakeFolder("save");
    std::string path = folder_.PathOf("save") + "/";
    ASSERT_LT(path.size(), sizeof(g_SaveFolder));
    std::strcpy(g_SaveFolder, path.c_str());
  }
  void TearDown() override {
    ReleaseSystemData();
    ResetSystemDataState();
    ResetBasePaths();
  }

  // A state that differs from the defaults everywhere a player would notice.
  void Play(int32_t marker) {
    g_VarBank2[0] = marker;
    g_VarBank2[1999] = -marker;
    g_TextSpeed = 90;
    g_BgmVolume = 1234;
    g_SettingsFlags = 0x80000000;
    std::strcpy(g_PlayerName.currentName, "Rin");
    SetVoiceTableEntry("aoi", 4000, 2);
    MarkFileSeen(3);
    SetBranchFlag(7);
    ASSERT_EQ(MarkTextRead(5), 1);
  }
  // Which state a load gave: the marker of Play, or 0 for the defaults.
  int32_t LoadedMarker(int expectFromFile) {
    FreeSystemData();
    g_VarBank2[0] = 0x7777;
    EXPECT_EQ(LoadSystemData(Counts(100)), expectFromFile);
    if (!expectFromFile) {
      EXPECT_EQ(g_TextSpeed, 50);
      EXPECT_EQ(g_VarBank2[0], 0);
      return 0;
    }
    EXPECT_EQ(g_TextSpeed, 90);
    EXPECT_EQ(g_BgmVolume, 1234);
    EXPECT_EQ(g_SettingsFlags, 0x80000000u);
    EXPECT_STREQ(g_PlayerName.currentName, "Rin");
    int32_t id = 0;
    EXPECT_EQ(LookupVoiceVolume("AOI_001.ogg", &id), 4000);
    EXPECT_EQ(id, 2);
    EXPECT_TRUE(IsTextRead(5));
    EXPECT_TRUE(IsFileSeen(3));
    EXPECT_TRUE(IsBranchFlagSet(7));
    EXPECT_EQ(g_VarBank2[1999], -g_VarBank2[0]);
    return g_VarBank2[0];
  }
  // Writes a state with the given marker and returns the file's bytes.
  std::vector<uint8_t> Written(int32_t marker) {
    FreeSystemData();
    LoadSystemData(Counts(100));
    Play(marker);
    EXPECT_EQ(WriteSystemData(), 1);
    return folder_.ReadFile(kFile);
  }

  TempGameFolder folder_;
};

TEST_F(SystemDataFile, FirstRunUsesTheDefaults) {
  EXPECT_EQ(LoadSystemData(Counts(100)), 0);
  EXPECT_NE(g_SystemData, nullptr);
  EXPECT_EQ(g_TextSpeed, 50);
  EXPECT_EQ(g_SettingsFlags, 0x30B00000u);
  EXPECT_EQ(g_PlayOptions, 0x13u);
  EXPECT_EQ(g_FullscreenMode, 1);
  EXPECT_EQ(g_MessageWindowAlpha, 255);
  EXPECT_EQ(g_ClickMarkFile, -1);
  EXPECT_EQ(g_VoiceVolume, 10000);
  EXPECT_FALSE(IsTextRead(0));
}

TEST_F(SystemDataFile, ABlockThatCannotBeMadeStillGivesTheDefaults) {
  Written(5);
  FreeSystemData();
  SystemDataCounts absurd = Counts(100);
  absurd.systemVariables = 0x7FFFFFFF;
  EXPECT_EQ(LoadSystemData(absurd), 0);
  EXPECT_EQ(g_SystemData, nullptr);
  EXPECT_EQ(g_TextSpeed, 50);
  EXPECT_EQ(g_VoiceVolume, 10000);
  EXPECT_EQ(MarkTextRead(0), 0);
  EXPECT_FALSE(IsTextRead(0));
  EXPECT_EQ(WriteSystemData(), 0);
  EXPECT_EQ(LoadedMarker(1), 5);  // the file was left alone
}

TEST_F(SystemDataFile, EverythingStoredSurvivesARestart) {
  Written(41);
  EXPECT_EQ(LoadedMarker(1), 41);
  EXPECT_FALSE(folder_.Exists(kTemp));
}

// A mode the display code does not know, stored by an older or edited
// file, would leave the screen black when the player goes full screen: it
// comes back as the default, as the script's setter would have refused it,
// and everything else in the file is kept.
TEST_F(SystemDataFile, AStoredFullScreenModeOutsideItsRangeGivesTheDefault) {
  const struct {
    int32_t stored;
    int32_t loaded;
  } cases[] = {{99, 1}, {4, 1}, {-1, 1}, {0, 0}, {3, 3}};
  for (const auto& c : cases) {
    FreeSystemData();
    LoadSystemData(Counts(100));
    Play(c.stored + 100);
    g_FullscreenMode = c.stored;
    ASSERT_EQ(WriteSystemData(), 1);
    g_FullscreenMode = 7;
    EXPECT_EQ(LoadedMarker(1), c.stored + 100) << c.stored;
    EXPECT_EQ(g_FullscreenMode, c.loaded) << c.stored;
  }
}

TEST_F(SystemDataFile, WritingWithoutABlockWritesNothing) {
  EXPECT_EQ(WriteSystemData(), 0);
  EXPECT_FALSE(folder_.Exists(kFile));
}

TEST_F(SystemDataFile, AFailedWriteIsReported) {
  FreeSystemData();
  LoadSystemData(Counts(100));
  // The save folder is a file: nothing can be written below it.
  folder_.WriteText("blocked", "x");
  std::strcpy(g_SaveFolder, (folder_.PathOf("blocked") + "/").c_str());
  EXPECT_EQ(WriteSystemData(), 0);
}

// A full disk while the tenth message is read: the player's settings and
// read marks would be lost at the end, so stderr says so, once.
TEST_F(SystemDataFile, AWriteToAFullDiskIsSaidOnceNamingTheFile) {
  ResetDataWarnings();
  LoadSystemData(Counts(100));
  // Every write of the new file goes to a device that is always full.
  ASSERT_EQ(symlink("/dev/full", folder_.PathOf(kTemp).c_str()), 0);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) MarkTextRead(i);
  // The failed write takes its new file away; the next one fails the same way.
  ASSERT_EQ(symlink("/dev/full", folder_.PathOf(kTemp).c_str()), 0);
  EXPECT_EQ(WriteSystemData(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(folder_.Exists(kFile));
  EXPECT_EQ(err, "kesto: system data \"" + folder_.PathOf(kFile) +
                     "\" could not be written (No space left on device): the settings and read marks since the last "
                     "write are lost when the game ends\n");
  ResetDataWarnings();
}

// Settings that silently went back to their defaults look like a bug; a
// first run, which has no file at all, says nothing.
TEST_F(SystemDataFile, ADamagedFileWithoutAUsableBackupIsSaid) {
  std::vector<uint8_t> flipped = Written(2);
  flipped[flipped.size() / 2] ^= 0x10;
  const struct {
    const char* what;
    bool main, backup;
    bool said;
  } cases[] = {
      {"first run", false, false, false},
      {"damaged, no backup", true, false, true},
      {"damaged, damaged backup", true, true, true},
      {"missing, damaged backup", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDataWarnings();
    std::remove(folder_.PathOf(kFile).c_str());
    std::remove(folder_.PathOf(kBackup).c_str());
    if (c.main) folder_.WriteFile(kFile, flipped);
    if (c.backup) folder_.WriteFile(kBackup, flipped);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadedMarker(0), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "kesto: system data \"" + folder_.PathOf(kFile) +
                             "\" is damaged and has no usable .BAK copy: every setting and read mark starts from its "
                             "default\n";
    EXPECT_EQ(err, c.said ? line : "");
  }
  ResetDataWarnings();
}

TEST_F(SystemDataFile, DamagedFilesFallBackToTheBackupOrTheDefaults) {
  const std::vector<uint8_t> old = Written(1);
  const std::vector<uint8_t> fresh = Written(2);
  std::vector<uint8_t> flipped = fresh;
  flipped[fresh.size() / 2] ^= 0x10;
  const std::vector<uint8_t> truncated(fresh.begin(), fresh.begin() + 1000);
  const struct {
    const char* what;
    const std::vector<uint8_t>* main;    // null: no file
    const std::vector<uint8_t>* backup;  // null: no file
    int32_t expect;                      // marker, 0 for the defaults
  } cases[] = {
      {"good main file", &fresh, &old, 2},
      {"flipped byte, good backup", &flipped, &old, 1},
      {"truncated, good backup", &truncated, &old, 1},
      {"missing, good backup", nullptr, &old, 1},
      {"flipped byte, no backup", &flipped, nullptr, 0},
      {"truncated, damaged backup", &truncated, &flipped, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(folder_.PathOf(kFile).c_str());
    std::remove(folder_.PathOf(kBackup).c_str());
    if (c.main) folder_.WriteFile(kFile, *c.main);
    if (c.backup) folder_.WriteFile(kBackup, *c.backup);
    EXPECT_EQ(LoadedMarker(c.expect ? 1 : 0), c.expect);
  }
}

// The files a crash can leave at each step of a replacing write: the old
// state or the new one loads, never the defaults.
TEST_F(SystemDataFile, AnInterruptedWriteLeavesTheOldOrTheNewState) {
  const std::vector<uint8_t> old = Written(1);
  const std::vector<uint8_t> fresh = Written(2);
  const std::vector<uint8_t> half(fresh.begin(), fresh.begin() + fresh.size() / 2);
  const struct {
    const char* step;
    const std::vector<uint8_t>* main;
    const std::vector<uint8_t>* backup;
    const std::vector<uint8_t>* temp;
    int32_t expect;
  } cases[] = {
      {"while writing the new file", &old, nullptr, &half, 1},
      {"before the sync", &old, nullptr, &fresh, 1},
      {"after keeping the old file as backup", nullptr, &old, &fresh, 1},
      {"after putting the new file in place", &fresh, &old, nullptr, 2},
      {"done", &fresh, nullptr, nullptr, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    for (const char* f : {kFile, kBackup, kTemp}) std::remove(folder_.PathOf(f).c_str());
    if (c.main) folder_.WriteFile(kFile, *c.main);
    if (c.backup) folder_.WriteFile(kBackup, *c.backup);
    if (c.temp) folder_.WriteFile(kTemp, *c.temp);
    EXPECT_EQ(LoadedMarker(1), c.expect);
    // The next write after the crash succeeds and is what loads afterwards.
    g_VarBank2[0] = 3;
    g_VarBank2[1999] = -3;
    EXPECT_EQ(WriteSystemData(), 1);
    EXPECT_EQ(LoadedMarker(1), 3);
  }
}

platform::ReplaceStep g_CrashAt;
bool CrashAtChosenStep(platform::ReplaceStep step) { return step != g_CrashAt; }

// The engine's own write stopped at each step, as by a crash.
TEST_F(SystemDataFile, ACrashDuringTheWriteLeavesALoadableState) {
  for (platform::ReplaceStep step : {platform::ReplaceStep::kTempWritten, platform::ReplaceStep::kOldBackedUp}) {
    for (const char* f : {kFile, kBackup, kTemp}) std::remove(folder_.PathOf(f).c_str());
    Written(1);
    g_VarBank2[0] = 2;
    g_VarBank2[1999] = -2;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(BuildSystemDataStream(&stream));
    g_CrashAt = step;
    ASSERT_FALSE(platform::ReplaceFile(folder_.PathOf(kFile), stream.data(), static_cast<uint32_t>(stream.size()),
                                       &CrashAtChosenStep));
    const int32_t marker = LoadedMarker(1);
    EXPECT_TRUE(marker == 1 || marker == 2) << marker;
  }
}

TEST_F(SystemDataFile, EveryTenthReadMarkWritesTheFile) {
  LoadSystemData(Counts(100));
  for (int i = 1; i <= 9; ++i) ASSERT_EQ(MarkTextRead(i % 3), 1);  // repeats count too
  EXPECT_FALSE(folder_.Exists(kFile));
  EXPECT_EQ(MarkTextRead(50), 1);
  ASSERT_TRUE(folder_.Exists(kFile));
  const std::vector<uint8_t> tenth = folder_.ReadFile(kFile);
  // Marks that mark nothing are not counted; the count starts again.
  EXPECT_EQ(MarkTextRead(100), 0);
  EXPECT_EQ(MarkTextRead(-1), 0);
  for (int i = 0; i < 9; ++i) MarkTextRead(60);
  EXPECT_EQ(folder_.ReadFile(kFile), tenth);
  MarkTextRead(61);
  EXPECT_NE(folder_.ReadFile(kFile), tenth);
  FreeSystemData();
  LoadSystemData(Counts(100));
  EXPECT_TRUE(IsTextRead(50));
  EXPECT_TRUE(IsTextRead(61));
}

TEST_F(SystemDataFile, AScenarioWithMoreMessagesKeepsTheReadMarks) {
  LoadSystemData(Counts(3000));
  for (int id : {0, 1500, 2999}) MarkTextRead(id);
  ASSERT_EQ(WriteSystemData(), 1);
  FreeSystemData();
  ASSERT_EQ(LoadSystemData(Counts(5000)), 1);
  for (int id : {0, 1500, 2999}) EXPECT_TRUE(IsTextRead(id));
  EXPECT_FALSE(IsTextRead(3000));
  EXPECT_FALSE(IsTextRead(4999));
  MarkTextRead(4999);
  ASSERT_EQ(WriteSystemData(), 1);
  FreeSystemData();
  ASSERT_EQ(LoadSystemData(Counts(1000)), 1);
  EXPECT_TRUE(IsTextRead(0));
  EXPECT_FALSE(IsTextRead(1500));
}

// Ids numbered by chapter reach up to 2^24 - 1: the read-text bitmap of 2 MiB
// is written and read back with every mark, the settings after it too.
TEST_F(SystemDataFile, TheLargestReadTextBitmapIsWrittenAndReadBack) {
  const int32_t ids = 1 << 24;
  ASSERT_EQ(LoadSystemData(Counts(ids)), 0);
  Play(42);
  for (int id : {0x30000, 0x7FFFFF, ids - 1}) EXPECT_EQ(MarkTextRead(id), 1) << id;
  EXPECT_EQ(MarkTextRead(ids), 0);
  ASSERT_EQ(WriteSystemData(), 1);
  FreeSystemData();
  g_TextSpeed = 0;
  ASSERT_EQ(LoadSystemData(Counts(ids)), 1);
  EXPECT_EQ(g_TextSpeed, 90);
  for (int id : {5, 0x30000, 0x7FFFFF, ids - 1}) EXPECT_TRUE(IsTextRead(id)) << id;
  EXPECT_FALSE(IsTextRead(0x30001));
}

TEST_F(SystemDataFile, OptionWordFromPConfig) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool present;
    uint32_t expect;
  } cases[] = {
      {"no file", {}, false, 0x40},
      {"bit 0", {0x01, 0x00, 0x00, 0x00}, true, 0x41},
      {"bit 4 and more bytes", {0x10, 0x00, 0x00, 0x80, 0xFF}, true, 0x80000050},
      {"shorter than a word", {0x01, 0x02}, true, 0x40},
  };
  for (const auto& c : cases) {
    std::remove(folder_.PathOf("save/save/pconfig.dat").c_str());
    if (c.present) folder_.WriteFile("save/save/pconfig.dat", c.bytes);
    FreeSystemData();
    LoadSystemData(Counts(10));
    EXPECT_EQ(g_PConfigFlags, c.expect) << c.what;
  }
}

}  // namespace
