#include "base/external_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/base_paths.h"
#include "platform/process.h"
#include "support/program_recorder.h"
#include "support/temp_game_folder.h"

using testing_support::TempGameFolder;
using testing_support::WaitForRecord;
using testing_support::WriteRecorder;

namespace {

class ExternalProgramsTest : public ::testing::Test {
 protected:
  // Only our stand-ins are on PATH.
  void SetUp() override { testing_support::UseFolderForPrograms(game_); }
  TempGameFolder game_;
};

TEST_F(ExternalProgramsTest, FolderOpensThroughXdgOpenAsOneArgument) {
  WriteRecorder(game_, "bin/xdg-open", game_.PathOf("opened"));
  game_.MakeFolder("Save Data");
  // The name differs from the folder on disk in case and ends in a backslash; the program must
  // receive the real path. A path that climbs out of the game folder is refused below.
  EXPECT_EQ(OpenFolderInExplorer("save data\\", nullptr), 1);
  EXPECT_EQ(WaitForRecord(game_, "opened"), game_.PathOf("Save Data/") + "|");
  EXPECT_EQ(OpenFolderInExplorer("..\\..", nullptr), 0);
}

TEST_F(ExternalProgramsTest, VolumeMixerIsTheFirstFound) {
  EXPECT_EQ(OpenVolumeMixer(), 0);
  WriteRecorder(game_, "bin/pwvucontrol", game_.PathOf("pw"));
  EXPECT_EQ(OpenVolumeMixer(), 1);
  EXPECT_EQ(WaitForRecord(game_, "pw"), "|");  // started with no arguments
  // The first mixer is still in place, so a record from this one shows that pavucontrol is tried
  // before pwvucontrol.
  WriteRecorder(game_, "bin/pavucontrol", game_.PathOf("pa"));
  EXPECT_EQ(OpenVolumeMixer(), 1);
  EXPECT_EQ(WaitForRecord(game_, "pa"), "|");
}

TEST_F(ExternalProgramsTest, LaunchOnExitStartsStarterWithArguments) {
  EXPECT_EQ(RunLaunchOnExit(), 0);  // nothing requested
  // The flag 5 is stored as 1.
  SetLaunchOnExit("next game.txt", 5);
  EXPECT_EQ(g_LaunchOnExit.enabled, 1);
  EXPECT_EQ(RunLaunchOnExit(), 0);  // no starter in the game folder
  game_.WriteText("starter", "not executable");
  EXPECT_EQ(RunLaunchOnExit(), 0);
  WriteRecorder(game_, "starter", game_.PathOf("handed"));
  EXPECT_EQ(RunLaunchOnExit(), 1);
  EXPECT_EQ(WaitForRecord(game_, "handed"), platform::OwnProgramPath() + "|" + game_.PathOf("next game.txt") + "|1|");

  SetLaunchOnExit("../outside", 0);
  EXPECT_EQ(RunLaunchOnExit(), 0);
  // A null name clears the request even with the flag set, and the earlier file name must not
  // linger.
  SetLaunchOnExit(nullptr, 1);
  EXPECT_EQ(g_LaunchOnExit.enabled, 0);
  EXPECT_EQ(g_LaunchOnExit.fileName[0], 0);
}

TEST_F(ExternalProgramsTest, RunProgramPassesArgumentsAndWaits) {
  EXPECT_EQ(RunProgram(nullptr, {}, 1), 0);
  // With -c, the shell takes the next argument as $0, here the file to write, and the one after it
  // as $1. The final 1 makes the call wait, so the file is complete when it is read. The quotes
  // and blanks in the text must arrive unchanged as one argument.
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$0\"", game_.PathOf("r"), "a \"b\" c"}, 1), 1);
  EXPECT_EQ(game_.ReadFile("r"), testing_support::BytesOf("a \"b\" c"));
  EXPECT_EQ(RunProgram("missing-program", {}, 0), 0);
}

}  // namespace
