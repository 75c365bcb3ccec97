// Source folders to game folders: texts stored as GB2312 and checked with
// the engine's readers, archives of both name widths, errors with their file
// and line, and a bad source that writes nothing.
#include "gamedata/game_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/archive_format.h"
#include "core/byte_io.h"
#include "gamedata/scenario_disassembler.h"
#include "gamedata/scenario_source.h"
#include "support/image_writers.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"

namespace {

using gamedata::BuildGameFiles;
using gamedata::GameFiles;
using gamedata::SourceErrors;
using testing_support::TempGameFolder;

std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Picture files of the kinds an author's program may write, each made from
// a good one with a header field changed.
std::vector<uint8_t> Bmp24() { return testing_support::BuildBmp(std::vector<uint32_t>(8 * 4, 0xFF204080u), 8, 4, 24); }
// Takes its bytes by value, so the caller's picture stays whole, and overwrites as many bytes as
// the patch has, starting at the given offset. The buffer never grows: the caller must keep the
// patch inside it.
std::string Patched(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> with) {
  std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return Str(b);
}
// The bit count is the 16-bit little-endian field at offset 28. The pixels stay 24-bit; only the
// header claims 16.
std::string Bmp16() { return Patched(Bmp24(), 28, {16, 0}); }
// Offset 30 is the four-byte compression field, where 1 means RLE8. The pixels are left unpacked,
// so the expected message can rest only on the header.
std::string RleBmp8() {
  return Patched(testing_support::BuildBmp8(std::vector<uint8_t>(8 * 4, 1), 8, 4), 30, {1, 0, 0, 0});
}
// Eight pixels of three bytes make rows of 24 bytes that need no padding, so four rows take 96
// bytes after the 54-byte header. Of these 150 bytes 20 are cut, which gives the 130 in the
// expected message.
std::string CutBmp() {
  std::vector<uint8_t> b = Bmp24();
  b.resize(b.size() - 20);
  return Str(b);
}
// Image type 10 is true-colour runs; 9 is the colour-mapped kind.
std::string RleTga(uint8_t type = 10) {
  // Byte 2 of a TGA header holds the image type. Nothing else changes: type 9 gets no colour map
  // here, yet it is expected to be named as compressed with runs, just like type 10.
  return Patched(testing_support::BuildTga(std::vector<uint32_t>(8 * 4, 0xFF204080u), 8, 4, 24), 2, {type});
}
// The fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte of
// the state is used because the low bits of such a generator repeat after short cycles.
std::string RandomBytes(size_t n) {
  std::string b;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b.push_back(static_cast<char>(x >> 24));
  }
  return b;
}
// A differential picture whose base, gone.epa, no test writes to a source folder, so the search
// for the base must fail. The planes hold 4 * 2 * 3 = 24 bytes, three for each pixel.
std::string OrphanDifferentialEpa() {
  testing_support::EpaImageDesc d;
  d.kind = 2;
  d.colourType = 1;
  d.width = 4;
  d.height = 2;
  d.baseName = "gone.epa";
  d.planes.assign(4 * 2 * 3, 0x40);
  return Str(testing_support::BuildEpa(d));
}

// Holds one source folder per test, made anew with the fixture. Tests that run a table leave src_
// alone and make a folder for each case, so that a file written for one case is not there in the
// next.
class GameBuilder : public ::testing::Test {
 protected:
  // A small valid source: a scenario, configuration and one archive.
  void WriteGoodSource() { WriteGoodSource(src_); }
  // Static, so that it serves those per-case folders too; the parameter hides the member of the
  // same name. Archive folders and the lines of archive.ini must agree: a folder without a line is
  // refused, and so is a line without a folder, so a test that changes one side has to change the
  // other.
  static void WriteGoodSource(const TempGameFolder& src_) {
    src_.WriteText("scenario.txt", "CreateLayer 1 <sky> 3\nClickWait 0\nEnd\n");
    src_.WriteText("GAME.ini", "title = 小游戏\n");
    src_.WriteText("archive.ini", "file = wide.arc\nfile = narrow.arc\n");
    src_.WriteText("BGM.ini", "[theme]\nsrc = theme.wav\nloop = 100\n");
    src_.WriteText("graph/sky.def", "src = sky.tga\ntype = background\n");
    src_.WriteFile("graph/sky.tga", Sky());
    src_.WriteFile("bgm/theme.wav", Tone());
    // With its extension the name is 30 bytes: too long for the 16-byte names of archive16/,
    // within the 32 bytes of archive/.
    src_.WriteText("archive/wide.arc/a-name-of-twenty-six-bytes.def", "src = x.tga\n");
    src_.WriteFile("archive/wide.arc/x.tga", Sky());
    src_.WriteFile("archive16/narrow.arc/voice01.wav", Tone());
  }
  // Files the engine's readers take.
  static std::vector<uint8_t> Sky() {
    return testing_support::BuildTga(std::vector<uint32_t>(4 * 2, 0xFF87CEEBu), 4, 2, 24);
  }
  static std::vector<uint8_t> Tone() {
    return testing_support::WavBytes(22050, 1, testing_support::SineSamples(22050, 1, 440, 2205, 8000));
  }
  // Does not clear the lists it is given; a test that builds twice clears its errors in between,
  // so that its checks see the second build alone.
  bool Build(GameFiles* files, SourceErrors* errors, std::vector<std::string> extra = {}) {
    return BuildGameFiles(src_.Path(), extra, files, errors);
  }

