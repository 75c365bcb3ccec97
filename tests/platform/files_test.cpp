/*
 * Checks file access on a real temporary folder: finding names, reading and writing, listing, and
 * replacing a file with a backup kept. A request may use either separator, any letter case and the
 * game's double-byte encoding, and path lookup turns it into the spelling found on disk before the
 * file is touched. Most tests write files under one spelling and ask for them under another. The
 * replace tests also share a global that tells a callback at which step to stop, so it has to be
 * set before each stopped replace.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_game_folder.h"

using testing_support::BytesOf;
using testing_support::TempGameFolder;

namespace {

// Reads a file through the platform calls: open, ask the size, read that many bytes, then cut the
// string to the count really read. A file that does not open gives "<missing>", which keeps it
// apart from an empty one.
std::string ReadAll(const std::string& path) {
  platform::FileHandle f = platform::OpenFileForRead(path);
  if (f == platform::kNoFile) return "<missing>";
  uint32_t size = 0;
  EXPECT_TRUE(platform::GetFileSize(f, &size));
  std::string out(size, '\0');
  uint32_t got = 0;
  EXPECT_TRUE(platform::ReadFile(f, out.data(), size, &got));
  platform::CloseFile(f);
  out.resize(got);
  return out;
}

TEST(PlatformFiles, CaseInsensitiveLookupFindsDataFileBelowBaseFolder) {
  TempGameFolder game;
  game.WriteText("graph/bg01.epa", "picture");
  std::string base = game.Path() + "/";
  // The result carries the spelling on disk, with "/" between the parts, and not that of the
  // request.
  EXPECT_EQ(platform::ResolvePath(base + "GRAPH\\Bg01.EPA"), game.PathOf("graph/bg01.epa"));
  EXPECT_EQ(ReadAll(base + "GRAPH\\Bg01.EPA"), "picture");
  EXPECT_EQ(ReadAll(base + "graph/BG01.epa"), "picture");
  EXPECT_EQ(ReadAll(base + "graph\\bg02.epa"), "<missing>");
}

// Started with its standard input closed (by a launcher), the program gets
// descriptor 0 for the first folder or file it opens: a valid one.
TEST(PlatformFiles, LookupsWorkWithStandardInputClosed) {
  TempGameFolder game;
  game.WriteText("graph/bg01.epa", "picture");
  // Keeps a copy of standard input at descriptor 10 or above, so that 0 becomes free for the
  // lookup. The result is negative if 0 was closed already, and then there is nothing to close or
  // to put back.
  const int saved = fcntl(0, F_DUPFD_CLOEXEC, 10);
  if (saved >= 0) close(0);
  const std::string got = ReadAll(game.Path() + "/GRAPH\\Bg01.EPA");
  // Standard input is put back before the result is checked, so that a failed check leaves the
  // process as it was.
  if (saved >= 0) {
    dup2(saved, 0);
    close(saved);
  }
  EXPECT_EQ(got, "picture");
}

TEST(PlatformFiles, LookupsSeeFilesAddedAndRemovedAfterAnEarlierLookup) {
  TempGameFolder game;
  game.WriteText("graph/a.txt", "a");
  // A folder unchanged for long: its listing may be remembered.
  struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, game.PathOf("graph").c_str(), long_ago, 0), 0);
  std::string base = game.Path() + "/";
  EXPECT_EQ(ReadAll(base + "GRAPH\\A.TXT"), "a");
  // The miss is asked for before the file exists: an answer remembered from here would make the
  // next lookup of b.txt fail.
  EXPECT_EQ(ReadAll(base + "GRAPH\\B.TXT"), "<missing>");
  game.WriteText("graph/b.txt", "b");
  EXPECT_EQ(ReadAll(base + "GRAPH\\B.TXT"), "b");
  // The folder now has the same modification time as before b.txt was added, so that time alone
  // cannot tell the old listing from the new one.
  ASSERT_EQ(utimensat(AT_FDCWD, game.PathOf("graph").c_str(), long_ago, 0), 0);
  EXPECT_EQ(ReadAll(base + "GRAPH\\B.TXT"), "b");
  ASSERT_TRUE(platform::RemoveFile(base + "graph\\A.txt"));
  EXPECT_EQ(ReadAll(base + "GRAPH\\A.TXT"), "<missing>");
}

TEST(PlatformFiles, UnmatchedTailIsKeptAsWrittenForCreation) {
  TempGameFolder game;
  game.MakeFolder("Save");
  // "SAVE" matches the folder on disk and takes its spelling. "New" and "a.sav" match nothing, so
  // they keep their case and only the separators change.
  std::string resolved = platform::ResolvePath(game.Path() + "/SAVE\\New\\a.sav");
  EXPECT_EQ(resolved, game.Path() + "/Save/New/a.sav");
}

TEST(PlatformFiles, OnlyTheComponentsPastTheFoldersThatAreThereAreLookedUp) {
  TempGameFolder game;
  game.WriteText("graph/sub/x.txt", "x");
  const std::string base = game.Path() + "/";
  // A doubled slash collapses to one, while "sub/.." stays in the path as written.
  const struct {
    const char* request;
    const char* resolved;  // below the game folder
  } cases[] = {
      {"graph/missing.epa", "graph/missing.epa"},
      {"graph//missing.epa", "graph/missing.epa"},
      {"GRAPH\\SUB\\X.TXT", "graph/sub/x.txt"},
      {"graph/SUB/x.TXT", "graph/sub/x.txt"},
      {"graph/sub/../sub/X.TXT", "graph/sub/../sub/x.txt"},
      {"graph/new/deeper/a.sav", "graph/new/deeper/a.sav"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ResolvePath(base + c.request), base + c.resolved) << c.request;
}

TEST(PlatformFiles, DoubleByteTrailBackslashIsNotASeparator) {
  TempGameFolder game;
  // 0xB1 0x5C is one double-byte character whose second byte is "\".
  std::string name =
      "a\xB1\x5C"
      "b.txt";
  game.WriteText(name, "x");
  // Only the case of the ASCII letters differs from the name on disk. A split at every 0x5C byte
  // would look for a folder "A\xB1" instead.
  EXPECT_EQ(ReadAll(game.Path() + "/" +
                    "A\xB1\x5C"
                    "B.TXT"),
            "x");
}

TEST(PlatformFiles, Utf8NameOnDiskMatchesItsGb2312Form) {
  TempGameFolder game;
  game.WriteText("graph/\xE4\xB8\xAD.epa", "zh");                  // U+4E2D in UTF-8
  EXPECT_EQ(ReadAll(game.Path() + "/graph\\\xD6\xD0.EPA"), "zh");  // the same character in GB2312
  // The conversion changes only the encoding; the letter case stays.
  EXPECT_EQ(platform::DiskNameToGameName("\xE4\xB8\xAD.epa"), "\xD6\xD0.epa");
}

TEST(PlatformFiles, FolderDoesNotOpenAsFile) {
  TempGameFolder game;
  game.MakeFolder("graph");
  EXPECT_EQ(platform::OpenFileForRead(game.PathOf("graph")), platform::kNoFile);
  // The second spelling reaches the folder only through the case-insensitive lookup, which must
  // refuse it as well.
  EXPECT_EQ(platform::OpenFileForRead(game.PathOf("GRAPH")), platform::kNoFile);
  EXPECT_FALSE(platform::IsFile(game.PathOf("graph")));
  EXPECT_TRUE(platform::IsFolder(game.PathOf("Graph")));
}

// The gate refuses what is not a regular file without waiting on it (a FIFO
// with no writer blocks a plain open for ever), and checks a file's size
// against the limit before a byte is allocated.
TEST(PlatformFiles, TheGateRefusesWhatIsNoFileAndWhatIsOverItsLimit) {
  TempGameFolder game;
  game.WriteText("small.txt", "four");
  game.MakeFolder("folder");
  ASSERT_EQ(mkfifo(game.PathOf("pipe").c_str(), 0644), 0);
  game.WriteText("sparse.bin", "");
  // Resizing an empty file gives it a length without writing data, so on file systems with sparse
  // files these gigabytes take hardly any disk space.
  std::filesystem::resize_file(game.PathOf("sparse.bin"), 3ull << 30);
  game.WriteText("huge.bin", "");
  // 5 GiB does not fit in 32 bits: cut to them it would be 1 GiB and would pass the largest limit
  // in the table.
  std::filesystem::resize_file(game.PathOf("huge.bin"), 5ull << 30);
  const struct {
    const char* name;
    uint32_t limit;
    platform::FileRead want;
    uint64_t size;
    const char* why;
  } cases[] = {
      {"small.txt", 4, platform::FileRead::kOk, 4, "was read"},
      {"SMALL.TXT", 3, platform::FileRead::kTooLarge, 4, "is too large (4 bytes; at most 3)"},
      {"missing.txt", 100, platform::FileRead::kMissing, 0, "is missing"},
      {"folder", 100, platform::FileRead::kNotAFile, 0, "is not a regular file"},
      {"pipe", 100, platform::FileRead::kNotAFile, 0, "is not a regular file"},
      {"sparse.bin", 1u << 20, platform::FileRead::kTooLarge, 3ull << 30,
       "is too large (3221225472 bytes; at most 1048576)"},
      {"huge.bin", 0xFFFFFFFFu, platform::FileRead::kTooLarge, 5ull << 30,
       "is too large (5368709120 bytes; at most 4294967295)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The filling shows that a refused read leaves the caller's vector untouched.
    std::vector<uint8_t> bytes = {1, 2};
    uint64_t size = 0;
    const platform::FileRead got = platform::ReadWholeFile(game.PathOf(c.name), c.limit, &bytes, &size);
    EXPECT_EQ(got, c.want);
    // The size is reported for a file over the limit too, because the message needs it; what is
    // missing or not a file reports 0.
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(platform::FileReadReason(got, size, c.limit), c.why);
    EXPECT_EQ(bytes, got == platform::FileRead::kOk ? BytesOf("four") : std::vector<uint8_t>({1, 2}));
    const platform::FileHandle f = platform::OpenFileForRead(game.PathOf(c.name));
    // Opening for a streamed read takes no limit from the caller, so the 3 GiB file opens. The 5
    // GiB one does not, as its size is beyond the 32 bits GetFileSize can report. In this table
    // size 0 stands only for what is missing or not a regular file.
    EXPECT_EQ(f != platform::kNoFile, c.size > 0 && c.size < (4ull << 30)) << "opens for a streamed read";
    platform::CloseFile(f);
  }
  // A read of a FIFO blocks no more once a writer has it open.
  const int writer = open(game.PathOf("pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // With the pipe held open for writing, opening it to read would no longer wait, so the refusal
  // has to come from the kind of file. The output may be null here, since nothing is read.
  EXPECT_EQ(platform::ReadWholeFile(game.PathOf("pipe"), 100, nullptr), platform::FileRead::kNotAFile);
  close(writer);
}

TEST(PlatformFiles, DescriptorsAreCloseOnExec) {
  TempGameFolder game;
  game.WriteText("a.txt", "1");
  std::vector<platform::FileHandle> handles = {platform::OpenFileForRead(game.PathOf("a.txt")),
                                               platform::CreateFileForWrite(game.PathOf("b.txt")),
                                               platform::OpenFileForAppend(game.PathOf("c.txt"))};
  for (platform::FileHandle f : handles) {
    ASSERT_NE(f, platform::kNoFile);
    // Without this flag a program started by exec would inherit the open file.
    EXPECT_TRUE(fcntl(f, F_GETFD) & FD_CLOEXEC);
    platform::CloseFile(f);
  }
}

TEST(PlatformFiles, ReadSeekWriteAppend) {
  TempGameFolder game;
  platform::FileHandle w = platform::CreateFileForWrite(game.PathOf("f.bin"));
  ASSERT_NE(w, platform::kNoFile);
  EXPECT_TRUE(platform::WriteFile(w, "hello", 5));
  platform::CloseFile(w);
  // The other spelling must find the existing f.bin; a new F.BIN beside it would leave the first
  // file at "hello".
  platform::FileHandle a = platform::OpenFileForAppend(game.PathOf("F.BIN"));
  EXPECT_TRUE(platform::WriteFile(a, " world", 6));
  platform::CloseFile(a);

  platform::FileHandle r = platform::OpenFileForRead(game.PathOf("f.bin"));
  ASSERT_NE(r, platform::kNoFile);
  // The file holds "hello world", 11 bytes, so from offset 6 only 5 are left for the read of 16.
  EXPECT_EQ(platform::SeekFile(r, 6), 6);
  char buf[16] = {};
  uint32_t got = 0;
  EXPECT_TRUE(platform::ReadFile(r, buf, 16, &got));
  EXPECT_EQ(got, 5u);  // a short read at the end of the file
  EXPECT_EQ(std::string(buf, got), "world");
  platform::CloseFile(r);
}

TEST(PlatformFiles, ContainedNames) {
  // Both separators count, and ".." is refused only as a whole component, so "sub/x..y" and
  // "..x/y" pass. The characters @, [, ` and { stand directly before and after A-Z and a-z in
  // ASCII and catch a range that is one too wide.
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"bg01.epa", true},
      {"graph\\bg01.epa", true},
      {"sub/x..y", true},
      {"..", false},
      {"graph\\..\\x", false},
      {"../x", false},
      {"/etc/passwd", false},
      {"\\x", false},
      {"C:\\x", false},
      {"c:x", false},
      {"", false},
      {"a/..", false},
      // Drive letters are the two ASCII letter ranges only; "..." is a name.
      {"a:", false},
      {"A:x", false},
      {"Z:x", false},
      {"z:x", false},
      {"@:x", true},
      {"[:x", true},
      {"`:x", true},
      {"{:x", true},
      {":", true},
      {"x/.../y", true},
      {"..x/y", true},
      {"x/..\\y", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsContainedName(c.name), c.ok) << c.name;
}

TEST(PlatformFiles, WalkIsSortedByUpperCaseNameDepthFirstAndSkipsFolderLinks) {
  TempGameFolder game;
  game.WriteText("d/b.txt", "");
  game.WriteText("d/A.txt", "");
  game.WriteText("d/c/z.txt", "");
  game.WriteText("d/_.txt", "");  // "_" sorts after upper-case letters
  game.WriteText("target.txt", "");
  game.MakeFolder("outside");
  game.WriteText("outside/o.txt", "");
  // Entering this link would add o.txt to the result, and entering the next one would lead back
  // into "d" without end. The third points to a file, and the walk does report that.
  ASSERT_EQ(symlink(game.PathOf("outside").c_str(), game.PathOf("d/link").c_str()), 0);
  ASSERT_EQ(symlink(game.PathOf("d").c_str(), game.PathOf("d/c/loop").c_str()), 0);
  ASSERT_EQ(symlink(game.PathOf("target.txt").c_str(), game.PathOf("d/filelink.txt").c_str()), 0);
  std::vector<std::string> seen;
  ASSERT_TRUE(platform::WalkFolderTree(game.PathOf("D"), [&](const std::string& path, const std::string& name) {
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    seen.push_back(path.substr(game.Path().size() + 1));
  }));
  // Folders take their place among the files by name, so the content of "c" comes between b.txt
  // and filelink.txt. "_" is 0x5F, after "Z" (0x5A) but before "a" (0x61): sorting by lower-case
  // names would put it first.
  EXPECT_EQ(seen, (std::vector<std::string>{"d/A.txt", "d/b.txt", "d/c/z.txt", "d/filelink.txt", "d/_.txt"}));
  EXPECT_FALSE(platform::WalkFolderTree(game.PathOf("missing"), [](const std::string&, const std::string&) {}));
}

TEST(PlatformFiles, DeleteRenameCopy) {
  TempGameFolder game;
  game.WriteText("a.txt", "data");
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  // A time far in the past, so that the copy's time below can only have come from the source.
  ASSERT_EQ(utimensat(AT_FDCWD, game.PathOf("a.txt").c_str(), old_times, 0), 0);

  EXPECT_TRUE(platform::CopyFile(game.PathOf("A.TXT"), game.PathOf("b.txt")));
  EXPECT_EQ(ReadAll(game.PathOf("b.txt")), "data");
  struct stat st;
  ASSERT_EQ(stat(game.PathOf("b.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // Longer than the 4 bytes copied over it, so a target that was not cut to the new length would
  // show its old tail.
  game.WriteText("older.txt", "an older and longer text");
  EXPECT_TRUE(platform::CopyFile(game.PathOf("a.txt"), game.PathOf("older.txt")));  // onto another file
  EXPECT_EQ(ReadAll(game.PathOf("older.txt")), "data");

  // Both names lead to a.txt. Emptying the target before reading the source would destroy the
  // data, so the copy must fail and leave the file whole.
  EXPECT_FALSE(platform::CopyFile(game.PathOf("a.txt"), game.PathOf("A.txt")));  // onto itself
  EXPECT_EQ(ReadAll(game.PathOf("a.txt")), "data");
  EXPECT_FALSE(platform::CopyFile(game.PathOf("none.txt"), game.PathOf("c.txt")));

  EXPECT_TRUE(platform::RenameFile(game.PathOf("B.txt"), game.PathOf("c.txt")));
  EXPECT_FALSE(game.Exists("b.txt"));
  EXPECT_EQ(ReadAll(game.PathOf("c.txt")), "data");
  EXPECT_TRUE(platform::RemoveFile(game.PathOf("C.TXT")));
  EXPECT_FALSE(game.Exists("c.txt"));
  EXPECT_FALSE(platform::RemoveFile(game.PathOf("c.txt")));
}

// The step at which StopAt ends a replace. StopAt receives nothing but the current step, so a test
// sets this before it passes the callback.
platform::ReplaceStep g_stop_at;
// Returning true lets the replace go on; false stops it after the step just reported.
bool StopAt(platform::ReplaceStep step) { return step != g_stop_at; }

TEST(PlatformFiles, ReplaceKeepsPreviousVersionAsBackup) {
  TempGameFolder game;
  game.WriteText("sys.dat", "old");
  EXPECT_TRUE(platform::ReplaceFile(game.PathOf("sys.dat"), "new", 3));
  EXPECT_EQ(ReadAll(game.PathOf("sys.dat")), "new");
  EXPECT_EQ(ReadAll(game.PathOf("sys.dat.BAK")), "old");
  EXPECT_FALSE(game.Exists("sys.dat.tmp"));
  // With no earlier version there is nothing to back up, and the replace still succeeds.
  EXPECT_TRUE(platform::ReplaceFile(game.PathOf("fresh.dat"), "first", 5));
  EXPECT_EQ(ReadAll(game.PathOf("fresh.dat")), "first");
}

TEST(PlatformFiles, InterruptedReplaceLeavesOldVersionReadable) {
  // The replace is cut off once after the temporary file is written and once after the old version
  // is backed up. At either point OpenFileOrBackup has to find the old bytes, under the main name
  // or the backup name.
  for (platform::ReplaceStep step : {platform::ReplaceStep::kTempWritten, platform::ReplaceStep::kOldBackedUp}) {
    TempGameFolder game;
    game.WriteText("sys.dat", "old");
    g_stop_at = step;
    EXPECT_FALSE(platform::ReplaceFile(game.PathOf("sys.dat"), "new", 3, &StopAt));
    platform::FileHandle f = platform::OpenFileOrBackup(game.PathOf("sys.dat"));
    ASSERT_NE(f, platform::kNoFile);
    char buf[8] = {};
    uint32_t got = 0;
    EXPECT_TRUE(platform::ReadFile(f, buf, 8, &got));
    EXPECT_EQ(std::string(buf, got), "old");
    platform::CloseFile(f);
    // The next replace completes over the leftovers.
    EXPECT_TRUE(platform::ReplaceFile(game.PathOf("sys.dat"), "next", 4));
    EXPECT_EQ(ReadAll(game.PathOf("sys.dat")), "next");
  }
}

TEST(PlatformFiles, ReplaceOfReadOnlyFileSucceeds) {
  TempGameFolder game;
  game.WriteText("ro.dat", "old");
  // Opening this file for writing would be denied to an ordinary user. Putting another file in its
  // place needs write permission on the folder, not on the file.
  chmod(game.PathOf("ro.dat").c_str(), 0444);
  EXPECT_TRUE(platform::ReplaceFile(game.PathOf("ro.dat"), "new", 3));
  EXPECT_EQ(ReadAll(game.PathOf("ro.dat")), "new");
}

// Two names that differ only in case: the first in byte order is found, from
// a fresh listing and from a remembered one alike.
TEST(PlatformFiles, AmongNamesDifferingInCaseTheFirstInByteOrderWins) {
  TempGameFolder game;
  game.WriteText("graph/bg.epa", "lower");
  game.WriteText("graph/BG.EPA", "upper");
  game.WriteText("graph/Bg.epa", "mixed");
  const std::string base = game.Path() + "/graph/";
  // Upper-case letters have the lower byte values ("B" is 0x42, "b" is 0x62), so the order is
  // BG.EPA, Bg.epa, bg.epa. The request matches none of them exactly.
  EXPECT_EQ(platform::ResolvePath(base + "bG.Epa"), base + "BG.EPA");
  struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, game.PathOf("graph").c_str(), long_ago, 0), 0);
  // With the old folder time the first pass may remember the listing and the second may use it;
  // both must pick the same file.
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(ReadAll(base + "bG.Epa"), "upper") << pass;
  EXPECT_EQ(ReadAll(base + "bg.epa"), "lower");  // a name there as written is taken as it is
}

TEST(PlatformFiles, FolderFilesAreListedByUpperCaseNameWithoutFoldersOrLinks) {
  TempGameFolder game;
  for (const char* name : {"save/b.sav", "save/B.sav", "save/a.sav", "save/_.sav", "save/sub/deep.sav", "other.sav"}) {
    game.WriteText(name, "x");
  }
  ASSERT_EQ(symlink(game.PathOf("other.sav").c_str(), game.PathOf("save/link.sav").c_str()), 0);
  // The old entry shows that the list is replaced and not added to; further down it is also
  // emptied when the folder is missing.
  std::vector<std::string> names = {"left over"};
  ASSERT_TRUE(platform::ListFolderFiles(game.PathOf("SAVE"), &names));
  // "B.sav" and "b.sav" are equal in upper case, so byte order decides between them. The link to a
  // file is left out here, unlike in the folder walk.
  EXPECT_EQ(names, (std::vector<std::string>{"a.sav", "B.sav", "b.sav", "_.sav"}));
  ASSERT_TRUE(platform::ListFolderFiles(game.PathOf("save/"), &names));
  EXPECT_EQ(names.size(), 4u);
  names = {"left over"};
  EXPECT_FALSE(platform::ListFolderFiles(game.PathOf("missing"), &names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(platform::ListFolderFiles(game.PathOf("save"), nullptr));
}

TEST(PlatformFiles, ModifiedTimesKeepTheirNanoseconds) {
  TempGameFolder game;
  game.WriteText("save/s.sav", "x");
  // Nanoseconds since 1970, which fit in 64 bits. The last nine digits are the part below a
  // second, and a time kept in seconds or microseconds would lose some of them.
  const int64_t when = 1234567890LL * 1000000000 + 987654321;
  ASSERT_TRUE(platform::SetFileModifiedTime(game.PathOf("SAVE\\S.SAV"), when));
  int64_t got = 0;
  ASSERT_TRUE(platform::GetFileModifiedTime(game.PathOf("Save/s.sav"), &got));
  EXPECT_EQ(got, when);
  struct stat st;
  ASSERT_EQ(stat(game.PathOf("save/s.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
  // The value 7 must survive the failing calls: the output is written only on success.
  got = 7;
  EXPECT_FALSE(platform::GetFileModifiedTime(game.PathOf("save"), &got));  // a folder
  EXPECT_FALSE(platform::GetFileModifiedTime(game.PathOf("save/none.sav"), &got));
  EXPECT_EQ(got, 7);
  EXPECT_FALSE(platform::GetFileModifiedTime(game.PathOf("save/s.sav"), nullptr));
  EXPECT_FALSE(platform::SetFileModifiedTime(game.PathOf("save/none.sav"), when));
}

TEST(PlatformFiles, CallsOnNoFileFailAndEmptyTransfersSucceed) {
  TempGameFolder game;
  // A failed read sets the count to 0, so a caller who ignores the result sees no bytes.
  // GetFileSize differs and leaves its output alone on failure, hence the 5 below.
  uint32_t got = 9;
  char buf[4] = {};
  EXPECT_FALSE(platform::ReadFile(platform::kNoFile, buf, 4, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(platform::WriteFile(platform::kNoFile, "x", 1));
  EXPECT_EQ(platform::SeekFile(platform::kNoFile, 0), -1);
  uint32_t size = 5;
  EXPECT_FALSE(platform::GetFileSize(platform::kNoFile, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(platform::SyncFile(platform::kNoFile));

  platform::FileHandle w = platform::CreateFileForWrite(game.PathOf("f.bin"));
  ASSERT_NE(w, platform::kNoFile);
  // A null buffer is accepted as long as no bytes are asked for; with a length of 1 it fails. The
  // same holds for the reads below.
  EXPECT_TRUE(platform::WriteFile(w, nullptr, 0));
  EXPECT_FALSE(platform::WriteFile(w, nullptr, 1));
  EXPECT_TRUE(platform::WriteFile(w, "abc", 3));
  EXPECT_TRUE(platform::SyncFile(w));
  platform::CloseFile(w);
  platform::FileHandle r = platform::OpenFileForRead(game.PathOf("f.bin"));
  ASSERT_NE(r, platform::kNoFile);
  EXPECT_TRUE(platform::GetFileSize(r, nullptr));
  EXPECT_TRUE(platform::GetFileSize(r, &size));
  EXPECT_EQ(size, 3u);
  got = 9;
  EXPECT_TRUE(platform::ReadFile(r, nullptr, 0, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(platform::ReadFile(r, nullptr, 1, &got));
  EXPECT_EQ(platform::SeekFile(r, 1), 1);
  EXPECT_TRUE(platform::ReadFile(r, buf, 4, &got));
  EXPECT_EQ(std::string(buf, got), "bc");
  // The end of the file is not an error: the call succeeds with a count of 0, and a read loop has
  // to stop on the count.
  EXPECT_TRUE(platform::ReadFile(r, buf, 4, &got));
  EXPECT_EQ(got, 0u);  // at the end
  platform::CloseFile(r);
  // Opening for writing or appending creates the file but not a missing folder above it.
  EXPECT_EQ(platform::CreateFileForWrite(game.PathOf("none/f.bin")), platform::kNoFile);
  EXPECT_EQ(platform::OpenFileForAppend(game.PathOf("none/f.bin")), platform::kNoFile);
  EXPECT_EQ(platform::OpenFileForRead(""), platform::kNoFile);
}

// A failed replace says why; one the caller stopped says so.
TEST(PlatformFiles, FailedReplaceNamesItsCause) {
  TempGameFolder game;
  EXPECT_FALSE(platform::ReplaceFile(game.PathOf("none/sys.dat"), "new", 3));
  EXPECT_EQ(platform::LastReplaceError(), std::strerror(ENOENT));
  EXPECT_FALSE(game.Exists("none"));
  // The trailing slash makes the target a folder name, and the cause is EISDIR even though no
  // "save" exists here.
  EXPECT_FALSE(platform::ReplaceFile(game.PathOf("save/"), "new", 3));
  EXPECT_EQ(platform::LastReplaceError(), std::strerror(EISDIR));
  game.WriteText("sys.dat", "old");
  g_stop_at = platform::ReplaceStep::kTempWritten;
  // Stopped by the callback and not by the system, so the reason is a fixed text instead of an
  // errno message.
  EXPECT_FALSE(platform::ReplaceFile(game.PathOf("sys.dat"), "new", 3, &StopAt));
  EXPECT_EQ(platform::LastReplaceError(), "the write was stopped");
  EXPECT_EQ(ReadAll(game.PathOf("sys.dat")), "old");
}

TEST(PlatformFiles, BackupIsReadOnlyWhenTheFileIsMissing) {
  TempGameFolder game;
  EXPECT_EQ(platform::OpenFileOrBackup(game.PathOf("sys.dat")), platform::kNoFile);
  game.WriteText("sys.dat.BAK", "backup");
  // The request is in upper case while the disk has sys.dat.BAK, so the backup is also found
  // without regard to case.
  platform::FileHandle f = platform::OpenFileOrBackup(game.PathOf("SYS.DAT"));
  ASSERT_NE(f, platform::kNoFile);
  char buf[8] = {};
  uint32_t got = 0;
  EXPECT_TRUE(platform::ReadFile(f, buf, 8, &got));
  EXPECT_EQ(std::string(buf, got), "backup");
  platform::CloseFile(f);
  // Both files exist from here on, and the main one is preferred.
  game.WriteText("sys.dat", "main");
  f = platform::OpenFileOrBackup(game.PathOf("sys.dat"));
  ASSERT_NE(f, platform::kNoFile);
  EXPECT_TRUE(platform::ReadFile(f, buf, 8, &got));
  EXPECT_EQ(std::string(buf, got), "main");
  platform::CloseFile(f);
}

}  // namespace
