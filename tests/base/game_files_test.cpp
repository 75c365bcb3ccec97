/*
 * Exercises opening, reading, seeking and writing of game files against real files and archives
 * that each test lays down in the fixture's game folder. A name is looked for as a loose file
 * first, then in the archives, and last in the index of registered data folders. An open file then
 * carries its base offset, its inArchive flag and the byte counts of its latest read, which the
 * seek and read tests inspect. Failed opens show up as a null pointer, or as the text "<null>"
 * when the test goes through ReadGame.
 */
#include "base/game_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/archives.h"
#include "support/game_data_fixture.h"

using testing_support::GameDataTest;
using testing_support::TextEntry;
using testing_support::WriteArchive;
using testing_support::WriteLooseFolder;

namespace {

using GameFilesTest = GameDataTest;

TEST_F(GameFilesTest, LooseFileWinsInEveryBranchOfTheOpenOrder) {
  WriteArchive(game_, "indexed.dat", {TextEntry("A.EPA", "indexed")});
  WriteArchive(game_, "archive.chs", {TextEntry("A.EPA", "named"), TextEntry("B.EPA", "named b")});
  game_.WriteText("archive.ini", "file = indexed.dat\n");
  ASSERT_EQ(InitArchives(), 1);
  // Both archives hold A.EPA, and the one listed in archive.ini beats the one named in the call.
  // B.EPA is not in indexed.dat, so the named archive supplies it.
  EXPECT_EQ(ReadGame("graph\\a.epa", "archive.chs"), "indexed");
  EXPECT_EQ(ReadGame("graph\\b.epa", "archive.chs"), "named b");
  // The loose copies arrive after the archives have already served the same names, so a loose file
  // must win even then. Case is ignored in both folder and file name.
  WriteLooseFolder(game_, "graph", {TextEntry("a.epa", "loose a"), TextEntry("B.Epa", "loose b")});
  EXPECT_EQ(ReadGame("graph\\a.epa", "archive.chs"), "loose a");
  EXPECT_EQ(ReadGame("GRAPH\\b.EPA", "archive.chs"), "loose b");
  EXPECT_EQ(ReadGame("graph\\c.epa", "archive.chs"), "<null>");
}

TEST_F(GameFilesTest, NameOnlyTheLooseIndexKnowsIsFoundLast) {
  // The file lies two folders below graph, so neither name asked for below is a real path and just
  // the index can find it.
  WriteLooseFolder(game_, "graph", {TextEntry("ev\\deep\\Ev01.epa", "deep")});
  RegisterDataFolder("graph");
  EXPECT_EQ(ReadGame("graph\\EV01.EPA", "archive.chs"), "deep");
  EXPECT_EQ(ReadGame("EV01.EPA", nullptr), "deep");
  // The index lookup runs under the lock: while it is held elsewhere the open waits.
  std::atomic<int> done{0};
  // A plain string is enough because it is read after the join, while done is atomic since it is
  // read with the thread still running.
  std::string seen;
  g_FileIndexLock->lock();
  std::thread opener([&] {
    seen = ReadGame("graph\\ev01.epa");
    done = 1;
  });
  // A slow thread start cannot make the next check fail, as done stays 0 either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(done.load(), 0);
  // The unlock has to come before the join, or the opener would wait for the lock and this thread
  // for the opener.
  g_FileIndexLock->unlock();
  opener.join();
  EXPECT_EQ(seen, "deep");
}

TEST_F(GameFilesTest, EmptyEntryMissingEntryAndFolderGiveNull) {
  WriteArchive(game_, "archive.chs", {TextEntry("EMPTY.TXT", "")});
  // A folder with a file-like name: POSIX lets a folder be opened for reading, so the open has to
  // turn it down itself.
  game_.MakeFolder("graph/dir.epa");
  EXPECT_EQ(OpenGameFile(Base("empty.txt").c_str(), "archive.chs"), nullptr);
  EXPECT_EQ(OpenGameFile(Base("none.txt").c_str(), "archive.chs"), nullptr);
  EXPECT_EQ(OpenGameFile(Base("none.txt").c_str(), "missing.chs"), nullptr);
  EXPECT_EQ(OpenGameFile(Base("graph\\dir.epa").c_str(), nullptr), nullptr);
  EXPECT_EQ(OpenGameFile(nullptr, nullptr), nullptr);
  // A loose empty file is still a file.
  game_.WriteText("zero.txt", "");
  GameFile* f = OpenGameFile(Base("zero.txt").c_str(), nullptr);
  // This check tells an empty file from a failed open, because the size of a null file is 0 as
  // well.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetGameFileSize(f), 0u);
  CloseGameFile(f);
}

TEST_F(GameFilesTest, SeeksAndReadsStayInsideTheEntry) {
  // The entry under test follows another one, so an offset taken from the archive's start instead
  // of the entry's would give digits, not letters.
  WriteArchive(game_, "archive.chs", {TextEntry("FIRST.TXT", "0123456789"), TextEntry("SECOND.TXT", "abcdef")});
  GameFile* f = OpenGameFile(Base("second.txt").c_str(), "archive.chs");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->inArchive, 1);
  EXPECT_EQ(GetGameFileSize(f), 6u);
  char buf[16] = {};
  EXPECT_EQ(ReadGameFileBytes(f, buf, 0, 2), 1);
  EXPECT_EQ(std::string(buf, 2), "ab");
  // The position returned counts from the start of the archive, so seeking to 0 in the entry gives
  // its base offset.
  EXPECT_EQ(SeekGameFile(f, 0), f->baseOffset);
  EXPECT_EQ(ReadGameFileBytes(f, buf, 0, 3), 1);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(WaitGameFileRead(f), 1);
  // From position 4 of 6 just two bytes remain, so the request for 8 delivers "ef" and returns 0.
  SeekGameFile(f, 4);
  // Asking past the entry's end delivers what is left and reports failure
  // rather than reading the next entry or waiting for ever.
  EXPECT_EQ(ReadGameFileBytes(f, buf, 0, 8), 0);
  EXPECT_EQ(std::string(buf, f->bytesRead), "ef");
  EXPECT_EQ(WaitGameFileRead(f), 0);
  SeekGameFile(f, 100);
  EXPECT_EQ(ReadGameFileBytes(f, buf, 0, 1), 0);
  CloseGameFile(f);
}