  TempGameFolder src_;
};

// The header has to be parsed first, as the tables are read with it and through the same reader.
// The checks are EXPECT because a failed ASSERT returns without a value, which a function with a
// result cannot do; after a failure the entries may be incomplete.
std::vector<ArchiveEntry> ReadArchive(const std::vector<uint8_t>& bytes, uint32_t* nameSize) {
  ByteReader r(bytes);
  ArchiveHeader h;
  std::vector<ArchiveEntry> entries;
  EXPECT_TRUE(ParseArchiveHeader(r, bytes.size(), &h));
  EXPECT_TRUE(ParseArchiveTables(r, h, bytes.size(), &entries));
  *nameSize = h.nameSize;
  return entries;
}

TEST_F(GameBuilder, MakesEveryFileOfTheGameFolder) {
  WriteGoodSource();
  GameFiles files;
  SourceErrors errors;
  // The text after << is made only when the check fails, so errors[0] is not touched on success.
  ASSERT_TRUE(Build(&files, &errors)) << gamedata::FormatSourceError(errors[0]);
  for (const char* name : {"scenario.dat", "filename.dat", "textdata.bin", "GAME.ini", "archive.ini", "BGM.ini",
                           "graph/sky.def", "graph/sky.tga", "wide.arc", "narrow.arc"}) {
    // count looks a name up without adding it, which operator[] would do.
    EXPECT_EQ(files.count(name), 1u) << name;
  }
  EXPECT_EQ(files.count("scenario.txt"), 0u);
  // Three characters become six bytes, two each in GB2312, where the UTF-8 source has nine.
  EXPECT_EQ(Str(files["GAME.ini"]), "title = \xD0\xA1\xD3\xCE\xCF\xB7\n");
  EXPECT_EQ(files["graph/sky.tga"], Sky());

  uint32_t nameSize = 0;
  std::vector<ArchiveEntry> wide = ReadArchive(files["wide.arc"], &nameSize);
  EXPECT_EQ(nameSize, 32u);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].name, "a-name-of-twenty-six-bytes.def");
  EXPECT_EQ(wide[1].name, "x.tga");
  const std::vector<uint8_t>& arc = files["wide.arc"];
  // Entry offsets count from the end of the tables, not from the start of the file. Past the
  // header come two entries, each a 32-byte name and 8 more bytes, which makes 80 bytes of tables.
  const size_t base = kArchiveHeaderSize + 2 * (32 + 8);
  EXPECT_EQ(
      std::vector<uint8_t>(arc.begin() + base + wide[1].offset, arc.begin() + base + wide[1].offset + wide[1].size),
      Sky());
  std::vector<ArchiveEntry> narrow = ReadArchive(files["narrow.arc"], &nameSize);
  EXPECT_EQ(nameSize, 16u);
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_EQ(narrow[0].name, "voice01.wav");
}

// Media made at build time join the sources in the same layout.
TEST_F(GameBuilder, ExtraFoldersAddFiles) {
  WriteGoodSource();
  TempGameFolder media;
  media.WriteFile("bgm/storm.wav", Tone());
  // Goes into an archive that the main source fills as well: its two entries must grow to three,
  // so neither folder replaces the other.
  media.WriteFile("archive/wide.arc/y.tga", Sky());
  GameFiles files;
  SourceErrors errors;
  ASSERT_TRUE(Build(&files, &errors, {media.Path()}));
  EXPECT_EQ(files["bgm/storm.wav"], Tone());
  uint32_t nameSize = 0;
  EXPECT_EQ(ReadArchive(files["wide.arc"], &nameSize).size(), 3u);

  // The same path in both folders is an error; neither copy wins over the other.
  media.WriteText("graph/sky.tga", "again");
  errors.clear();
  EXPECT_FALSE(Build(&files, &errors, {media.Path()}));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].message.find("also given as"), std::string::npos);
}

