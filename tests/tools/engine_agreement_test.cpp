// What kesto-build takes, the engine plays, and what the engine cannot take
// the tool names with its file and line: raw words the operand decoder
// refuses, labels where a number belongs, files the engine's index finds in
// sub-folders, WAV files cut short, byte-order marks, and the mistakes that
// would otherwise pass without a word.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gamedata/game_builder.h"
#include "gamedata/source_error.h"
#include "support/image_writers.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"

namespace {

using gamedata::BuildGameFiles;
using gamedata::GameFiles;
using gamedata::SourceErrors;
using testing_support::TempGameFolder;

std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The picture is built at 24 bits whatever the argument; only byte 28, the low byte of the
// header's bit count, is changed. Bmp(16) is thus a header that states 16 bits over 24-bit pixels.
std::string Bmp(int bits = 24) {
  std::vector<uint8_t> b = testing_support::BuildBmp(std::vector<uint32_t>(8 * 4, 0xFF204080u), 8, 4, 24);
  b[28] = static_cast<uint8_t>(bits);
  return Str(b);
}

// One channel of 22050 samples at two bytes each gives the 44100 data bytes that the cut-file test
// expects to read in the message.
std::string Tone() {
  return Str(testing_support::WavBytes(22050, 1, testing_support::SineSamples(22050, 1, 440, 22050, 8000)));
}

// Keeps the header as it was. With 44 bytes ahead of the samples, 3000 - 44 = 2956 bytes are left
// of the 44100 stated, so a new length here or in Tone changes the numbers in
// AWavCutShortIsRefused.
std::string CutTone() { return Tone().substr(0, 3000); }

// This baseline must build without an error or a warning, since the cases that expect silence
// change only a part of it. <sky> is reached in two steps: the scenario leads to graph/sky.def,
// and its src to sky.bmp.
void WriteGoodSource(const TempGameFolder& src) {
  src.WriteText("scenario.txt", "CreateLayer 1 <sky> 3\nClickWait 0\nEnd\n");
  src.WriteText("GAME.ini", "title = Sky\n");
  src.WriteText("BGM.ini", "[theme]\nsrc = theme.wav\n");
  src.WriteText("graph/sky.def", "src = sky.bmp\n");
  src.WriteText("graph/sky.bmp", Bmp());
  src.WriteText("bgm/theme.wav", Tone());
}

struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // written over the good source
  // Also sets the severity looked for: a case that builds expects a warning, one that fails an
  // error.
  bool builds;
  std::string file;  // the file the message names ("" when none is expected)
  // 0 when the message belongs to no single line, as for the [theme] entry of BGM.ini.
  int line;
  const char* says;
  // Null for no check; otherwise text that must be missing from every formatted message, not only
  // from the expected one.
  const char* neverSays = nullptr;
};

