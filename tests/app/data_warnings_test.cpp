// A picture or definition the engine cannot use leaves the screen black; the
// engine says so on stderr, once per name.
#include <gtest/gtest.h>

#include <string>

#include "support/image_writers.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

// A search resumes one character past the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class UnusableData : public layertest::LayerSceneTest {
 protected:
  // Pairs with the LoadSystemData call in RunCapturingStderr.
  void TearDown() override {
    FreeSystemData();
    LayerSceneTest::TearDown();
  }
  // Runs the whole scenario and returns only what the run itself printed. Install uses EXPECT
  // because gtest's ASSERT macros need a function that returns void.
  std::string RunCapturingStderr(const ScenarioAssembler& a) {
    EXPECT_TRUE(h_.Install(a));
    LoadSystemData(h_.Counts());
    // Capture starts after the install and the load, so nothing they print can upset the exact
    // line counts in the tests.
    testing::internal::CaptureStderr();
    h_.Run();
    return testing::internal::GetCapturedStderr();
  }
  ScriptHarness h_;
};

TEST_F(UnusableData, EachMissingOrUndecodablePictureIsNamedOnce) {
  WriteImage("good.epa", 8, 8, 0xFF336699);
  game_.WriteText("graph/broken.tga", "not a picture at all");
  game_.WriteFile("graph/grey.bmp", testing_support::BuildBmp8(std::vector<uint8_t>(16, 7), 4, 4));
  // A 4 x 4 picture at 24 bits needs 48 bytes of pixels after the 18-byte header. The resize keeps
  // 20 of them, 38 bytes in all, so the header promises more than the file holds.
  std::vector<uint8_t> cut = testing_support::BuildTga(std::vector<uint32_t>(16, 0xFF123456), 4, 4, 24);
  cut.resize(18 + 20);
  game_.WriteFile("graph/cut.tga", cut);
  // The definition itself can be read; it is the picture named by src that this test never writes.
  WriteDef("ghost", "src = nowhere.epa\r\n");
  WriteDef("wisp", "src = w\r\n");  // a name of one letter is a name too
  ScenarioAssembler a;
  const int32_t missing = a.File("sky");
  const int32_t broken = a.File("broken");
  const int32_t ghost = a.File("ghost");
  const int32_t wisp = a.File("wisp");
  const int32_t good = a.File("good");
  const int32_t grey = a.File("grey");
  const int32_t cutShort = a.File("cut");
  // The second round asks for the same seven names again. A warning repeated per request rather
  // than per name would make the counts below 2.
  for (int round = 0; round < 2; ++round) {
    a.Cmd("CreateLayer", {Imm(1), missing, Imm(0)});
    a.Cmd("CreateLayer", {Imm(2), broken, Imm(0)});
    a.Cmd("CreateLayer", {Imm(3), ghost, Imm(0)});
    a.Cmd("CreateLayer", {Imm(4), good, Imm(0)});
    a.Cmd("CreateLayer", {Imm(5), grey, Imm(0)});
    a.Cmd("CreateLayer", {Imm(6), cutShort, Imm(0)});
    a.Cmd("CreateLayer", {Imm(7), wisp, Imm(0)});
  }
  const std::string err = RunCapturingStderr(a.End());
  EXPECT_EQ(Count(err, "kesto: picture \"sky\" has no readable .epa, .tga or .bmp file"), 1u) << err;
  // Each refused file says why, as kesto-build would.
  EXPECT_EQ(Count(err,
                  "kesto: picture file \"broken.tga\" is refused: not a picture the engine reads: no EPA or BMP "
                  "magic, and no TGA header\n"),
            1u)
      << err;
  EXPECT_EQ(Count(err,
                  "kesto: picture file \"grey.bmp\" is refused: an 8-bit BMP, which the engine reads only as a "
                  "mask: save a picture at 24 or 32 bits\n"),
            1u)
      << err;
  EXPECT_EQ(Count(err,
                  "kesto: picture file \"cut.tga\" is refused: a TGA cut short: its header states 4 x 4 pixels "
                  "of 24 bits, 48 bytes from byte 18, but the file has 38 bytes\n"),
            1u)
      << err;
  EXPECT_EQ(Count(err, "kesto: definition \"ghost\" names a src picture that cannot be loaded"), 1u) << err;
  EXPECT_EQ(Count(err, "kesto: definition \"wisp\" names a src picture that cannot be loaded"), 1u) << err;
  // The usable picture must not turn up in any message, so the search is for the bare name.
  EXPECT_EQ(Count(err, "good"), 0u) << err;
  // A refused file gets two lines: the reason for the refusal above, and this one for the name
  // left without a picture.
  EXPECT_EQ(Count(err, "kesto: picture \"broken\" has no readable"), 1u) << err;
  EXPECT_EQ(Count(err, "kesto: picture \"grey\" has no readable"), 1u) << err;
  EXPECT_EQ(Count(err, "kesto: picture \"cut\" has no readable"), 1u) << err;
  // One line each for sky, ghost and wisp, two each for broken, grey and cut: 3 + 6 = 9. Any extra
  // message fails here even if its text is not searched for above.
  EXPECT_EQ(Count(err, "\n"), 9u) << err;
}

// A layer made from a number the file-name table does not reach shows
// nothing; stderr says which number. Names are printed with "/" between
// their folders, however the game wrote them.
TEST_F(UnusableData, AFileNumberPastTheTableAndFoldersAreSaidAsPrinted) {
  ScenarioAssembler a;
  // This is the only name the scenario adds, which gives the "1 names" expected below and puts 99
  // past the end.
  const int32_t nested = a.File("sub\\gone");
  a.Cmd("CreateLayer", {Imm(1), 99, Imm(0)});
  a.Cmd("CreateLayer", {Imm(2), nested, Imm(0)});
  const std::string err = RunCapturingStderr(a.End());
  EXPECT_EQ(Count(err, "kesto: file number \"99\" is past the file-name table of filename.dat (1 names)"), 1u) << err;
  EXPECT_EQ(Count(err, "kesto: picture \"sub/gone\" has no readable"), 1u) << err;
  // No message may show the game's own separator, not just the one checked above.
  EXPECT_EQ(Count(err, "\\"), 0u) << err;
}

}  // namespace