struct FolderErrorCase {
  const char* file;  // written over the good source
  const char* contents;
  // Not always the file written: leaving narrow.arc out of archive.ini is blamed on the archive's
  // folder, and writing X.TGA on the x.tga that was there already.
  const char* where;  // the file the error names, inside the source folder
  // 0 for an error that concerns a whole file or folder.
  int line;
  const char* message;
};

// Only the first error is compared, so the expected one must come ahead of any other: a broken
// line of BGM.ini, for example, has to be reported before any word about a.wav, which the folder
// lacks.
TEST_F(GameBuilder, EveryErrorNamesItsFileAndLine) {
  // Some inputs sit right past a limit: seventeen-bytes.x has 17 bytes against 16, and \xC3 opens
  // a two-byte UTF-8 character that \x28 cannot continue. X.TGA clashes with x.tga even where the
  // file system holds both, so entry names have to be compared without regard to case.
  const FolderErrorCase cases[] = {
      {"scenario.txt", "Nop\nCreateLayer 1\n", "scenario.txt", 2, "CreateLayer takes 3 operands"},
      {"graph/sky.def", "src = sky.tga\nxpos = far\n", "graph/sky.def", 2, "not a line of a graphic definition"},
      {"BGM.ini", "; music\n[theme]\nsrc = a.wav\nloop = lots\n", "BGM.ini", 4, "not a line of a music definition"},
      {"BGM.ini", "[theme\nsrc = a.wav\n", "BGM.ini", 1, "no closing ']'"},
      {"GAME.ini", "title = ok\ntitle = \xC3\x28\n", "GAME.ini", 2, "not valid UTF-8"},
      {"archive.ini", "file = wide.arc\nfile = narrow.arc\nfile = gone.arc\n", "archive.ini", 3,
       "archive gone.arc has no folder"},
      {"archive.ini", "file = wide.arc\n", "archive16/narrow.arc", 0, "archive.ini does not list narrow.arc"},
      {"archive16/narrow.arc/seventeen-bytes.x", "", "archive16/narrow.arc/seventeen-bytes.x", 0,
       "longer than the archive's 16 bytes"},
      {"archive/wide.arc/X.TGA", "", "archive/wide.arc/x.tga", 0, "a second entry of that name"},
      {"archive/wide.arc/sub/y.tga", "", "archive/wide.arc/sub/y.tga", 0, "files without subfolders"},
      {"scenario.dat", "", "scenario.dat", 0, "the tool writes scenario.dat itself"},
      // A line the reader refuses says why and what the key takes.
      {"GAME.ini", "title =\n", "GAME.ini", 1,
       "not a line of GAME.ini: title = ('title' has no value: it takes a title"},
      {"GAME.ini", "module = nosuch\n", "GAME.ini", 1,
       "'nosuch' does not start with a slot number: module takes a slot number 0-31, \",\" and the module's file name"},
      {"graph/sky.def", "src = sky.tga\ntype = charcter\n", "graph/sky.def", 2,
       "('charcter' is no number nor named value: 'type' takes a number or one of background, bgfilter, bgcolor, "
       "character, charactor, normal"},
      {"graph/sky.def", "src = \"sky.tga\n", "graph/sky.def", 1, "has a '\"' that is not closed: it takes a file name"},
      {"BGM.ini", "[theme]\nsrc = theme.wav\nloop = lots\n", "BGM.ini", 3,
       "('lots' is no number nor named value: 'loop' takes a number)"},
      {"GAME.ini", "title = 漢字\n", "GAME.ini", 1, "character U+6F22 (漢) is not in GB2312"},
  };
  for (const FolderErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.message);
    TempGameFolder src;
    WriteGoodSource(src);
    src.WriteText(c.file, c.contents);
    GameFiles files;
    SourceErrors errors;
    EXPECT_FALSE(BuildGameFiles(src.Path(), {}, &files, &errors));
    // A failed build must hand back no files, or a caller could write half a game.
    EXPECT_TRUE(files.empty());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].file, src.Path() + "/" + c.where);
    EXPECT_EQ(errors[0].line, c.line);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
  }
}

