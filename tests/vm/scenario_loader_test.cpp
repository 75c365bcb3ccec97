/*
 * Checks that a scenario loads from its three files, loose in the game folder or packed in an
 * archive, and that bad files are refused. Story assembles a small script, the test puts its files
 * under game_, LoadScenario reads them, and FramesToTheEnd plays the result. The failing cases
 * expect 0 from LoadScenario and never run the script.
 */
#include "vm/scenario_loader.h"

#include <gtest/gtest.h>

#include "script/wait_states.h"
#include "support/archive_writer.h"
#include "support/game_data_fixture.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/system_data.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

class ScenarioLoad : public GameDataTest {
 protected:
  // Sets a variable, waits two frames, adds to it and ends.
  static ScenarioAssembler Story(int32_t* text) {
    ScenarioAssembler a;
    a.File("bg\\room.png");
    *text = a.Text("\xC4\xE3\xBA\xC3");
    a.Set(Var(1, 0), Imm(40)).TimedWait(Imm(30)).Add(Var(1, 0), Imm(2)).End();
    return a;
  }

  // Runs the loaded scenario frame by frame until the frame step quits.
  static int FramesToTheEnd(ScriptHarness& h) {
    ResetScriptMachine();
    // The limit turns a script that never quits into a -1 result instead of a hanging test.
    for (int frames = 1; frames <= 100; ++frames) {
      if (h.Step() == -1) return frames;
    }
    return -1;
  }
};

TEST_F(ScenarioLoad, LooseFilesLoadAndRunToTheirEnd) {
  ScriptHarness h;
  int32_t text = 0;
  Story(&text).WriteTo(game_);
  ASSERT_EQ(LoadScenario(), 1);
  EXPECT_STREQ(GetFileNameEntry(1), "bg\\room.png");
  EXPECT_STREQ(GetTextData(text), "\xC4\xE3\xBA\xC3");
  // Frame 1 runs up to the wait; 30 ms are past on the third frame step after
  // it; the next frame step quits.
  EXPECT_EQ(FramesToTheEnd(h), 5);
  EXPECT_EQ(g_VarBank1[0], 42);
}

TEST_F(ScenarioLoad, FilesComeFromTheArchiveWhenNotLoose) {
  ScriptHarness h;
  int32_t text = 0;
  // Built in memory only: no loose copy is written, so the archive is what the load has to read.
  ScenarioFiles files = Story(&text).Build();
  WriteArchive(game_, "archive.chs",
               {{"scenario.dat", files.scenario}, {"filename.dat", files.filenames}, {"textdata.bin", files.textdata}});
  ASSERT_EQ(LoadScenario(), 1);
  EXPECT_STREQ(GetTextData(text), "\xC4\xE3\xBA\xC3");
  EXPECT_GT(FramesToTheEnd(h), 0);
  EXPECT_EQ(g_VarBank1[0], 42);
}

TEST_F(ScenarioLoad, MissingOrBadFilesFailTheLoad) {
  const char* names[] = {"scenario.dat", "filename.dat", "textdata.bin"};
  for (const char* missing : names) {
    ScriptHarness h;
    int32_t text = 0;
    ScenarioFiles files = Story(&text).Build();
    for (const char* n : names) {
      // Comparing pointers is enough, as both come from the same names array.
      if (n == missing) continue;
      std::string name(n);
      game_.WriteFile(name, name == "scenario.dat"   ? files.scenario
                            : name == "filename.dat" ? files.filenames
                                                     : files.textdata);
    }
    EXPECT_EQ(LoadScenario(), 0) << missing;
    // Files left from this round would supply the one that the next round means to be missing.
    std::remove(game_.PathOf("scenario.dat").c_str());
    std::remove(game_.PathOf("filename.dat").c_str());
    std::remove(game_.PathOf("textdata.bin").c_str());
  }
  ScenarioFiles files = ScenarioAssembler().End().Build();
  // 20 bytes are less than the 32-byte header, while the other two files stay whole, so only the
  // scenario can cause the refusal.
  files.scenario.resize(20);
  game_.WriteFile("scenario.dat", files.scenario);
  game_.WriteFile("filename.dat", files.filenames);
  game_.WriteFile("textdata.bin", files.textdata);
  EXPECT_EQ(LoadScenario(), 0);
}

TEST_F(ScenarioLoad, HeaderCountBeyondTheCodeIsRefusedBeforeAnythingIsSized) {
  ScriptHarness h;
  ScenarioFiles files = ScenarioAssembler().End().Build();
  // 4 KB of noise whose message-id word asks for 1.7 billion bits.
  std::vector<uint8_t> noise(4096);
  // A fixed seed gives the same noise on every run.
  uint32_t state = 99;
  for (uint8_t& b : noise) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 16);
  }
  // The word at offset 12 is little-endian, so these bytes read 0x65000000 = 1,694,498,816, far
  // above the largest accepted id, 0xFFFFFF.
  noise[12] = 0x00;
  noise[13] = 0x00;
  noise[14] = 0x00;
  noise[15] = 0x65;
  game_.WriteFile("scenario.dat", noise);
  game_.WriteFile("filename.dat", files.filenames);
  game_.WriteFile("textdata.bin", files.textdata);
  // Freed first, so that the null pointer after the load shows that nothing was allocated on the
  // way to the refusal.
  FreeSystemData();
  EXPECT_EQ(LoadScenario(), 0);
  EXPECT_EQ(g_SystemData, nullptr);
  EXPECT_EQ(g_SystemDataSize, 1024u);
}

}  // namespace
