// Reading "GAME.ini", "Install.ini" and the data-file digests from a game folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/archives.h"
#include "base/base_paths.h"
#include "base/data_file_digests.h"
#include "base/data_warnings.h"
#include "base/game_ini.h"
#include "base/save_folder.h"
#include "core/md5.h"
#include "support/game_data_fixture.h"
#include "support/read_only_view.h"

using testing_support::GameDataTest;
using testing_support::TextEntry;
using testing_support::WriteArchive;

namespace {

class StartupConfigTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    std::memset(g_DataFileDigests, 0, sizeof g_DataFileDigests);
    std::memset(g_SaveFolder, 0, sizeof g_SaveFolder);
  }
  void SetDigest(int index, const std::vector<uint8_t>& bytes) {
    Md5Hex(bytes.data(), bytes.size() < kDigestedBytes ? bytes.size() : kDigestedBytes, g_DataFileDigests[index]);
  }
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 7);
  return b;
}

}  // namespace

TEST_F(StartupConfigTest, GameIniLooseFirstThenArchive) {
  GameIniData data;
  EXPECT_EQ(LoadGameIni(&data), 0);  // no file anywhere
  EXPECT_EQ(LoadGameIni(nullptr), 0);

  WriteArchive(game_, "archive.chs", {TextEntry("GAME.ini", "title = Packed\r\nmodule = 1, p.dll\r\n")});
  ASSERT_EQ(LoadGameIni(&data), 1);
  EXPECT_STREQ(data.caption, "Packed");
  EXPECT_STREQ(data.modules[1], "p.dll");

  game_.WriteText("GAME.ini", "gametitle = First\r\ntitle = Loose");  // no final line break
  ASSERT_EQ(LoadGameIni(&data), 1);
  EXPECT_STREQ(data.caption, "Loose");
  EXPECT_STREQ(data.modules[1], "");
  EXPECT_EQ(ReleaseGameIni(&data), 1);

  // A bad line fails the load but keeps the lines before it.
  game_.WriteText("GAME.ini", "title = Kept\r\nicon =\r\ntitle = Lost\r\n");
  EXPECT_EQ(LoadGameIni(&data), 0);
  EXPECT_STREQ(data.caption, "Kept");
}

// A "GAME.ini" of 2 GB is no configuration: refused before it is read.
TEST_F(StartupConfigTest, AHugeGameIniIsRefusedWithoutItsMemory) {
  game_.WriteText("GAME.ini", "title = Big\r\n");
  std::filesystem::resize_file(game_.PathOf("GAME.ini"), 2147483648ull);
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const long before = use.ru_maxrss;
  GameIniData data;
  EXPECT_EQ(LoadGameIni(&data), 0);
  getrusage(RUSAGE_SELF, &use);
  EXPECT_LT(use.ru_maxrss - before, 64 * 1024) << "kilobytes held at the peak";
}

TEST_F(StartupConfigTest, SaveFolderFromInstallIni) {
  const std::string base = g_BaseDir;
  struct Case {
    const char* install;  // null: no file
    std::string folder;
  } cases[] = {
      {nullptr, base + "save\\"},      {"save=Saves", base + "Saves\\"},    {"save=Saves\r\n", base + "Saves\\"},
      {"Save=Saves", base + "save\\"}, {"save=D:\\Saves", base + "save\\"}, {"save=..\\out", base + "save\\"},
  };
  for (const Case& c : cases) {
    if (c.install) game_.WriteText("Install.ini", c.install);
    EXPECT_EQ(ResolveSaveFolder(), 1);
    EXPECT_EQ(std::string(g_SaveFolder), c.folder) << (c.install ? c.install : "(none)");
  }
  // The folder exists once chosen, so the save code can write into it.
  EXPECT_TRUE(game_.Exists("Saves"));
  EXPECT_TRUE(game_.Exists("save"));
}