TEST_F(GameBuilder, WithoutAScenarioNothingIsBuilt) {
  src_.WriteText("GAME.ini", "title = x\n");
  GameFiles files;
  SourceErrors errors;
  EXPECT_FALSE(Build(&files, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("no scenario.txt"), std::string::npos);
}

// Without GAME.ini the engine shows its missing-files box at every start.
TEST_F(GameBuilder, WithoutGameIniNothingIsBuilt) {
  WriteGoodSource();
  // The rest of the source stays valid, so the missing file has to be the one error reported.
  std::filesystem::remove(src_.PathOf("GAME.ini"));
  GameFiles files;
  SourceErrors errors;
  EXPECT_FALSE(Build(&files, &errors));
  ASSERT_EQ(errors.size(), 1u);
  // This message starts with the bare file name, not with the source folder's path as the other
  // formatted errors here do.
  EXPECT_EQ(gamedata::FormatSourceError(errors[0]),
            "GAME.ini: the source folder has no GAME.ini, without which the engine shows its missing-files box at "
            "every start: write one with at least title = \"...\"");
  // In the start-up archive it counts.
  src_.WriteText("archive/archive.chs/GAME.ini", "title = x\n");
  // The new archive has to be listed as well, or the build would fail for that instead.
  src_.WriteText("archive.ini", "file = wide.arc\nfile = narrow.arc\nfile = archive.chs\n");
  errors.clear();
  EXPECT_TRUE(Build(&files, &errors)) << gamedata::FormatSourceError(errors[0]);
}

// A key no reader takes is skipped by the engine without a word: each is
// warned of with the known key nearest to it, and the build goes on.
TEST_F(GameBuilder, UnknownKeysAreWarnedOfWithTheNearestKey) {
  WriteGoodSource();
  src_.WriteText("GAME.ini", "; a game\ntittle = x\nmodule = 5, \"GOOD.DLL\"\n");
  src_.WriteText("graph/sky.def", "src = sky.tga\nxpoz = 3\nlabel = sky\n");
  src_.WriteText("BGM.ini", "[theme]\nsrc = theme.wav\nlop = 100\n");
  GameFiles files;
  SourceErrors errors;
  ASSERT_TRUE(Build(&files, &errors));
  std::vector<std::string> got;
  // Cuts off the temporary folder's path and the slash after it, so that the expected texts can be
  // written out in full.
  for (const auto& e : errors) got.push_back(gamedata::FormatSourceError(e).substr(src_.Path().size() + 1));
  // The whole list is compared, so an extra warning fails the test as well. The warnings come in
  // order of file name, not in the order the files were written above.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "BGM.ini:3: warning: unknown key 'lop', which the engine skips: did you mean 'loop'?",
                     "GAME.ini:2: warning: unknown key 'tittle', which the engine skips: did you mean 'title'?",
                     "graph/sky.def:2: warning: unknown key 'xpoz', which the engine skips: did you mean 'xpos'?",
                 }));
}

// The built game's scenario disassembles to a source that builds the same bytes.
TEST_F(GameBuilder, BuiltScenarioReadsBackThroughItsDisassembly) {
  WriteGoodSource();
  // The last instruction is a Jump, which is accepted in place of End: it goes back to the start
  // and never runs on past the code.
  src_.WriteText("scenario.txt",
                 "start:\n  CreateLayer 1 <sky> 3\n  Message <v01> \"葵\" \"早上好。\" $1 0 0\n  Jump @start\n");
  // Has to be a real Ogg Vorbis file, because the build opens the voice that the scenario names.
  src_.WriteFile("voice/v01.ogg", testing_support::TestDataFile("sound/tone_1k_48k_mono.ogg"));
  GameFiles files;
  SourceErrors errors;
  ASSERT_TRUE(Build(&files, &errors)) << gamedata::FormatSourceError(errors[0]);
  gamedata::ScenarioFiles built{files["scenario.dat"], files["filename.dat"], files["textdata.bin"]};
  std::string text, error;
  ASSERT_TRUE(gamedata::DisassembleScenario(built, &text, &error)) << error;
  // The built texts are stored as GB2312; finding them here as this file spells them, in UTF-8,
  // shows that the disassembler converts them back.
  EXPECT_NE(text.find("Message <v01> \"葵\" \"早上好。\""), std::string::npos) << text;
  gamedata::ScenarioFiles again;
  ASSERT_TRUE(gamedata::AssembleScenarioSource("again", text, &again, &errors));
  EXPECT_EQ(again.scenario, built.scenario);
  EXPECT_EQ(again.filenames, built.filenames);
  EXPECT_EQ(again.textdata, built.textdata);
}

