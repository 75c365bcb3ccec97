// The kesto-build program as the README uses it: a good source becomes a game
// folder, a bad one prints its errors and writes nothing, and the sample
// game's sources build and read back through their disassembly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
  const std::string command =
      std::string(KESTO_BUILD_PROGRAM) + " " + args + " >" + output + " 2>&1; echo $? >" + rc;
  if (std::system(command.c_str()) != 0) return -1;
  return std::atoi(ReadText(rc).c_str());
}

class KestoBuild : public ::testing::Test {
 protected:
  std::string Log() const { return ReadText(work_.PathOf("log.txt")); }
  TempGameFolder work_;
};

TEST_F(KestoBuild, BuildsAGameFolder) {
  work_.WriteText("src/scenario.txt", "CreateLayer 1 <sky> 3\nEnd\n");
  work_.WriteText("src/graph/sky.def", "src = sky.tga\n");
  work_.WriteText("src/graph/sky.tga", "pixels");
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

// Each command with its operands by name and kind.
TEST_F(KestoBuild, CommandsListTheirOperandsByNameAndKind) {
  ASSERT_EQ(RunTool("--commands", work_.PathOf("log.txt")), 0);
  for (const char* line : {"0x04000004 CreateLayer id:number file-name-index:file position-code:number\n",
                           "0x80000307 Message voice:file name:text message:text message-id:raw flags:raw slot:number\n",
                           "0x01000202 Jump target:label\n"}) {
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