TEST_F(StartupConfigTest, SaveFolderThatCannotBeMadeFallsBackToTheUserDataFolder) {
  testing_support::TempGameFolder home;
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  ResetDataWarnings();
  game_.WriteText("save", "a file where the folder should be");
  testing::internal::CaptureStderr();
  ResolveSaveFolder();
  const std::string err = testing::internal::GetCapturedStderr();
  std::string game = game_.Path().substr(game_.Path().find_last_of('/') + 1);
  EXPECT_EQ(std::string(g_SaveFolder), home.Path() + "/kesto/" + game + "/save/");
  EXPECT_TRUE(home.Exists("kesto/" + game + "/save"));
  // The player learns where the saves went, with the paths as they are printed.
  EXPECT_EQ(err, "kesto: save folder \"" + game_.Path() + "/save/\" cannot be created or written: saves go to \"" +
                     home.Path() + "/kesto/" + game + "/save/\"\n");
  unsetenv("XDG_DATA_HOME");
  ResetDataWarnings();
}

// An installed game's folder is read-only, for root too, its save folder
// with it: the saves go to the user's data folder.
TEST_F(StartupConfigTest, AReadOnlyGameFolderSavesInTheUserDataFolder) {
  game_.MakeFolder("save");
  testing_support::TempGameFolder home;
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  ResetDataWarnings();
  std::string game = game_.Path().substr(game_.Path().find_last_of('/') + 1);
  const std::string moved = home.Path() + "/kesto/" + game + "/save/";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(testing_support::InReadOnlyView(game_.Path(), [&] {
    ResolveSaveFolder();
    return std::string(g_SaveFolder) == moved;
  }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(home.Exists("kesto/" + game + "/save"));
  EXPECT_EQ(err, "kesto: save folder \"" + game_.Path() + "/save/\" cannot be created or written: saves go to \"" +
                     moved + "\"\n");
  unsetenv("XDG_DATA_HOME");
  ResetDataWarnings();
}

TEST_F(StartupConfigTest, AWritableSaveFolderIsKeptWithoutAWord) {
  ResetDataWarnings();
  testing::internal::CaptureStderr();
  ResolveSaveFolder();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(std::string(g_SaveFolder), game_.Path() + "/save\\");
}

TEST_F(StartupConfigTest, DigestsOfTheFirst8192Bytes) {
  // A build without digests checks nothing, even with no files at all.
  EXPECT_EQ(VerifyDataFileDigests(), 1);

  std::vector<uint8_t> game_ini = Pattern(9000), graphic = Pattern(8192), se = {};
  game_.WriteFile("GAME.ini", game_ini);
  game_.WriteFile("graphic.bin", graphic);
  game_.WriteFile("SE.dat", se);
  SetDigest(0, game_ini);
  SetDigest(3, se);  // an empty file hashes as no bytes
  SetDigest(4, graphic);
  EXPECT_STREQ(g_DataFileDigests[3], "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(VerifyDataFileDigests(), 1);

  std::vector<uint8_t> changed = game_ini;
  changed[8192] ^= 0xFF;  // past the checked part
  game_.WriteFile("GAME.ini", changed);
  EXPECT_EQ(VerifyDataFileDigests(), 1);
  changed[8191] ^= 0xFF;
  game_.WriteFile("GAME.ini", changed);
  EXPECT_EQ(VerifyDataFileDigests(), 0);
  game_.WriteFile("GAME.ini", game_ini);

  graphic.push_back(1);  // 8193 bytes: the extra byte is not checked
  game_.WriteFile("graphic.bin", graphic);
  EXPECT_EQ(VerifyDataFileDigests(), 1);
  graphic.resize(8191);
  game_.WriteFile("graphic.bin", graphic);
  EXPECT_EQ(VerifyDataFileDigests(), 0);
}

TEST_F(StartupConfigTest, DigestFileOnlyInAnUnlistedArchiveFails) {
  std::vector<uint8_t> bgm = Pattern(100);
  SetDigest(1, bgm);
  WriteArchive(game_, "bgm.dat", {{"BGM.ini", bgm}});
  ASSERT_EQ(InitArchives(), 1);
  EXPECT_EQ(VerifyDataFileDigests(), 0);  // the music archive is not in "archive.ini"

  game_.WriteText("archive.ini", "file = bgm.dat\r\n");
  ASSERT_EQ(InitArchives(), 1);
  EXPECT_EQ(VerifyDataFileDigests(), 1);
}