// The mistakes a first game makes that build but play black or silent: each
// is named with its file and line, and nothing is built.
TEST_F(GameBuilder, MeaningMistakesAreNamed) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // written over the good source
    std::string file;                                        // the file the error names
    int line;
    const char* says;
  };
  // Contents with NUL bytes inside, such as the TGA of runs, are given with their length, because
  // a literal alone would end at the first NUL; a change to the bytes has to change the length
  // too. The top-down BMP overwrites the height at offset 22 with FC FF FF FF, which is -4 as a
  // little-endian signed number.
  const Case cases[] = {
      {"a text in the voice's place",
       {{"scenario.txt", "Message \"Mia\" \"Hello there.\" 0 0 0 0\nEnd\n"}},
       "scenario.txt",
       1,
       "operand 1 of Message (voice) is a text: write a voice as <name> (or 0 for none)"},
      {"a file in a text's place",
       {{"scenario.txt", "ClickWait 0\nMessage 0 <sky> \"Hi.\" 0 0 0\n"}},
       "scenario.txt",
       2,
       "operand 2 of Message (name) is the file <sky>: write a text as \"...\""},
      {"a variable in a raw word",
       {{"scenario.txt", "Message 0 \"A\" \"B\" b1[0] 0 0\n"}},
       "scenario.txt",
       1,
       "operand 4 of Message (message-id) is the variable b1[0]: write a number or a $word (a variable is not "
       "read there)"},
      {"a picture that names nothing",
       {{"scenario.txt", "CreateLayer 1 <sky> 3\nCreateLayer 2 <sea> 3\n"}},
       "scenario.txt",
       2,
       "<sea> names no file the engine would find: it looks for graph/sea.def, graph/sea.epa"},
      {"music that names nothing",
       {{"scenario.txt", "PlayBgm <theme> 0\nPlayBgm <storm> 0\n"}},
       "scenario.txt",
       2,
       "<storm> names no file the engine would find: it looks for a [storm] entry of BGM.ini, bgm/storm.ogg"},
      {"a sound effect that names nothing",
       {{"scenario.txt", "PlaySoundEffect <ding> 0 0\n"}},
       "scenario.txt",
       1,
       "it looks for se/ding.ogg or se/ding.wav"},
      {"a definition whose src is missing",
       {{"graph/sky.def", "src = sky.bmp\n"}},
       "graph/sky.def",
       1,
       "src sky.bmp is not in graph/"},
      {"an Ogg entry without the Ogg setting",
       {{"BGM.ini", "[theme]\nsrc = theme.ogg\n"}, {"bgm/theme.ogg", "OggS"}},
       "BGM.ini: [theme]",
       0,
       "src theme.ogg is an Ogg file: write is_ogg = 1"},
      {"a music entry whose file is missing",
       {{"BGM.ini", "[theme]\nsrc = gone.wav\n"}},
       "BGM.ini: [theme]",
       0,
       "gone.wav is not in bgm/"},
      {"a PNG picture",
       {{"graph/sun.png", "\x89PNG\r\n\x1a\n"}},
       "graph/sun.png",
       0,
       "a PNG picture the engine cannot read: save it as BMP, as TGA or as EPA"},
      {"a JPEG picture", {{"graph/sun.jpg", "\xFF\xD8\xFF\xE0"}}, "graph/sun.jpg", 0, "a JPEG picture"},
      {"a TGA of runs",
       {{"graph/sky.tga", std::string("\0\0\x0A\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\x80\x01\x02\x03", 22)}},
       "graph/sky.def",
       1,
       "src sky.tga is graph/sky.tga, which the engine cannot show: a TGA compressed with runs (RLE)"},
      // Each file is read by the engine's own readers, as the engine reads it.
      {"a 16-bit BMP",
       {{"scenario.txt", "CreateLayer 1 <sky> 3\nCreateLayer 2 <sea> 3\n"}, {"graph/sea.bmp", Bmp16()}},
       "scenario.txt",
       2,
       "<sea> is graph/sea.bmp, which the engine cannot show: a 16-bit BMP: the engine reads BMP of 24 and 32 bits"},
      {"an 8-bit RLE BMP",
       {{"scenario.txt", "CreateLayer 2 <sea> 3\n"}, {"graph/sea.bmp", RleBmp8()}},
       "scenario.txt",
       1,
       "<sea> is graph/sea.bmp, which the engine cannot show: a BMP compressed with runs (RLE8)"},
      {"a BMP cut short",
       {{"scenario.txt", "CreateLayer 2 <sea> 3\n"}, {"graph/sea.bmp", CutBmp()}},
       "scenario.txt",
       1,
       "a BMP cut short: its header states 8 x 4 pixels of 24 bits, 96 bytes from byte 54, but the file has 130 bytes"},
      {"an RLE TGA",
       {{"scenario.txt", "CreateLayer 2 <sea> 3\n"}, {"graph/sea.tga", RleTga()}},
       "scenario.txt",
       1,
       "<sea> is graph/sea.tga, which the engine cannot show: a TGA compressed with runs (RLE)"},
      {"a colour-mapped RLE TGA",
       {{"scenario.txt", "CreateLayer 2 <sea> 3\n"}, {"graph/sea.tga", RleTga(9)}},
       "scenario.txt",
       1,
       "<sea> is graph/sea.tga, which the engine cannot show: a TGA compressed with runs (RLE)"},
      {"random bytes named sky.bmp",
       {{"graph/sky.def", "src = sky.bmp\n"}, {"graph/sky.bmp", RandomBytes(100)}},
       "graph/sky.def",
       1,
       "src sky.bmp is graph/sky.bmp, which the engine cannot show: not a picture the engine reads"},
      {"an 8-bit BMP as a picture",
       {{"graph/sky.def", "src = sky.bmp\n"},
        {"graph/sky.bmp", Str(testing_support::BuildBmp8(std::vector<uint8_t>(8, 0), 4, 2))}},
       "graph/sky.def",
       1,
       "an 8-bit BMP, which the engine reads only as a mask: save a picture at 24 or 32 bits"},
      {"a differential EPA whose base is missing",
       {{"scenario.txt", "CreateLayer 2 <smile> 3\n"}, {"graph/smile.epa", OrphanDifferentialEpa()}},
       "scenario.txt",
       1,
       "<smile> is graph/smile.epa, which the engine cannot show: a differential EPA whose base graph/gone.epa is "
       "missing"},
      {"a top-down BMP",
       {{"scenario.txt", "CreateLayer 2 <sea> 3\n"}, {"graph/sea.bmp", Patched(Bmp24(), 22, {0xFC, 0xFF, 0xFF, 0xFF})}},
       "graph/sea.bmp",
       0,
       "a picture the engine refuses unread: a top-down BMP (its height is negative)"},
      {"a broken picture nothing names",
       {{"graph/spare.bmp", Bmp16()}},
       "graph/spare.bmp",
       0,
       "a picture the engine cannot decode: a 16-bit BMP"},
      {"a text file named sea.wav",
       {{"scenario.txt", "PlaySoundEffect <sea> 0 0\n"}, {"se/sea.wav", "waves\n"}},
       "scenario.txt",
       1,
       "<sea> is se/sea.wav, which the engine cannot play: not a WAV file (it does not start with \"RIFF\" and "
       "\"WAVE\")"},
      {"a voice that is no Ogg",
       {{"scenario.txt", "Message <hi> \"A\" \"B\" $1 0 0\n"}, {"voice/hi.ogg", "not ogg"}},
       "scenario.txt",
       1,
       "<hi> is voice/hi.ogg, which the engine cannot play: not an Ogg Vorbis file the engine plays"},
      {"an MP3 in BGM.ini",
       {{"BGM.ini", "[theme]\nsrc = theme.mp3\n"},
        {"bgm/theme.mp3", std::string("ID3\x04\0\0\0\0\0\0\xFF\xFB\x90\x64", 14)}},
       "BGM.ini: [theme]",
       0,
       "theme.mp3 is bgm/theme.mp3, which the engine cannot play: not a WAV file"},
      {"a character definition without src",
       {{"graph/mia.def", "type = character\nxpos = 100\n"}},
       "graph/mia.def",
       0,
       "has no src (nor an xsize and ysize for a plain colour), so the engine makes no layer of it"},
  };
  for (const Case& c : cases) {
    TempGameFolder src;
    WriteGoodSource(src);
    for (const auto& [name, text] : c.files) src.WriteText(name, text);
    GameFiles files;
    SourceErrors errors;
    EXPECT_FALSE(BuildGameFiles(src.Path(), {}, &files, &errors)) << c.what;
    EXPECT_TRUE(files.empty()) << c.what;
    bool named = false;
    std::string all;
    for (const auto& e : errors) {
      all += gamedata::FormatSourceError(e) + "\n";
      // The match is sought in the whole list and not in the first error: several scenarios here
      // have no End, which can bring an error of its own beside the one the case is about.
      named |= e.file == src.Path() + "/" + c.file && e.line == c.line && e.message.find(c.says) != std::string::npos;
    }
    EXPECT_TRUE(named) << c.what << ":\n" << all;
  }
}

