// Commands that reach outside the script: the auto-click posted to the main
// window, the program launch request and the folder the file manager shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "base/base_paths.h"
#include "base/external_programs.h"
#include "base/frame_clock.h"
#include "base/main_window_state.h"
#include "platform/process.h"
#include "platform/window.h"
#include "support/program_recorder.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/temp_game_folder.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// Tests script commands whose effect shows outside the interpreter. The auto-click is followed
// through the message queue to a window procedure that counts clicks in these globals, so they are
// zeroed before the script runs. The launch, folder and mixer tests put recorder programs in a
// temporary game folder, run the command, then wait for the record of the arguments received.
// Launches left for the exit are checked in g_LaunchOnExit instead.
int g_Clicks = 0;
LPARAM g_ClickParam = 0;

// Only the button-up message counts, so a press and its release make one click.
LRESULT RecordClicks(platform::WindowHandle, uint32_t msg, WPARAM, LPARAM lParam) {
  if (msg == WM_LBUTTONUP) {
    ++g_Clicks;
    g_ClickParam = lParam;
  }
  return 0;
}

TEST(ProgramCommands, AutoClickPostsOnceItsTimeHasCome) {
  ScriptHarness h;
  g_Clicks = 0;
  g_ClickParam = 0;
  platform::ResetMessageQueue();
  SetMainWindowHandle(platform::CreateMainWindow("KESTO", 0, 0, 320, 200, false, &RecordClicks));
  ASSERT_NE(g_hWnd, 0u);
  ScenarioAssembler a;
  Label loop = a.NewLabel();
  a.Cmd("SetAutoClickTime", {Imm(3000)});
  a.Bind(loop).Cmd("AutoClick").TimedWait(Imm(1)).Jump(loop);
  ASSERT_TRUE(h.Install(a));
  h.Run();
  const uint32_t start = GetFrameTime();
  uint32_t firstClickAt = 0;
  int32_t exitCode = 0;
  // The pass limit turns a click that never comes into a failed check below instead of an endless
  // loop. Each pass steps the script first and then pumps, so a click posted in that step can be
  // seen in the same pass.
  for (int i = 0; i < 400 && g_Clicks == 0; ++i) {
    h.Step();
    platform::PumpMessages(&exitCode);
    if (g_Clicks > 0) firstClickAt = GetFrameTime();
  }
  ASSERT_EQ(g_Clicks, 1);
  EXPECT_EQ(g_ClickParam, -1);  // a click at no position
  EXPECT_GE(firstClickAt - start, 3000u);
  // The script tries the click once per loop, so it may land a little after 3000 ms; three frames
  // of delay are allowed.
  EXPECT_LT(firstClickAt - start, 3000u + 3 * kFrameLengthMs);
  platform::DestroyWindow(g_hWnd);
  ResetMainWindowState();
  platform::ShutdownWindowSystem();
}

class ProgramCommandsInGame : public ::testing::Test {
 protected:
  // Only our stand-ins are on PATH.
  void SetUp() override { testing_support::UseFolderForPrograms(game_); }
  // Declared before h_, so it is constructed first and destroyed last.
  TempGameFolder game_;
  ScriptHarness h_;
};

TEST_F(ProgramCommandsInGame, LaunchRequestForExitOrAtOnce) {
  // A zero third operand only stores the request. Any nonzero flag is meant to be kept as 1, as 7
  // shows.
  const struct {
    int32_t flag;
    int32_t enabled;
    int32_t storedFlag;
  } later[] = {{0, 1, 0}, {7, 1, 1}};
  for (const auto& c : later) {
    ScenarioAssembler a;
    const int32_t file = a.File("next.txt");
    a.Cmd("LaunchProgram", {file, Imm(c.flag), Imm(0)}).End();
    ASSERT_TRUE(h_.Install(a));
    h_.Run();
    EXPECT_EQ(g_LaunchOnExit.enabled, c.enabled);
    EXPECT_EQ(g_LaunchOnExit.flag, c.storedFlag);
    EXPECT_STREQ(g_LaunchOnExit.fileName, "next.txt");
  }
  // A file number that names no file leaves the request; 0x01001B01 clears it.
  ScenarioAssembler none;
  none.File("next.txt");
  // Only one file is named here, so 9 matches none, and the request checked next is the one left
  // by the loop's last pass.
  none.Cmd("LaunchProgram", {9, Imm(1), Imm(0)}).End();
  ASSERT_TRUE(h_.Install(none));
  h_.Run();
  EXPECT_EQ(g_LaunchOnExit.enabled, 1);
  EXPECT_EQ(h_.RunOne("ClearLaunch"), kWaitEnd);
  EXPECT_EQ(g_LaunchOnExit.enabled, 0);

  // At once: the starter gets this program, the file's path and the flag "0"
  // as separate arguments, and the request is gone afterwards.
  WriteRecorder(game_, "starter", game_.PathOf("handed"));
  ScenarioAssembler now;
  // The space and the semicolon would split this name if a shell read it; the record must show it
  // whole, as one argument.
  const int32_t file = now.File("my game; rm -rf.txt");
  now.Cmd("LaunchProgram", {file, Imm(1), Imm(1)}).End();
  ASSERT_TRUE(h_.Install(now));
  h_.Run();
  EXPECT_EQ(WaitForRecord(game_, "handed"),
            platform::OwnProgramPath() + "|" + game_.PathOf("my game; rm -rf.txt") + "|0|");
  EXPECT_EQ(g_LaunchOnExit.enabled, 0);
}

TEST_F(ProgramCommandsInGame, FolderStaysInsideTheGame) {
  WriteRecorder(game_, "bin/xdg-open", game_.PathOf("opened"));
  game_.MakeFolder("save/shots");
  ScenarioAssembler bad;
  const int32_t up = bad.Text("..\\");
  bad.Cmd("OpenFolder", {0, up}).End();
  ASSERT_TRUE(h_.Install(bad));
  h_.Run();

  ScenarioAssembler a;
  const int32_t shots = a.File("shots\\");
  const int32_t save = a.Text("save\\");
  // The file operand comes first but the folder text leads the path: "save\" and "shots\" join as
  // save/shots/, with the backslashes turned into slashes.
  a.Cmd("OpenFolder", {shots, save}).End();
  ASSERT_TRUE(h_.Install(a));
  h_.Run();
  EXPECT_EQ(WaitForRecord(game_, "opened"), game_.PathOf("save/shots/") + "|");
}

TEST_F(ProgramCommandsInGame, VolumeMixerStartsWithoutArguments) {
  EXPECT_EQ(h_.RunOne("OpenVolumeMixer"), kWaitEnd);  // none installed: the script goes on
  WriteRecorder(game_, "bin/pavucontrol", game_.PathOf("mixer"));
  EXPECT_EQ(h_.RunOne("OpenVolumeMixer"), kWaitEnd);
  // A lone bar is the record of a start with no arguments.
  EXPECT_EQ(WaitForRecord(game_, "mixer"), "|");
}

}  // namespace