// Builds the good source with the case's files written over it, then looks for one message that
// fits the case in file, line, severity and wording together. Other messages are tolerated, unless
// the case names no file: then the list must be empty, warnings included.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  TempGameFolder src;
  WriteGoodSource(src);
  for (const auto& [name, text] : c.files) src.WriteText(name, text);
  GameFiles files;
  SourceErrors errors;
  EXPECT_EQ(BuildGameFiles(src.Path(), {}, &files, &errors), c.builds);
  // Starts true when no message is expected, which leaves the verdict to the emptiness check at
  // the end.
  bool named = c.file.empty();
  std::string all;
  for (const auto& e : errors) {
    const std::string line = gamedata::FormatSourceError(e);
    all += line + "\n";
    named |= e.file == src.Path() + "/" + c.file && e.line == c.line && e.warning == c.builds &&
             e.message.find(c.says) != std::string::npos;
    if (c.neverSays) {
      EXPECT_EQ(line.find(c.neverSays), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(named) << all;
  if (c.file.empty()) {
    EXPECT_TRUE(errors.empty()) << all;
  }
}

// Immediates run from -2^27 to 2^27 - 1. In bank 1 the last index read is 0x7CF, 1999, so
// $0x100007CF builds and $0x100007D0 does not. The first case forbids the hint "write $" because
// that operand refuses such a raw word as well, as the second case shows; for a message id of
// 300000000 the hint is right.
TEST(EngineAgreement, RawWordsAreTheOnesTheOperandDecoderReads) {
  const Case cases[] = {
      {"a number past an immediate",
       {{"scenario.txt", "Assign b1[5] -2147483648\nEnd\n"}},
       false,
       "scenario.txt",
       1,
       "'-2147483648' does not fit an immediate operand (-134217728 .. 134217727), and Assign (source) reads no "
       "other number: compute it into a variable",
       "write $"},
      {"a raw word of no source",
       {{"scenario.txt", "Assign b1[5] $2147483647\nEnd\n"}},
       false,
       "scenario.txt",
       1,
       "'$2147483647' is no word the engine reads in Assign (source), which is decoded: write a number"},
      {"a raw word of bank 1 past its end",
       {{"scenario.txt", "Assign b1[5] $0x100007D0\nEnd\n"}},
       false,
       "scenario.txt",
       1,
       "is no word the engine reads in Assign (source)"},
      {"a raw word of bank 1 the decoder reads",
       {{"scenario.txt", "Assign b1[5] $0x100007CF\nEnd\n"}},
       true,
       "",
       0,
       ""},
      {"a raw word where one stands as it is",
       {{"scenario.txt", "Assign b1[5] 1\nClickWait $0x7FFFFFFF\nEnd\n"}},
       false,
       "scenario.txt",
       2,
       "is no word the engine reads in ClickWait (ms)"},
      {"a large message id suggests a raw word",
       {{"scenario.txt", "Message 0 0 \"A\" 300000000 0 0\nEnd\n"}},
       false,
       "scenario.txt",
       1,
       "(write $300000000 for a raw word)"},
  };
  for (const Case& c : cases) Check(c);
}

// The same kind of label is refused where an id is read and taken where it is stored for a later
// LevelCall, so the check goes by operand.
TEST(EngineAgreement, ALabelIsAKindOfItsOwn) {
  const Case cases[] = {
      {"a label as a layer's id",
       {{"scenario.txt", "CreateLayer @stay <sky> 3\nstay:\nEnd\n"}},
       false,
       "scenario.txt",
       1,
       "operand 1 of CreateLayer (id) is the label @stay: write a number or a variable"},
      {"a label kept in a variable to be jumped to",
       {{"scenario.txt", "Assign b1[0] @stay\nSetRegister @stay\nstay:\nLevelCall b1[0]\nEnd\n"}},
       true,
       "",
       0,
       ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(EngineAgreement, MessageIdsAreTheOnesTheEngineTakes) {
  const Case cases[] = {
      {"ids by chapter",
       {{"scenario.txt", "Message 0 0 \"A\" $0x30000 0 0\nMessage 0 0 \"B\" 2001 0 0\nEnd\n"}},
       true,
       "",
       0,
       ""},
      {"the largest id", {{"scenario.txt", "Message 0 0 \"A\" $0xFFFFFF 0 0\nEnd\n"}}, true, "", 0, ""},
      {"one past the largest id",
       {{"scenario.txt", "Nop\nMessage 0 0 \"A\" $0x1000000 0 0\nEnd\n"}},
       false,
       "scenario.txt",
       2,
       "message id 16777216 is past the largest the engine takes (16777215)"},
      {"an id used twice",
       {{"scenario.txt", "Message 0 0 \"A\" 7 0 0\nMessage 0 0 \"B\" 8 0 0\nMessage 0 0 \"C\" 7 0 0\nEnd\n"}},
       true,
       "scenario.txt",
       3,
       "message id 7 is also the id of line 1: the engine marks both lines read when one is"},
  };
  for (const Case& c : cases) Check(c);
}

// A name in the scenario carries no folder, yet it is found in folders below graph/ or se/; a
// match in movie/ does not count for this layer. The 16-bit case proves that the file found in
// zsub is opened too, with the error on the line that names it.
TEST(EngineAgreement, FilesAreFoundAsTheEngineFindsThem) {
  const Case cases[] = {
      {"a picture in a sub-folder of graph",
       {{"scenario.txt", "CreateLayer 1 <sub> 3\nEnd\n"}, {"graph/zsub/sub.bmp", Bmp()}},
       true,
       "",
       0,
       ""},
      {"a sound effect in a sub-folder of se",
       {{"scenario.txt", "PlaySoundEffect <ding> 0 0\nEnd\n"}, {"se/deep/ding.wav", Tone()}},
       true,
       "",
       0,
       ""},
      {"a broken picture in a sub-folder is read",
       {{"scenario.txt", "CreateLayer 1 <sub> 3\nEnd\n"}, {"graph/zsub/sub.bmp", Bmp(16)}},
       false,
       "scenario.txt",
       1,
       "<sub> is graph/zsub/sub.bmp, which the engine cannot show: a 16-bit BMP"},
      {"a button group's mask in a sub-folder of graph",
       {{"scenario.txt", "ResetButtonGroupWithMask 0 <areas>\nEnd\n"},
        {"graph/masks/areas.bmp", Str(testing_support::BuildBmp8(std::vector<uint8_t>(1280 * 720, 0), 1280, 720))}},
       true,
       "",
       0,
       ""},
      {"a picture outside the data folders is not found",
       {{"scenario.txt", "CreateLayer 1 <sub> 3\nEnd\n"}, {"movie/sub.bmp", Bmp()}},
       false,
       "scenario.txt",
       1,
       "<sub> names no file the engine would find"},
  };
  for (const Case& c : cases) Check(c);
}

// The theme is refused through its BGM.ini entry although the scenario never plays it. storm has
// no section there, so it is found by its file name and the error falls on the line that plays it.
TEST(EngineAgreement, AWavCutShortIsRefused) {
  const char* says = "a WAV file cut short: its data chunk states 44100 bytes, the file holds 2956 of them";
  const Case cases[] = {
      {"music", {{"bgm/theme.wav", CutTone()}}, false, "BGM.ini: [theme]", 0, says},
      {"music without BGM.ini",
       {{"scenario.txt", "PlayBgm <storm> 0\nEnd\n"}, {"bgm/storm.wav", CutTone()}},
       false,
       "scenario.txt",
       1,
       says},
      {"a voice",
       {{"scenario.txt", "Message <hi> 0 \"A\" 1 0 0\nEnd\n"}, {"voice/hi.wav", CutTone()}},
       false,
       "scenario.txt",
       1,
       says},
      {"an effect",
       {{"scenario.txt", "PlaySoundEffect <ding> 0 0\nEnd\n"}, {"se/ding.wav", CutTone()}},
       false,
       "scenario.txt",
       1,
       says},
  };
  for (const Case& c : cases) Check(c);
}

TEST(EngineAgreement, AByteOrderMarkStartsNoText) {
  // Kept apart from the texts because a hex escape takes in every hex digit that follows: in one
  // literal, \xBF would swallow the C of CreateLayer.
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"scenario", {{"scenario.txt", bom + "CreateLayer 1 <sky> 3\nEnd\n"}}, true, "", 0, ""},
      {"GAME.ini", {{"GAME.ini", bom + "title = Sky\n"}}, true, "", 0, ""},
      {"a definition", {{"graph/sky.def", bom + "src = sky.bmp\n"}}, true, "", 0, ""},
      {"BGM.ini", {{"BGM.ini", bom + "[theme]\nsrc = theme.wav\n"}}, true, "", 0, ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(EngineAgreement, SilentMistakesAreSaid) {
  const Case cases[] = {
      {"a speaker without a record",
       {{"scenario.txt", "AddNamedRecord \"Mia\" 0 0 0 0\nMessage 0 \"Mai\" \"Hi.\" 1 0 0\nEnd\n"}},
       true,
       "scenario.txt",
       2,
       "the speaker \"Mai\" has no AddNamedRecord, so the history shows no name for it: did you mean \"Mia\"?"},
      {"a BGM.ini key outside any section",
       {{"BGM.ini", "src = theme.wav\n[theme]\nsrc = theme.wav\n"}},
       true,
       "BGM.ini",
       1,
       "the key 'src' is outside any [section], so the engine never reads it"},
      {"a scenario that runs off its end",
       {{"scenario.txt", "CreateLayer 1 <sky> 3\nClickWait 0\n"}},
       false,
       "scenario.txt",
       2,
       "the scenario's last instruction, ClickWait, runs on past the end of the code, where the engine stops the "
       "game: end it with End"},
  };
  for (const Case& c : cases) Check(c);
  // The NUL is shown escaped, not written to the terminal as it is.
  TempGameFolder src;
  WriteGoodSource(src);
  // The NUL is added as a single character, since a literal passed as a C string would end at it.
  src.WriteText("scenario.txt", std::string("Cre") + '\0' + "ateLayer 1 <sky> 3\nEnd\n");
  GameFiles files;
  SourceErrors errors;
  EXPECT_FALSE(BuildGameFiles(src.Path(), {}, &files, &errors));
  // The word with the NUL inside must count as one unknown command, not as two pieces with an
  // error each.
  ASSERT_EQ(errors.size(), 1u);
  const std::string line = gamedata::FormatSourceError(errors[0]);
  EXPECT_EQ(line.find('\0'), std::string::npos) << line;
  EXPECT_NE(line.find("unknown command 'Cre\\x00ateLayer'"), std::string::npos) << line;
}

}  // namespace
