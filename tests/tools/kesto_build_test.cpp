// The kesto-build program as the README uses it: a good source becomes a game
// folder, a bad one prints its errors and writes nothing, and the sample
// game's sources build and read back through their disassembly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/image_writers.h"
#include "support/measured_run.h"
#include "support/temp_game_folder.h"

namespace {

using testing_support::TempGameFolder;
namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's exit code, its output (both streams) in the output file.
int RunTool(const std::string& args, const std::string& output) {
  // A hidden name, which the builder does not take as a source file.
  const fs::path out(output);
  const std::string rc = (out.parent_path() / ("." + out.filename().string() + ".rc")).string();
  const std::string command = std::string(KESTO_BUILD_PROGRAM) + " " + args + " >" + output + " 2>&1; echo $? >" + rc;
  if (std::system(command.c_str()) != 0) return -1;
  return std::atoi(ReadText(rc).c_str());
}

// The program on a build, as RunMeasured runs it.
testing_support::MeasuredRun RunToolMeasured(const std::string& src, const std::string& out, const std::string& log) {
  return testing_support::RunMeasured(KESTO_BUILD_PROGRAM, {src, out}, log);
}

std::vector<uint8_t> SkyPicture() {
  return testing_support::BuildTga(std::vector<uint32_t>(4 * 2, 0xFF87CEEBu), 4, 2, 24);
}

class KestoBuild : public ::testing::Test {
 protected:
  std::string Log() const { return ReadText(work_.PathOf("log.txt")); }
  TempGameFolder work_;
};

TEST_F(KestoBuild, BuildsAGameFolder) {
  work_.WriteText("src/scenario.txt", "CreateLayer 1 <sky> 3\nEnd\n");
  work_.WriteText("src/GAME.ini", "title = Sky\n");
  work_.WriteText("src/graph/sky.def", "src = sky.tga\n");
  work_.WriteFile("src/graph/sky.tga", SkyPicture());
  ASSERT_EQ(RunTool(work_.PathOf("src") + " " + work_.PathOf("out"), work_.PathOf("log.txt")), 0) << Log();
  for (const char* name : {"scenario.dat", "filename.dat", "textdata.bin", "graph/sky.def"}) {
    EXPECT_TRUE(work_.Exists(std::string("out/") + name)) << name;
  }
}

TEST_F(KestoBuild, ABadSourceWritesNothing) {
  work_.WriteText("src/scenario.txt", "CreateLayer 1 <sky> 3\nJump @missing\n");
  work_.WriteText("src/graph/sky.def", "src = sky.tga\n");
  EXPECT_EQ(RunTool(work_.PathOf("src") + " " + work_.PathOf("out"), work_.PathOf("log.txt")), 1);
  EXPECT_FALSE(work_.Exists("out"));
  EXPECT_NE(Log().find(work_.PathOf("src") + "/scenario.txt:2: label 'missing' is never defined"), std::string::npos)
      << Log();
  EXPECT_NE(Log().find("nothing written"), std::string::npos);
}

// Mistakes a new author makes, through the program as the README runs it:
// each is named with its file and line, and only warnings let the build on.
TEST_F(KestoBuild, AuthorMistakesAreNamed) {
  struct Case {
    const char* file;  // written over a good source
    const char* text;
    int exitCode;
    const char* says;  // after the source folder's path
  };
  const Case cases[] = {
      {"scenario.txt", "CreateLayer <keeper> 2 3\n", 1,
       "/scenario.txt:1: operand 1 of CreateLayer (id) is the file <keeper>: write a number or a variable"},
      {"scenario.txt", "CreateLayer 1 2 3\n", 1,
       "/scenario.txt:1: operand 2 of CreateLayer (file-name-index) is the number 2: write a picture as <name>"},
      {"scenario.txt", "PlaySoundEffect 7 0 0\n", 1,
       "/scenario.txt:1: operand 1 of PlaySoundEffect (file) is the number 7: write a sound effect as <name>"},
      {"scenario.txt", "Message 0 9999 \"Hello.\" $1 0 0\n", 1,
       "/scenario.txt:1: operand 2 of Message (name) is the number 9999: write a text as \"...\" (or 0 for none)"},
      {"scenario.txt", "PlayBgm \"theme\" 1\n", 1,
       "/scenario.txt:1: operand 1 of PlayBgm (file) is a text: write music as <name>"},
      {"scenario.txt", "PrintText 1 \"漢\"\n", 1, "/scenario.txt:1: character U+6F22 (漢) is not in GB2312"},
      {"GAME.ini", "title =\n", 1, "/GAME.ini:1: not a line of GAME.ini: title = ('title' has no value"},
      {"GAME.ini", "module = nosuch\n", 1, "/GAME.ini:1: not a line of GAME.ini: module = nosuch ('nosuch' does not"},
      {"graph/sky.def", "src = sky.tga\ntype = charcter\n", 1,
       "/graph/sky.def:2: not a line of a graphic definition: type = charcter ('charcter' is no number nor named "
       "value: 'type' takes a number or one of background,"},
      {"GAME.ini", "tittle = Sky\n", 0,
       "/GAME.ini:1: warning: unknown key 'tittle', which the engine skips: did you mean 'title'?"},
      {"graph/sky.def", "src = sky.tga\nxpoz = 10\n", 0,
       "/graph/sky.def:2: warning: unknown key 'xpoz', which the engine skips: did you mean 'xpos'?"},
      // Files are read as the engine reads them, not judged by their names.
      {"graph/sky.tga", "pixels", 1,
       "/graph/sky.def:1: src sky.tga is graph/sky.tga, which the engine cannot show: not a picture the engine reads"},
      {"graph/sky.def", "type = character\n", 1,
       "/graph/sky.def: has no src (nor an xsize and ysize for a plain colour), so the engine makes no layer of it"},
      {"GAME.ini", "", 0, "/GAME.ini: warning: is empty: the game's window has no title"},
      {"GAME.ini", "[game]\ntitle = Sky\n", 0, "/GAME.ini:1: warning: the section line '[game]' is skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempGameFolder work;
    work.WriteText("src/scenario.txt", "CreateLayer 1 <sky> 3\nEnd\n");
    work.WriteText("src/GAME.ini", "title = Sky\n");
    work.WriteText("src/graph/sky.def", "src = sky.tga\n");
    work.WriteFile("src/graph/sky.tga", SkyPicture());
    work.WriteText(std::string("src/") + c.file, c.text);
    EXPECT_EQ(RunTool(work.PathOf("src") + " " + work.PathOf("out"), work.PathOf("log.txt")), c.exitCode);
    const std::string log = ReadText(work.PathOf("log.txt"));
    EXPECT_NE(log.find(work.PathOf("src") + c.says), std::string::npos) << log;
    EXPECT_EQ(work.Exists("out"), c.exitCode == 0);
  }
  // Without GAME.ini nothing is written.
  work_.WriteText("src/scenario.txt", "End\n");
  EXPECT_EQ(RunTool(work_.PathOf("src") + " " + work_.PathOf("out"), work_.PathOf("log.txt")), 1);
  EXPECT_NE(Log().find("GAME.ini: the source folder has no GAME.ini"), std::string::npos) << Log();
}

// Each command with its operands by name and kind.
TEST_F(KestoBuild, CommandsListTheirOperandsByNameAndKind) {
  ASSERT_EQ(RunTool("--commands", work_.PathOf("log.txt")), 0);
  for (const char* line :
       {"0x04000004 CreateLayer id:number file-name-index:pic position-code:number\n",
        "0x80000307 Message voice:voice? name:text? message:text? message-id:raw flags:raw slot:number\n",
        "0x01000202 Jump target:label\n",
        "0x01010006 SetChoiceLookWithHover normal-picture:pic? hover-picture:pic? normal-colour:number "
        "hover-colour:number decide-colour:number\n",
        "0x80010004 Transition kind:number duration-ms:number flags:number\n",
        "0x06010106 AddNamedRecord name:text v1:pic? v2:pic? v3:pic? v4:pic?\n"}) {
    EXPECT_NE(Log().find(line), std::string::npos) << line << Log().substr(0, 2000);
  }
}

TEST_F(KestoBuild, WrongArgumentsPrintTheUsage) {
  EXPECT_EQ(RunTool("only-one", work_.PathOf("log.txt")), 2);
  EXPECT_NE(Log().find("usage: kesto-build SRC OUT"), std::string::npos);
}

// A scenario larger than the engine takes is refused before it is read (the
// file is sparse: it costs no disk), with one line naming it.
TEST_F(KestoBuild, DisassemblyRefusesAScenarioLargerThanTheEngineTakes) {
  work_.WriteText("game/filename.dat", std::string(16, '\0'));
  work_.WriteText("game/textdata.bin", "x");
  work_.WriteText("game/scenario.dat", "");
  fs::resize_file(work_.PathOf("game/scenario.dat"), uintmax_t{0x7FFF0000u} + 4);
  EXPECT_EQ(RunTool("--disassemble " + work_.PathOf("game"), work_.PathOf("log.txt")), 1);
  EXPECT_NE(Log().find(work_.PathOf("game/scenario.dat") + ": 2147418116 bytes, more than the engine takes"),
            std::string::npos)
      << Log();
}

// Sources far larger than the engine reads are refused from their size, or
// from their first bytes when the engine streams them, without their memory:
// a 2 GB definition and a 2 GB voice (both sparse: they cost no disk) cost
// no more than a game without them.
TEST_F(KestoBuild, TwoGigabyteSourcesAreRefusedWithoutTheirMemory) {
  constexpr uintmax_t kTwoGigabytes = uintmax_t{2} << 30;
  work_.WriteText("src/scenario.txt", "CreateLayer 1 <sky> 3\nEnd\n");
  work_.WriteText("src/GAME.ini", "title = Sky\n");
  work_.WriteText("src/graph/sky.def", "src = sky.tga\n");
  work_.WriteFile("src/graph/sky.tga", SkyPicture());
  const testing_support::MeasuredRun small =
      RunToolMeasured(work_.PathOf("src"), work_.PathOf("out"), work_.PathOf("log.txt"));
  ASSERT_EQ(small.exitCode, 0) << Log();
  work_.WriteText("src/graph/vast.def", "");
  fs::resize_file(work_.PathOf("src/graph/vast.def"), kTwoGigabytes);
  work_.WriteText("src/voice/long.wav", "");
  fs::resize_file(work_.PathOf("src/voice/long.wav"), kTwoGigabytes);
  work_.WriteText("src/se/bang.wav", "");
  fs::resize_file(work_.PathOf("src/se/bang.wav"), kTwoGigabytes);
  work_.WriteText("src/scenario.txt", "CreateLayer 1 <sky> 3\nPlaySoundEffect <bang> 0 0\nEnd\n");
  const testing_support::MeasuredRun big =
      RunToolMeasured(work_.PathOf("src"), work_.PathOf("out2"), work_.PathOf("log.txt"));
  EXPECT_EQ(big.exitCode, 1) << Log();
  EXPECT_FALSE(work_.Exists("out2"));
  EXPECT_LT(big.seconds - small.seconds, 1.0) << Log();
  EXPECT_LT(big.peakKb - small.peakKb, 50 * 1024) << "kilobytes more than the small game's " << small.peakKb;
  const std::string src = work_.PathOf("src");
  for (const std::string& says : {
           src + "/graph/vast.def: is 2147483648 bytes, more than the engine reads of a text file (at most 4194304)",
           src + "/se/bang.wav: is 2147483648 bytes, more than the engine reads of a sound effect's file (at most "
                 "134217728)",
           src + "/voice/long.wav: a sound the engine cannot play: not a WAV file",
       }) {
    EXPECT_NE(Log().find(says), std::string::npos) << says << "\n" << Log();
  }
  EXPECT_EQ(Log().find("names no file"), std::string::npos) << "the effect is there, refused\n" << Log();
}

// The sample game: built with its media, disassembled, and the disassembly
// built again gives the same scenario files.
TEST_F(KestoBuild, SampleGameReadsBackThroughItsDisassembly) {
  const std::string samples = KESTO_SAMPLE_SOURCES;
  ASSERT_EQ(std::system(("python3 " + samples + "/make_media.py " + work_.PathOf("media")).c_str()), 0);
  ASSERT_EQ(RunTool(samples + "/sample_game " + work_.PathOf("game") + " --media " + work_.PathOf("media"),
                    work_.PathOf("log.txt")),
            0)
      << Log();
  EXPECT_TRUE(work_.Exists("game/sample.arc"));
  EXPECT_TRUE(work_.Exists("game/graph/sky.tga"));
  // The same sources with the scenario read back from the game.
  fs::copy(samples + "/sample_game", work_.PathOf("again"), fs::copy_options::recursive);
  ASSERT_EQ(RunTool("--disassemble " + work_.PathOf("game"), work_.PathOf("again/scenario.txt")), 0);
  ASSERT_EQ(RunTool(work_.PathOf("again") + " " + work_.PathOf("rebuilt") + " --media " + work_.PathOf("media"),
                    work_.PathOf("log.txt")),
            0)
      << Log();
  for (const char* name : {"scenario.dat", "filename.dat", "textdata.bin"}) {
    EXPECT_EQ(work_.ReadFile(std::string("rebuilt/") + name), work_.ReadFile(std::string("game/") + name)) << name;
  }
}

}  // namespace