// A button group's mask must be an 8-bit picture of the screen that the
// engine decodes; found, like any picture, without its extension.
TEST_F(GameBuilder, ButtonGroupMasksAreCheckedAsTheEngineReadsThem) {
  const std::vector<uint8_t> areas = testing_support::BuildBmp8(std::vector<uint8_t>(1280 * 720, 0), 1280, 720);
  // The size is right, so only the depth can be the reason to refuse it.
  const std::vector<uint8_t> colour =
      testing_support::BuildBmp(std::vector<uint32_t>(1280 * 720, 0xFF808080u), 1280, 720, 24);
  // A twentieth of the screen on each side, 1280 / 20 = 64 and 720 / 20 = 36: the shape is the
  // same, so a check of proportions alone would let it pass.
  const std::vector<uint8_t> small = testing_support::BuildBmp8(std::vector<uint8_t>(64 * 36, 0), 64, 36);
  const struct {
    const char* what;
    const char* mask;
    const char* says;  // null: it builds
  } cases[] = {
      {"an 8-bit mask named without its extension", "areas", nullptr},
      {"a 24-bit mask", "colour.bmp", "graph/colour.bmp is not an 8-bit EPA, BMP or TGA, which a mask must be"},
      {"a mask of another size", "small", "graph/small.bmp is 64 x 36 pixels; a mask covers the 1280 x 720 screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameFolder src;
    WriteGoodSource(src);
    // All three pictures are there in each case, but only the one named as a mask is judged as
    // one. The first case thus also shows that a 24-bit or small picture beside the mask does no
    // harm.
    src.WriteFile("graph/areas.bmp", areas);
    src.WriteFile("graph/colour.bmp", colour);
    src.WriteFile("graph/small.bmp", small);
    src.WriteText("scenario.txt", std::string("ResetButtonGroupWithMask 0 <") + c.mask + ">\nEnd\n");
    GameFiles files;
    SourceErrors errors;
    const bool built = BuildGameFiles(src.Path(), {}, &files, &errors);
    std::string all;
    for (const auto& e : errors) all += gamedata::FormatSourceError(e) + "\n";
    EXPECT_EQ(built, c.says == nullptr) << all;
    if (c.says) {
      // The expected text starts at scenario.txt, so it is searched for inside the messages, which
      // have the folder's path ahead of it. It repeats the mask as the scenario wrote it, while
      // the rest names the file found.
      const std::string line = std::string("scenario.txt:1: <") + c.mask + "> is a button group's mask, but " + c.says;
      EXPECT_NE(all.find(line), std::string::npos) << all;
    }
  }
}

// A value with a space is read up to the space: the build goes on, warned.
TEST_F(GameBuilder, UnquotedValuesWithSpacesAreWarnedOf) {
  WriteGoodSource();
  // Two values hold a space, but the module's file name is quoted, so only the title is warned of.
  src_.WriteText("GAME.ini", "title = My Game\nmodule = 4, \"My Plugin.dll\"\n");
  // The spaces in xpos = 1 2 3 must bring no such warning, nor the quoted label, or the count
  // below would not be one.
  src_.WriteText("graph/hero.def", "src = sky.tga\nxpos = 1 2 3\nlabel = \"a b\"\n");
  GameFiles files;
  SourceErrors errors;
  ASSERT_TRUE(Build(&files, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].warning);
  EXPECT_EQ(gamedata::FormatSourceError(errors[0]),
            src_.Path() +
                "/GAME.ini:1: warning: the value 'My Game' has a space and is read as 'My': quote it "
                "(\"My Game\") to keep it whole");
  // In a list each value is read on its own: the quoting to suggest is the value's.
  src_.WriteText("GAME.ini", "title = x\nmodule = 4, My Plugin.dll\n");
  errors.clear();
  ASSERT_TRUE(Build(&files, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 2);
  EXPECT_EQ(errors[0].message,
            "the value 'My Plugin.dll' has a space and is read as 'My': quote it (\"My Plugin.dll\") to keep it whole");
}

// A picture whose header states more pixels than the decoders take is
// refused from its header, as the engine refuses it, without reading the
// 805 MB its header promises (the file is sparse: it costs no disk).
TEST_F(GameBuilder, AHugePictureIsRefusedFromItsHeader) {
  WriteGoodSource();
  std::vector<uint8_t> head = Bmp24();
  head.resize(54);
  // Width is at offset 18 and height at 22, low byte first: 0x00 0x40 reads as 0x4000, 16384. The
  // upper two bytes of each are zero already from the 8 x 4 picture. 16384 * 16384 is 268435456
  // pixels, four times the 67108864 allowed, while each side is just at its own limit.
  for (size_t at : {18u, 22u}) {
    head[at] = 0x00;
    head[at + 1] = 0x40;  // 16384
  }
  src_.WriteFile("graph/huge.bmp", head);
  // The file gets the full length its header states, 54 + 805306368 bytes, so that it does not
  // count as cut short and the pixel count is the reason left.
  std::filesystem::resize_file(src_.PathOf("graph/huge.bmp"), 54 + uintmax_t{16384} * 16384 * 3);
  src_.WriteText("scenario.txt", "CreateLayer 1 <huge> 3\nEnd\n");
  GameFiles files;
  SourceErrors errors;
  EXPECT_FALSE(Build(&files, &errors));
  // One error and no second: the scenario line that names <huge> must add none of its own.
  ASSERT_EQ(errors.size(), 1u) << gamedata::FormatSourceError(errors.back());
  EXPECT_EQ(gamedata::FormatSourceError(errors[0]),
            src_.Path() +
                "/graph/huge.bmp: a picture the engine refuses unread: too large (16384 x 16384 pixels; "
                "the engine takes at most 67108864 pixels, 16384 a side)");
}

// A movie layer plays its src from movie/, opened as the player opens it.
TEST_F(GameBuilder, MovieLayerDefinitionsTakeTheirSourceFromMovie) {
  const std::vector<uint8_t> movie = testing_support::TestDataFile("movie/colours_faststart.mp4");
  // Stops the test when the sample is empty, as the first case would then fail for a reason that
  // has nothing to do with the builder.
  ASSERT_FALSE(movie.empty());
  const struct {
    const char* what;
    // "movie" picks the real sample, any other text writes 64 bytes of 'x', and null leaves the
    // clip out.
    const char* file;  // written as movie/clip.mp4, or nothing
    const char* says;  // null: it builds
  } cases[] = {
      {"a movie", "movie", nullptr},
      {"no movie", nullptr,
       "graph/film.def:1: src clip.mp4 is not in movie/ (nor in an archive): a movie layer "
       "plays its src from movie/"},
      {"bytes that are no movie", "text",
       "graph/film.def:1: src clip.mp4 is movie/clip.mp4, which the engine cannot "
       "play: not a movie the engine plays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameFolder src;
    WriteGoodSource(src);
    src.WriteText("graph/film.def", "src = clip.mp4\nlayer = 0x20000000\n");
    src.WriteText("scenario.txt", "CreateLayer 3 <film> 3\nEnd\n");
    // The tag is turned into a string first, since comparing two const char* would compare
    // addresses and not letters.
    if (c.file) src.WriteFile("movie/clip.mp4", std::string(c.file) == "movie" ? movie : std::vector<uint8_t>(64, 'x'));
    GameFiles files;
    SourceErrors errors;
    const bool built = BuildGameFiles(src.Path(), {}, &files, &errors);
    std::string all;
    for (const auto& e : errors) all += gamedata::FormatSourceError(e) + "\n";
    EXPECT_EQ(built, c.says == nullptr) << all;
    if (c.says) {
      EXPECT_NE(all.find(src.Path() + "/" + c.says), std::string::npos) << all;
    } else {
      // The movie goes into the game folder under the same path it has in the source.
      EXPECT_EQ(files.count("movie/clip.mp4"), 1u);
    }
  }
}

// Lines the engine's readers skip without a word are warned of, and so is
// a GAME.ini that gives the window no title; the build goes on.
TEST_F(GameBuilder, SkippedConfigurationLinesAreWarnedOf) {
  WriteGoodSource();
  // The title below [game] is still read, so no warning about a missing title may join the list.
  src_.WriteText("GAME.ini", "[game]\ntitle = Sky\n");
  src_.WriteText("graph/sky.def", "src = sky.tga\n[layer]\nbackground\n");
  GameFiles files;
  SourceErrors errors;
  ASSERT_TRUE(Build(&files, &errors));
  std::vector<std::string> got;
  for (const auto& e : errors) got.push_back(gamedata::FormatSourceError(e).substr(src_.Path().size() + 1));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "GAME.ini:1: warning: the section line '[game]' is skipped: GAME.ini has no sections, and the "
                     "lines after it are read as if it were not there",
                     "graph/sky.def:2: warning: the section line '[layer]' is skipped: a graphic definition has no "
                     "sections, and the lines after it are read as if it were not there",
                     "graph/sky.def:3: warning: the line 'background' has no '=', so the engine skips it: write "
                     "key = value",
                 }));
  // An empty GAME.ini is there all the same, so it is only warned of; a missing one stops the
  // build, as WithoutGameIniNothingIsBuilt shows.
  src_.WriteText("GAME.ini", "");
  // Takes the two skipped lines out again, so that the warning about the title is the only one
  // left.
  src_.WriteText("graph/sky.def", "src = sky.tga\n");
  errors.clear();
  ASSERT_TRUE(Build(&files, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(gamedata::FormatSourceError(errors[0]),
            src_.Path() + "/GAME.ini: warning: is empty: the game's window has no title; write title = \"...\"");
}

}  // namespace
