/*
 * Checks how a requested file name is resolved to an archive or to a loose file on disk. The tests
 * write small archives, folders and an archive.ini into the fixture's game folder, build the
 * indexes from them, then look names up or read contents back. Both indexes are keyed by the bare
 * name with ASCII letters in upper case, and the first registration of a key stays. The archive
 * manager and the loose-file index are global state, so each must be filled before a lookup can
 * succeed. Damaged archives, unusable list lines and double-byte names get tests of their own.
 */
#include "base/archives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/archive_format.h"
#include "base/data_warnings.h"
#include "base/game_files.h"
#include "core/byte_io.h"
#include "support/game_data_fixture.h"

using testing_support::BuildArchive;
using testing_support::DataFileEntry;
using testing_support::GameDataTest;
using testing_support::TextEntry;
using testing_support::WriteArchive;
using testing_support::WriteLooseFolder;

namespace {

using ArchivesTest = GameDataTest;

// Folds a failed lookup into a text no path equals, so one string comparison covers both the
// result and the path.
std::string HolderOf(const char* request) {
  std::string path;
  return FindArchiveForFile(request, &path) ? path : "<none>";
}

TEST_F(ArchivesTest, FirstListedArchiveWinsWhateverTheRequestsCaseOrFolder) {
  WriteArchive(game_, "a.dat", {TextEntry("BG01.EPA", "from a")});
  WriteArchive(game_, "b.dat", {TextEntry("bg01.epa", "from b"), TextEntry("only_b.epa", "b2")});
  // The list order decides the winner: both archives hold bg01.epa in some case, and a.dat comes
  // first, so b.dat supplies only the name that a.dat lacks.
  game_.WriteText("archive.ini", "file = a.dat\r\nfile = b.dat\r\n");
  ASSERT_EQ(InitArchives(), 1);
  EXPECT_EQ(HolderOf("bg01.epa"), Base("a.dat"));
  EXPECT_EQ(HolderOf(Base("graph\\Bg01.Epa").c_str()), Base("a.dat"));
  EXPECT_EQ(HolderOf("ONLY_B.EPA"), Base("b.dat"));
  EXPECT_EQ(HolderOf("missing.epa"), "<none>");
  EXPECT_EQ(ReadGame("graph\\bg01.epa"), "from a");
  EXPECT_EQ(ReadGame("graph/only_b.epa"), "b2");
}

// The folders of the request need not exist: a\b\c.ogg finds an entry stored without folders, and
// x\y\d.OGG finds a loose file that really lies in bgm/deep. The returned path keeps the spelling
// on disk.
TEST_F(ArchivesTest, RequestWithFoldersLooksUpItsBareNameInBothIndexes) {
  WriteArchive(game_, "a.dat", {TextEntry("C.OGG", "archived")});
  WriteLooseFolder(game_, "bgm", {TextEntry("deep\\D.ogg", "loose")});
  game_.WriteText("archive.ini", "file = a.dat\n");
  ASSERT_EQ(InitArchives(), 1);
  RegisterDataFolder("bgm");
  EXPECT_EQ(HolderOf("a\\b\\c.ogg"), Base("a.dat"));
  EXPECT_EQ(HolderOf("a/b/c.ogg"), Base("a.dat"));
  std::string path;
  ASSERT_EQ(LookupLooseFile("x\\y\\d.OGG", &path), 1);
  EXPECT_EQ(path, game_.PathOf("bgm/deep/D.ogg"));
}

TEST_F(ArchivesTest, BothNameWidthsReadWithTheirOwnDataBase) {
  for (uint8_t version : {testing_support::kWideNames, testing_support::kNarrowNames, uint8_t{0}, uint8_t{'3'}}) {
    std::vector<DataFileEntry> entries = {TextEntry("one.txt", "first"), TextEntry("two.txt", "second")};
    std::vector<uint8_t> bytes = BuildArchive(entries, version);
    // Only version '2' has 32-byte names; other version values, even 0, fall back to 16.
    uint32_t width = version == '2' ? 32 : 16;
    // 16 bytes of header, two entries of name plus 8 bytes, and 5 + 6 bytes of contents: 107 bytes
    // with wide names, 75 with narrow ones.
    EXPECT_EQ(bytes.size(), 16 + 2 * (width + 8) + 11u);
    game_.WriteFile("pack.dat", bytes);
    // The second entry is the telling one: with the wrong name width its table row and its
    // contents would be sought at the wrong place.
    EXPECT_EQ(ReadGame("two.txt", "pack.dat"), "second") << int(version);
    EXPECT_EQ(ReadGame("graph\\ONE.TXT", "pack.dat"), "first") << int(version);
  }
}

TEST_F(ArchivesTest, LooseIndexPrefersEarlierFolderAndSortedWalk) {
  WriteLooseFolder(
      game_, "graph",
      {TextEntry("sub\\x.png", "graph"), TextEntry("b\\y.png", "graph/b"), TextEntry("A\\y.png", "graph/A")});
  WriteLooseFolder(game_, "se", {TextEntry("x.png", "se"), TextEntry("z.wav", "se z")});
  // GRAPH repeats graph in another case and is not counted again, while voice and bgm count
  // although this test puts no files there.
  for (const char* folder : {"graph", "se", "voice", "bgm", "GRAPH"}) RegisterDataFolder(folder);
  EXPECT_EQ(g_DataFolderSet->size(), 4u);
  std::string path;
  ASSERT_EQ(LookupLooseFile("X.PNG", &path), 1);
  // Both folders hold an x.png; graph was registered before se, so its copy wins even from a
  // subfolder.
  EXPECT_EQ(path, game_.PathOf("graph/sub/x.png"));
  ASSERT_EQ(LookupLooseFile("y.png", &path), 1);
  // Within one folder the sorted walk decides: A comes before b, although b\y.png was written
  // first.
  EXPECT_EQ(path, game_.PathOf("graph/A/y.png"));
  ASSERT_EQ(LookupLooseFile("z.wav", &path), 1);
  EXPECT_EQ(path, game_.PathOf("se/z.wav"));
  EXPECT_EQ(LookupLooseFile("none.wav", &path), 0);
  DestroyFileIndex();
  EXPECT_EQ(LookupLooseFile("z.wav", &path), 0);
}

// A file line without a value stops the parse with 0, but the names read before it stay in the
// output. Blank lines, indentation, quotes and a missing final newline are accepted; other keys
// are passed over, and so is FILE, since the key must be in lower case.
TEST_F(ArchivesTest, ArchiveListLines) {
  struct Case {
    const char* text;
    int result;
    std::vector<std::string> names;
  } cases[] = {
      {"file = a.dat\nfile\nfile = b.dat\n", 0, {"a.dat"}},
      {"file = a.dat\nfile =   \nfile = b.dat\n", 0, {"a.dat"}},
      {"file = a.dat\n\n  file=\"b c.dat\"\r\nname = x\nFILE = no.dat\n", 1, {"a.dat", "b c.dat"}},
      {"", 1, {}},
      {"title = x\nfile = last.dat", 1, {"last.dat"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    EXPECT_EQ(ParseArchiveList(c.text, &names), c.result) << c.text;
    EXPECT_EQ(names, c.names) << c.text;
  }
}

TEST_F(ArchivesTest, BadListLineDisablesEveryArchive) {
  WriteArchive(game_, "a.dat", {TextEntry("A.EPA", "a")});
  WriteArchive(game_, "b.dat", {TextEntry("B.EPA", "b")});
  game_.WriteText("archive.ini", "file = a.dat\nfile\nfile = b.dat\n");
  // Initialisation still reports 1, yet even a.dat, listed before the bad line, is dropped: the
  // names left by the failed parse are not used.
  ASSERT_EQ(InitArchives(), 1);
  EXPECT_TRUE(g_ArchiveManager->archivePaths.empty());
  EXPECT_EQ(HolderOf("a.epa"), "<none>");
}

TEST_F(ArchivesTest, ListInsideArchiveChsAndMissingList) {
  // With no list at all the manager exists but is empty, so lookups simply find nothing.
  ASSERT_EQ(InitArchives(), 1);
  ASSERT_NE(g_ArchiveManager, nullptr);
  EXPECT_TRUE(g_ArchiveManager->entryMap.empty());

  // Here the list is itself an entry of archive.chs rather than a loose archive.ini.
  WriteArchive(game_, "archive.chs", {TextEntry("archive.ini", "file = data.dat\nfile = ../up.dat\n")});
  WriteArchive(game_, "data.dat", {TextEntry("S.OGG", "s")});
  ASSERT_EQ(InitArchives(), 1);
  EXPECT_EQ(HolderOf("s.ogg"), Base("data.dat"));
  // A listed name that leaves the game folder is never opened.
  EXPECT_EQ(g_ArchiveManager->archivePaths.size(), 1u);
  ShutdownArchives();
  EXPECT_EQ(g_ArchiveManager, nullptr);
  // A lookup after shutdown returns 0 instead of using the null manager.
  EXPECT_EQ(FindArchiveForFile("s.ogg", nullptr), 0);
}

TEST_F(ArchivesTest, ManagerOperations) {
  CArchiveManager m;
  // Adding a path only lists it and returns its zero-based index; the file need not exist.
  // RegisterEntry takes that index, so with two paths 0 and 1 are valid and 2 is refused.
  EXPECT_EQ(m.AddArchivePath("/x/a.dat"), 0);
  EXPECT_EQ(m.AddArchivePath("/x/b.dat"), 1);
  EXPECT_TRUE(m.RegisterEntry(1, "bg.epa"));
  EXPECT_TRUE(m.RegisterEntry(0, "BG.EPA"));  // known already: stays with archive 1
  EXPECT_FALSE(m.RegisterEntry(2, "c.epa"));
  EXPECT_FALSE(m.RegisterEntry(-1, "c.epa"));
  std::string out;
  EXPECT_EQ(m.FindArchive("graph\\Bg.Epa", &out), 1);
  EXPECT_EQ(out, "/x/b.dat");
  EXPECT_EQ(m.AddArchive(Base("missing.dat")), 0);
  EXPECT_EQ(m.archivePaths.size(), 3u);  // the path stays listed
  m.Clear();
  EXPECT_TRUE(m.archivePaths.empty());
  EXPECT_EQ(m.FindArchive("bg.epa", &out), 0);
  // The literals are split because a hex escape swallows every hex digit after it, and "b" is one.
  // Upper-casing that trail byte would turn the character into another one.
  EXPECT_EQ(MakeUpperKey("a\xB1"
                         "b.epa"),
            "A\xB1"
            "b.EPA");  // "b" is a trail byte
  EXPECT_EQ(MakeUpperKey(""), "");
}

// Builds just the 16-byte header: 11 zero bytes, the version at offset 11 and the entry count at
// offset 12.
std::vector<uint8_t> Header(uint8_t version, uint32_t count) {
  ByteWriter w;
  w.Zeros(11);
  w.U8(version);
  w.U32(count);
  return w.Take();
}

TEST_F(ArchivesTest, HostileArchivesAreRefusedWithoutReadingOutside) {
  std::vector<uint8_t> huge_count = Header('2', 0x0FFFFFFF);
  huge_count.resize(100, 0);
  // 107374183 entries of 40 bytes make 4294967320, which is 24 when cut to 32 bits. Such a table
  // would seem to fit these 100 bytes, so the check must not rely on a wrapped product.
  std::vector<uint8_t> wrapping = Header('2', 0x06666667);  // count x 40 wraps 32 bits to a small number
  wrapping.resize(100, 0);
  std::vector<uint8_t> past_end = BuildArchive({TextEntry("A.EPA", "abc")});
  // The entry follows the 16-byte header: a 32-byte name, the offset at 48, then the size at 52.
  StoreU32LE(&past_end[16 + 32 + 4], 4);  // size 4 where 3 bytes remain
  std::vector<uint8_t> far_offset = BuildArchive({TextEntry("A.EPA", "abc")});
  // This offset is 16 below 2^32, so adding 16 or more in 32-bit arithmetic would wrap to a small
  // position.
  StoreU32LE(&far_offset[16 + 32], 0xFFFFFFF0u);
  std::vector<uint8_t> short_header = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '2', 1};
  std::vector<uint8_t> short_tables = Header('2', 2);
  // Two entries need 80 bytes of tables; only 50 follow the header, one whole entry and 10 bytes
  // of the next.
  short_tables.resize(16 + 40 + 10, 0);
  for (const std::vector<uint8_t>* bytes :
       {&huge_count, &wrapping, &past_end, &far_offset, &short_header, &short_tables}) {
    game_.WriteFile("bad.dat", *bytes);
    CArchiveManager m;
    EXPECT_EQ(m.AddArchive(Base("bad.dat")), 0);
    EXPECT_TRUE(m.entryMap.empty());
    // Opening a file directly from the archive must refuse it too, not just the index.
    EXPECT_EQ(OpenGameFileAt(Base("A.EPA").c_str(), Base("bad.dat").c_str()), nullptr);
    ByteReader in(*bytes);
    ArchiveHeader h;
    std::vector<ArchiveEntry> entries;
    // The header parser may already refuse the input; whatever it accepts must then fail in the
    // table parser.
    if (ParseArchiveHeader(in, bytes->size(), &h)) {
      EXPECT_FALSE(ParseArchiveTables(in, h, bytes->size(), &entries));
    }
  }
}

// An archive of the list that is damaged (cut short, an entry running past
// its end or placed far outside it), not there or outside the game folder
// loses all its files: the start says which one and why, once each.
TEST_F(ArchivesTest, AListedArchiveThatCannotBeUsedIsNamedOnStderr) {
  // Warnings are given once each, so what earlier tests reported is forgotten first; otherwise an
  // expected line could be held back.
  ResetDataWarnings();
  std::vector<uint8_t> cut = BuildArchive({TextEntry("bg01.epa", "picture")});
  cut.resize(20);  // the header promises tables that are not there
  game_.WriteFile("cut.dat", cut);
  std::vector<uint8_t> past = BuildArchive({TextEntry("bg03.epa", "abc")});
  StoreU32LE(&past[16 + 32 + 4], 4);  // size 4 where 3 bytes remain
  game_.WriteFile("past.dat", past);
  std::vector<uint8_t> far = BuildArchive({TextEntry("bg04.epa", "abc")});
  StoreU32LE(&far[16 + 32], 0xFFFFFFF0u);
  game_.WriteFile("far.dat", far);
  WriteArchive(game_, "good.dat", {TextEntry("bg02.epa", "picture")});
  // cut.dat stands first and last to show that a second listing adds no second message. good.dat
  // comes after damaged and missing archives to show that they do not stop the rest from loading.
  game_.WriteText("archive.ini",
                  "file = cut.dat\r\nfile = gone.dat\r\nfile = past.dat\r\nfile = ../up.dat\r\n"
                  "file = far.dat\r\nfile = good.dat\r\nfile = cut.dat\r\n");
  testing::internal::CaptureStderr();
  ASSERT_EQ(InitArchives(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  for (const char* line :
       {"kesto: archive \"cut.dat\" is damaged", "kesto: archive \"past.dat\" is damaged",
        "kesto: archive \"far.dat\" is damaged", "kesto: archive \"gone.dat\" listed in archive.ini is missing",
        "kesto: archive \"../up.dat\" listed in archive.ini is not a file of the game folder"}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  }
  EXPECT_EQ(err.find("good.dat"), std::string::npos) << err;
  // Seven list lines give five messages: good.dat is silent and cut.dat is reported once.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 5) << err;
  // Whole lines, in the list's order.
  const std::string damaged = " is damaged (its header or tables do not fit the file): none of its files are used\n";
  EXPECT_EQ(err, "kesto: archive \"cut.dat\"" + damaged +
                     "kesto: archive \"gone.dat\" listed in archive.ini is missing from the game folder\n"
                     "kesto: archive \"past.dat\"" +
                     damaged +
                     "kesto: archive \"../up.dat\" listed in archive.ini is not a file of the game folder\n"
                     "kesto: archive \"far.dat\"" +
                     damaged);
  EXPECT_EQ(HolderOf("bg02.epa"), Base("good.dat"));
  for (const char* lost : {"bg01.epa", "bg03.epa", "bg04.epa"}) EXPECT_EQ(HolderOf(lost), "<none>") << lost;
  ResetDataWarnings();
}

// A name that fills its 16 bytes has no terminating zero, so reading must stop at the field's end;
// otherwise the key would run on into the offset that follows.
TEST_F(ArchivesTest, NamesFillingTheirFieldAreBoundedByIt) {
  std::string long16 = "ABCDEFGHIJKLMNOPQRST";  // 20 bytes: cut to the 16 of the field, no zero
  WriteArchive(game_, "n.dat", {TextEntry(long16, "x"), TextEntry("next", "y"), TextEntry("Z", "one letter")},
               testing_support::kNarrowNames);
  CArchiveManager m;
  ASSERT_EQ(m.AddArchive(Base("n.dat")), 1);
  EXPECT_EQ(m.entryMap.count("ABCDEFGHIJKLMNOP"), 1u);
  EXPECT_EQ(m.entryMap.count("NEXT"), 1u);
  EXPECT_EQ(ReadGame("abcdefghijklmnop", "n.dat"), "x");
  EXPECT_EQ(ReadGame("graph/z", "n.dat"), "one letter");
}

// The index of a whole archive equals registering its names one by one in
// table order: unsorted names, repeats of one name in other cases (first
// wins), double-byte names whose trail bytes are letters, a lead byte ending a
// name, and a second archive sharing names with the first.
TEST_F(ArchivesTest, ArchiveIndexEqualsRegisteringEachNameInTableOrder) {
  // The first archive holds both plain repeats and near misses: 0xB0 followed by "a" and by "A"
  // are two different names, because a trail byte keeps its case, so the second archive's variant
  // gets a key of its own.
  const std::vector<std::vector<std::string>> archives = {
      {"zeta.epa", "Alpha.epa",
       "\xB0"
       "a.txt",
       "mid.ogg", "ALPHA.EPA", "ab\xB0",
       "\x82\xFF"
       "b",
       "", "alpha.epa"},
      {"alpha.EPA", "new.ogg",
       "\xB0"
       "A.txt",
       "zeta.EPA", "aaa", "new.OGG"},
      // One name many times over (a packer that added a file at each build).
      std::vector<std::string>(40, "repeated_voice.ogg"),
  };
  CArchiveManager built;
  CArchiveManager reference;
  for (size_t a = 0; a < archives.size(); ++a) {
    std::vector<DataFileEntry> entries;
    for (const std::string& n : archives[a]) entries.push_back(TextEntry(n, n));
    std::string name = "a" + std::to_string(a) + ".dat";
    WriteArchive(game_, name, entries);
    ASSERT_EQ(built.AddArchive(Base(name)), 1);
    // Only lists the path, without opening the file, so every key in the reference comes from the
    // RegisterEntry calls below.
    int index = reference.AddArchivePath(Base(name));
    for (const std::string& n : archives[a]) {
      // Empty names are skipped here, so the maps are equal only if AddArchive leaves them out as
      // well.
      if (!n.empty()) reference.RegisterEntry(index, n);
    }
  }
  EXPECT_EQ(built.entryMap, reference.entryMap);
  EXPECT_EQ(built.entryMap.count("\xB0"
                                 "a.TXT"),
            1u);
  EXPECT_EQ(built.entryMap.count("AB\xB0"), 1u);
  EXPECT_EQ(built.entryMap.at("NEW.OGG"), 1);
  EXPECT_EQ(built.entryMap.at("ZETA.EPA"), 0);
  // Forty repeats collapse into one key, held by the third archive, whose index is 2.
  EXPECT_EQ(built.entryMap.at("REPEATED_VOICE.OGG"), 2);
}

// The tables of an archive in memory register as the file would; damaged
// tables or an unlisted index register nothing.
TEST_F(ArchivesTest, TablesFromBytesRegisterLikeTheFile) {
  std::vector<uint8_t> bytes = BuildArchive({TextEntry("b.ogg", "12"), TextEntry("A.EPA", "3")});
  ByteReader in(bytes);
  ArchiveHeader h;
  ASSERT_TRUE(ParseArchiveHeader(in, bytes.size(), &h));
  CArchiveManager m;
  EXPECT_EQ(m.AddArchiveTables(0, h, bytes.data() + kArchiveHeaderSize, bytes.size()), 0);  // nothing listed
  m.AddArchivePath("/x/a.dat");
  // The file is 16 + 80 + 3 = 99 bytes. At 98 the tables still fit, but the last byte of contents
  // does not, and then neither entry is registered.
  EXPECT_EQ(m.AddArchiveTables(0, h, bytes.data() + kArchiveHeaderSize, bytes.size() - 1), 0);  // past the end
  EXPECT_TRUE(m.entryMap.empty());
  ASSERT_EQ(m.AddArchiveTables(0, h, bytes.data() + kArchiveHeaderSize, bytes.size()), 1);
  game_.WriteFile("a.dat", bytes);
  CArchiveManager fromFile;
  ASSERT_EQ(fromFile.AddArchive(Base("a.dat")), 1);
  EXPECT_EQ(m.entryMap, fromFile.entryMap);
  // The output path may be null when only the answer matters.
  EXPECT_EQ(m.FindArchive("graph\\a.epa", nullptr), 1);
}

TEST_F(ArchivesTest, LooseFilesAreKeyedByTheirGameNameAndTheFirstStays) {
  // The key comes from the name converted to the game's encoding, so the GB2312 request below
  // matches, while the path handed back stays in UTF-8 as on disk.
  AddLooseFile("/g/se/\xE6\xB8\xB8.ogg", "\xE6\xB8\xB8.ogg");  // UTF-8 on disk
  AddLooseFile("/g/bg/a.epa", "a.epa");
  AddLooseFile("/g/other/A.EPA", "A.EPA");
  std::string path;
  ASSERT_EQ(LookupLooseFile("se\\\xD3\xCE.OGG", &path), 1);  // its GB2312 form
  EXPECT_EQ(path, "/g/se/\xE6\xB8\xB8.ogg");
  ASSERT_EQ(LookupLooseFile("A.epa", &path), 1);
  EXPECT_EQ(path, "/g/bg/a.epa");
}

// The bare name starts after the last separator. A backslash byte (0x5C) that is the trail of a
// double-byte character does not count as one, so 0xB1 0x5C stays in the name. A forward slash
// always separates, even after 0xB8, which could otherwise pass for a lead byte.
TEST(ArchiveFormat, BareFileName) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a\\b\\c.ogg", "c.ogg"},
               {"/g/a/b.epa", "b.epa"},
               {"plain", "plain"},
               {"dir\\", ""},
               {"x\\\xB1\x5C"
                "a",
                "\xB1\x5C"
                "a"},
               {"", ""},
               // a game folder whose name ends in a UTF-8 character: a slash is never a trail byte
               {"/home/\xE6\xB8\xB8/archive.ini", "archive.ini"}};
  for (const Case& c : cases) EXPECT_EQ(BareFileName(c.in), c.out) << c.in;
  // A null request gives an empty name rather than a crash.
  EXPECT_EQ(BareFileName(nullptr), "");
}

}  // namespace