TEST_F(GameFilesTest, TruncatedLooseReadFailsInsteadOfHanging) {
  game_.WriteText("t.bin", "abc");
  GameFile* f = OpenGameFile(Base("t.bin").c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->inArchive, 0);
  char buf[8];
  EXPECT_EQ(ReadGameFileBytes(f, buf, 0, 8), 0);
  // Both counts are kept after a short read, so a caller can see that 3 of 8 bytes came.
  EXPECT_EQ(f->bytesRequested, 8u);
  EXPECT_EQ(f->bytesRead, 3u);
  EXPECT_EQ(WaitGameFileRead(f), 0);
  CloseGameFile(f);
}

TEST_F(GameFilesTest, NullFileGivesZero) {
  char buf[4];
  EXPECT_EQ(ReadGameFile(nullptr, buf), 0);
  EXPECT_EQ(ReadGameFileBytes(nullptr, buf, 0, 4), 0);
  EXPECT_EQ(SeekGameFile(nullptr, 0), 0u);
  EXPECT_EQ(GetGameFileSize(nullptr), 0u);
  EXPECT_EQ(WaitGameFileRead(nullptr), 0);
  EXPECT_EQ(SeekArchiveEntry(nullptr, "x"), 0u);
  CloseGameFile(nullptr);
}

TEST_F(GameFilesTest, NamesStepOutOfTheGameFolderAreRefused) {
  game_.WriteText("secret.txt", "s");
  game_.MakeFolder("graph");
  // The path would lead to a file that exists inside the game folder, yet the ".." step alone gets
  // it refused. The plain name on the next line shows that the file itself can be opened.
  EXPECT_EQ(ReadGame("graph\\..\\secret.txt"), "<null>");
  EXPECT_EQ(ReadGame("secret.txt"), "s");
  WriteArchive(game_, "x.chs", {TextEntry("PACKED.TXT", "p")});
  // The archive argument follows the same rule as the file name.
  EXPECT_EQ(ReadGame("packed.txt", "graph\\..\\x.chs"), "<null>");
  EXPECT_EQ(ReadGame("packed.txt", "x.chs"), "p");
}

TEST_F(GameFilesTest, ReadWholeGameFile) {
  game_.WriteText("w.txt", "whole");
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeGameFile(Base("W.TXT").c_str(), nullptr, &bytes), 1);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "whole");
  EXPECT_EQ(ReadWholeGameFile(Base("none").c_str(), nullptr, &bytes), 0);
}

TEST_F(GameFilesTest, Writers) {
  EXPECT_EQ(WriteWholeFile(Base("w.bin").c_str(), "abc", 3), 1);
  // The second, shorter write must replace the file; overwriting in place would leave "xyc".
  EXPECT_EQ(WriteWholeFile(Base("w.bin").c_str(), "xy", 2), 1);
  EXPECT_EQ(ReadGame("w.bin"), "xy");
  // The first append creates the file.
  EXPECT_EQ(AppendToFile(Base("a.bin").c_str(), "12", 2), 1);
  EXPECT_EQ(AppendToFile(Base("a.bin").c_str(), "34", 2), 1);
  EXPECT_EQ(ReadGame("a.bin"), "1234");
  EXPECT_EQ(WriteFileTwoParts(Base("t.bin").c_str(), "head", 4, "tail", 4), 1);
  EXPECT_EQ(ReadGame("t.bin"), "headtail");
  // Missing folders are not created, so the write fails.
  EXPECT_EQ(WriteWholeFile(Base("nofolder/w.bin").c_str(), "abc", 3), 0);
  game_.MakeFolder("dir");
  EXPECT_EQ(WriteWholeFile(Base("dir").c_str(), "abc", 3), 0);
}

TEST_F(GameFilesTest, SafeWriteOfReadOnlyFileAndBackupFallback) {
  game_.WriteText("syssave.chs", "old");
  chmod(game_.PathOf("syssave.chs").c_str(), 0444);
  // Replacing the file works although its mode forbids writing, and no temporary file may stay
  // behind.
  EXPECT_EQ(WriteFileSafely(Base("syssave.chs").c_str(), "new!", 4), 1);
  EXPECT_EQ(ReadGame("syssave.chs"), "new!");
  EXPECT_FALSE(game_.Exists("syssave.chs.tmp"));

  // With the main file gone, the open falls back to the .BAK copy, which the write above left
  // holding the earlier contents.
  unlink(game_.PathOf("syssave.chs").c_str());
  platform::FileHandle h = OpenFileWithBackup(Base("syssave.chs").c_str());
  ASSERT_NE(h, platform::kNoFile);
  char buf[8];
  uint32_t got = 0;
  EXPECT_TRUE(platform::ReadFile(h, buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "old");
  platform::CloseFile(h);
  unlink(game_.PathOf("syssave.chs.BAK").c_str());
  EXPECT_EQ(OpenFileWithBackup(Base("syssave.chs").c_str()), platform::kNoFile);
}

}  // namespace
