#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/app_shell.h"
#include "app/engine_lifecycle.h"
#include "app/main_window.h"
#include "base/base_paths.h"
#include "base/base_state.h"
#include "base/data_file_digests.h"
#include "base/frame_clock.h"
#include "base/game_ini.h"
#include "core/capacities.h"
#include "core/window_messages.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"
#include "platform/single_instance.h"
#include "platform/window.h"
#include "support/archive_writer.h"
#include "support/sample_game.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/stderr_lines.h"
#include "support/temp_game_folder.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"

namespace {

using testing_support::Imm;
using testing_support::LinesNaming;
using testing_support::ScenarioAssembler;
using testing_support::ScenarioFiles;
using testing_support::ScriptHarness;
using testing_support::TempGameFolder;

// "游戏文件缺失！"
const char kGameIniMissing[] = "\xD3\xCE\xCF\xB7\xCE\xC4\xBC\xFE\xC8\xB1\xCA\xA7\xA3\xA1";
// "检查到游戏文件缺失，请放入游戏目录下运行！"
const char kScenarioMissing[] =
    "\xBC\xEC\xB2\xE9\xB5\xBD\xD3\xCE\xCF\xB7\xCE\xC4\xBC\xFE\xC8\xB1\xCA\xA7\xA3\xAC\xC7\xEB\xB7"
    "\xC5\xC8\xEB\xD3\xCE\xCF\xB7\xC4\xBF\xC2\xBC\xCF\xC2\xD4\xCB\xD0\xD0\xA3\xA1";

// "ウィンドウ作成エラー"
const char kWindowError[] = "\xA5\xA6\xA5\xA3\xA5\xF3\xA5\xC9\xA5\xA6\xD7\xF7\xB3\xC9\xA5\xA8\xA5\xE9\xA9`";

class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Threads of the GL driver (rasteriser workers, the shader-cache writer)
    // torn down at exit while the leak checker stops the process now and then
    // crash the checker itself.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    lockName_ = "kesto-test-winmain-" + std::to_string(getpid());
    g_InstanceLockName = lockName_.c_str();
    platform::ResetPlatformState();
    platform::UseManualClock(true, 0);  // the harness's clock, as it made it
    ReleaseBaseData();
    platform::UseRecordingMessageBoxes(true);
  }
  void TearDown() override {
    platform::ResetPlatformState();
    ReleaseBaseData();
    ReleaseSystemData();
    EXPECT_EQ(chdir("/"), 0);
  }
  // Runs on the game folder with the scenario that LoadScenario finds, at
  // real 17 ms frames.
  int RunWith(const ScenarioAssembler& a) {
    if (!harness_.Install(a)) return -1;
    a.WriteTo(folder_);
    platform::UseManualClock(false);
    return Run(folder_.Path());
  }
  int Run(const std::string& folder) {
    std::string program = "kesto";
    char* argv[] = {program.data(), const_cast<char*>(folder.c_str()), nullptr};
    return WinMain(2, argv);
  }
  std::string lockName_;
  TempGameFolder folder_;
  ScriptHarness harness_;
};

TEST_F(WinMainTest, EmptyFolderShowsTheMissingScenarioBoxAndExits) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(folder_.Path()), kExitStartupFailed);
  // stderr names what is missing, where the boxes keep the game's own texts.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kesto: GAME.ini is missing from the game folder \"" + folder_.Path() + "/\""), std::string::npos)
      << err;
  EXPECT_NE(err.find("kesto: scenario.dat is missing"), std::string::npos) << err;
  const auto& boxes = platform::RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, kGameIniMissing);  // start-up goes on after this one
  EXPECT_EQ(boxes[1].text, kScenarioMissing);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.caption, "KESTO");
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.type, MB_OK);
  }
  EXPECT_EQ(std::string(g_BaseDir), folder_.Path() + "/");
  EXPECT_FALSE(platform::HoldsInstanceLock());  // released on the way out
}

TEST_F(WinMainTest, ChangedDataFileStopsWithTheDigestBox) {
  folder_.WriteText("GAME.ini", "title = \"My Game\"\r\n");
  // A build made for other data: the digest of "GAME.ini" does not match.
  std::strcpy(g_DataFileDigests[0], "00000000000000000000000000000000");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(folder_.Path()), kExitStartupFailed);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kesto: GAME.ini is not the file this build of the engine was made for"), std::string::npos)
      << err;
  const auto& boxes = platform::RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "GGGGGG");
  EXPECT_EQ(boxes[0].caption, "My Game");  // the title is known by then
  EXPECT_FALSE(platform::HoldsInstanceLock());
}

// The check hashes a file's first 8192 bytes only, so a file of any size
// takes part: the line names the file that differs, not one that is there
// but large.
TEST_F(WinMainTest, TheDigestLineNamesTheFileThatDiffers) {
  folder_.WriteText("GAME.ini", "title = \"My Game\"\r\n");
  folder_.WriteText("BGM.dat", "");
  std::filesystem::resize_file(folder_.PathOf("BGM.dat"), 600u << 20);  // sparse
  const struct {
    const char* what;
    int file;
    const char* line;
  } cases[] = {
      {"a large file that differs", 2, "kesto: BGM.dat is not the file this build of the engine was made for"},
      {"a file that is not there", 3, "kesto: SE.dat is missing from the game folder"},
  };
  for (const auto& c : cases) {
    ResetDataFileDigests();
    std::strcpy(g_DataFileDigests[c.file], "00000000000000000000000000000000");
    platform::ClearRecordedMessageBoxes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(folder_.Path()), kExitStartupFailed) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.line), std::string::npos) << c.what << ": " << err;
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u) << c.what;
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, "GGGGGG") << c.what;
  }
  ResetDataFileDigests();
}

TEST_F(WinMainTest, MissingFolderIsAMissingScenario) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run("/nonexistent/kesto-game"), kExitStartupFailed);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kesto: the game folder \"/nonexistent/kesto-game\" does not exist"), std::string::npos) << err;
  ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, kScenarioMissing);
}

TEST_F(WinMainTest, HelpPrintsTheUsageAndStartsNothing) {
  for (const char* option : {"--help", "-h"}) {
    std::memset(g_BaseDir, 0, sizeof g_BaseDir);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(option), 0) << option;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("usage: kesto [GAME_FOLDER]\n", 0), 0u) << out;
    EXPECT_TRUE(platform::RecordedMessageBoxes().empty()) << option;
    EXPECT_EQ(g_BaseDir[0], '\0') << option;
    EXPECT_FALSE(platform::HoldsInstanceLock()) << option;
  }
}

// A second argument is a mistake said as one, not ignored: nothing starts.
TEST_F(WinMainTest, AnArgumentTooManyIsAUsageError) {
  std::string program = "kesto";
  std::string extra = "extra";
  char* argv[] = {program.data(), const_cast<char*>(folder_.Path().c_str()), extra.data(), nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(3, argv), kExitUsage);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kesto: \"extra\" is one argument too many"), std::string::npos) << err;
  EXPECT_NE(err.find("usage: kesto [GAME_FOLDER]"), std::string::npos) << err;
  EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
  EXPECT_FALSE(platform::HoldsInstanceLock());
}

// The engine started on a source folder says what it is and what to run.
TEST_F(WinMainTest, ASourceFolderIsNamedAsOne) {
  folder_.WriteText("GAME.ini", "title = Sky\n");
  folder_.WriteText("scenario.txt", "End\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(folder_.Path()), kExitStartupFailed);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kesto: \"" + folder_.Path() +
                     "/\" is a source folder (it holds scenario.txt, not "
                     "scenario.dat): make the game with kesto-build"),
            std::string::npos)
      << err;
}

// Line ids numbered by chapter (3 x 65536 and on), built by kesto-build,
// start and play to the end.
TEST_F(WinMainTest, AGameWithIdsNumberedByChapterStarts) {
  TempGameFolder src;
  src.WriteText("GAME.ini", "title = Chapters\n");
  src.WriteText("scenario.txt",
                "Jump @start\n"
                "chapter3:\n"
                "Message 0 0 \"Chapter three.\" $0x30000 0 0\n"
                "Message 0 0 \"Chapter four.\" 4001 0 0\n"
                "End\n"
                "start:\n"
                "TimedWait 50\n"
                "End\n");
  const std::string out = src.PathOf("out");
  ASSERT_EQ(std::system((testing_support::BuildFolder() + "kesto-build " + src.Path() + " " + out).c_str()), 0);
  platform::UseManualClock(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(out), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(platform::RecordedMessageBoxes().empty()) << err;
  EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
}

TEST_F(WinMainTest, SecondStartRaisesTheFirstAndExitsWithoutTouchingFiles) {
  ASSERT_EQ(platform::AcquireInstanceLock(lockName_.c_str()), platform::kInstanceLockHeld);
  std::memset(g_BaseDir, 0, sizeof g_BaseDir);
  EXPECT_EQ(Run("/nonexistent/kesto-game"), 0);
  EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
  EXPECT_EQ(g_BaseDir[0], '\0');
  int raised = 0;
  for (int i = 0; i < 50 && raised == 0; ++i) {
    raised = platform::TakeRaiseRequests();
    if (raised == 0) usleep(2000);
  }
  EXPECT_EQ(raised, 1);
  platform::ReleaseInstanceLock();
}

TEST_F(WinMainTest, OpensTheWindowAndClosesOnTheCloseMessage) {
  // Waiting before the window exists: the message is taken once the loop runs.
  const platform::WindowHandle window = platform::NextWindowHandle();
  platform::PostWindowMessage(window, WM_KESTO_CLOSE, 0, 0);
  EXPECT_EQ(RunWith(ScenarioAssembler().ClickWait(Imm(0)).End()), 0);
  EXPECT_EQ(g_hWnd, 0u);
  EXPECT_FALSE(platform::IsWindow(window));
  ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);  // only the missing "GAME.ini"
  EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, kGameIniMissing);
}

// Where the game window stood while the game played: read as the engine
// shuts down, before the window goes.
platform::WindowHandle g_WatchedWindow = 0;
int32_t g_PlayedX = -1, g_PlayedY = -1;
void (*g_FirstShutdownStep)() = nullptr;

// A first run has no system data: the window opens in the middle of the
// desktop, which is known before the window system is otherwise started.
TEST_F(WinMainTest, AFirstRunOpensTheWindowInTheMiddleOfTheDesktop) {
  ASSERT_FALSE(folder_.Exists("save"));
  g_WatchedWindow = platform::NextWindowHandle();
  g_FirstShutdownStep = g_EngineShutdownSteps[0].run;
  g_EngineShutdownSteps[0].run = [] {
    if (!platform::GetWindowPosition(g_WatchedWindow, &g_PlayedX, &g_PlayedY)) g_PlayedX = g_PlayedY = -1;
    g_FirstShutdownStep();
  };
  const int result = RunWith(ScenarioAssembler().TimedWait(Imm(50)).End());
  g_EngineShutdownSteps[0].run = g_FirstShutdownStep;
  EXPECT_EQ(result, 0);
  const platform::WindowRect desktop = platform::GetDesktopRect(0);
  ASSERT_GT(desktop.right, kScreenWidth) << "a desktop larger than the window";
  ASSERT_GT(desktop.bottom, kScreenHeight) << "a desktop larger than the window";
  EXPECT_EQ(g_PlayedX, (desktop.right - kScreenWidth) / 2);
  EXPECT_EQ(g_PlayedY, (desktop.bottom - kScreenHeight) / 2);
  EXPECT_EQ(WindowPosX(g_WindowPos), (desktop.right - kScreenWidth) / 2);
  EXPECT_EQ(WindowPosY(g_WindowPos), (desktop.bottom - kScreenHeight) / 2);
}

// The video and GL drivers take their choice from the environment only in a
// process that has not started them yet: these starts run in a fresh process
// each, and the checks' results come back as its exit code.
TEST_F(WinMainTest, WindowThatCannotBeMadeShowsTheWindowErrorBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "kesto-no-such-driver", 1);
        const bool exited = RunWith(ScenarioAssembler().ClickWait(Imm(0)).End()) == kExitStartupFailed;
        const auto& boxes = platform::RecordedMessageBoxes();
        const bool boxShown =
            boxes.size() == 2u && boxes[1].text == kWindowError && boxes[1].caption == "KESTO" && boxes[1].owner == 0u;
        std::exit(exited && boxShown && !platform::HoldsInstanceLock() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WinMainTest, FailedEngineStartStillShutsDown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A driver that offers no OpenGL 3.3 core context: the display cannot start.
        setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
        setenv("MESA_GLSL_VERSION_OVERRIDE", "130", 1);
        const bool exited = RunWith(ScenarioAssembler().ClickWait(Imm(0)).End()) == kExitStartupFailed;
        const auto& boxes = platform::RecordedMessageBoxes();
        const bool boxShown = boxes.size() == 2u && boxes[1].text == kWindowError;
        // The shutdown ran all the same: the system data was written.
        std::exit(exited && boxShown && folder_.Exists("save/syssave.chs") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WinMainTest, RunsFramesUntilTheScriptEnds) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunWith(ScenarioAssembler().TimedWait(Imm(200)).End()), 0);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(g_hWnd, 0u);
  // 200 ms of frame time went by in frames of 17 ms, never faster than real time.
  EXPECT_GE(GetFrameTime(), 17u + 200u);
  EXPECT_LE(GetFrameTime(), static_cast<uint32_t>(took.count()) + 34u);
}

// With no audio device the sound thread runs on the null output, and the
// game plays to its end as with one.
TEST_F(WinMainTest, PlaysToTheEndWithoutAnAudioDevice) {
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  const std::string before = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "kesto-no-such-device", 1);
  platform::ChooseAudioOutput(platform::AudioOutputChoice::kDevice);
  EXPECT_EQ(RunWith(ScenarioAssembler().TimedWait(Imm(100)).End()), 0);
  EXPECT_EQ(platform::OpenedAudioOutput(), platform::AudioOutputChoice::kNull);
  EXPECT_FALSE(platform::IsAudioOutputOpen());  // the shutdown stopped the thread
  EXPECT_GE(GetFrameTime(), 17u + 100u);
  if (saved) {
    setenv("SDL_AUDIODRIVER", before.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

// A damaged scenario still ends the game, but says where it is damaged, on
// the screen and on stderr, and the program does not report success.
TEST_F(WinMainTest, DamagedScenarioNamesTheFileAndOffsetAndFails) {
  struct Case {
    const char* what;
    std::vector<uint8_t> scenario;
    const char* offset;
  };
  ScenarioFiles good = ScenarioAssembler().TimedWait(Imm(10)).TimedWait(Imm(10)).End().Build();
  std::vector<uint8_t> cut = good.scenario;
  cut.resize(50);  // half of the end instruction is left: the script runs off the code
  ScenarioFiles badOperand = ScenarioAssembler()
                                 .TimedWait(Imm(10))
                                 .Set(testing_support::Var(1, 0), testing_support::BadSource(7))
                                 .End()
                                 .Build();
  ScenarioFiles noise = ScenarioAssembler().Word(0x0BADC000).Word(0x5EED0000).Build();
  const Case cases[] = {
      {"cut to 50 bytes", cut, "0x00000034"},
      {"invalid operand", badOperand.scenario, "0x00000028"},
      {"random code", noise.scenario, "0x00000020"},
  };
  for (const Case& c : cases) {
    platform::ClearRecordedMessageBoxes();
    folder_.WriteFile("scenario.dat", c.scenario);
    folder_.WriteFile("filename.dat", good.filenames);
    folder_.WriteFile("textdata.bin", good.textdata);
    platform::UseManualClock(false);
    testing::internal::CaptureStderr();
    EXPECT_NE(Run(folder_.Path()), 0) << c.what;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("scenario.dat"), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find(c.offset), std::string::npos) << c.what << ": " << err;
    const auto& boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u) << c.what;  // the missing "GAME.ini", then the script's stop
    EXPECT_NE(boxes[1].text.find("scenario.dat"), std::string::npos) << c.what << ": " << boxes[1].text;
    EXPECT_NE(boxes[1].text.find(c.offset), std::string::npos) << c.what << ": " << boxes[1].text;
    EXPECT_NE(boxes[1].owner, 0u) << c.what;  // over the game's window
    EXPECT_EQ(g_hWnd, 0u) << c.what;
  }
}

// Start-up names the scenario file it could not take and why: an archive
// entry that runs past its archive is there but damaged, not missing, and a
// file past the scenario's limit is refused before a byte of it is read.
TEST_F(WinMainTest, AScenarioThatCannotBeTakenIsNamedWithItsReason) {
  ScenarioFiles good = ScenarioAssembler().TimedWait(Imm(10)).End().Build();
  {
    SCOPED_TRACE("entry past the archive");
    std::vector<uint8_t> archive = testing_support::BuildArchive(
        {{"filename.dat", good.filenames}, {"textdata.bin", good.textdata}, {"scenario.dat", good.scenario}});
    archive.resize(archive.size() - 8);
    folder_.WriteFile("archive.chs", archive);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(folder_.Path()), kExitStartupFailed);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kesto: scenario.dat is in \"archive.chs\", but its entry there runs past the end of the "
                       "archive"),
              std::string::npos)
        << err;
    EXPECT_EQ(platform::RecordedMessageBoxes().back().text, kScenarioMissing);
  }
  {
    SCOPED_TRACE("two gigabytes");
    platform::ClearRecordedMessageBoxes();
    std::filesystem::remove(folder_.PathOf("archive.chs"));
    folder_.WriteFile("filename.dat", good.filenames);
    folder_.WriteFile("textdata.bin", good.textdata);
    folder_.WriteFile("scenario.dat", good.scenario);
    std::filesystem::resize_file(folder_.PathOf("scenario.dat"), 2147483648ull);
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const long before = use.ru_maxrss;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(folder_.Path()), kExitStartupFailed);
    const std::string err = testing::internal::GetCapturedStderr();
    getrusage(RUSAGE_SELF, &use);
    EXPECT_LT(use.ru_maxrss - before, 200 * 1024) << "kilobytes held at the peak";
    EXPECT_NE(err.find("kesto: scenario.dat is too large (2147483648 bytes; at most 2147418112)"), std::string::npos)
        << err;
    EXPECT_EQ(platform::RecordedMessageBoxes().back().text, kScenarioMissing);
  }
  {
    SCOPED_TRACE("empty entry of an archive that archive.ini lists");
    platform::ClearRecordedMessageBoxes();
    for (const char* name : {"scenario.dat", "filename.dat", "textdata.bin"}) {
      std::filesystem::remove(folder_.PathOf(name));
    }
    folder_.WriteFile("story.chs",
                      testing_support::BuildArchive(
                          {{"filename.dat", good.filenames}, {"textdata.bin", good.textdata}, {"scenario.dat", {}}}));
    folder_.WriteText("archive.ini", "file = story.chs\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(folder_.Path()), kExitStartupFailed);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kesto: scenario.dat is an empty entry of \"story.chs\""), std::string::npos) << err;
    EXPECT_EQ(platform::RecordedMessageBoxes().back().text, kScenarioMissing);
  }
}

// A FIFO where the save folder's files should be would block their open for
// ever: start-up goes on without them, each named once. A start that hangs
// ends on the alarm.
TEST_F(WinMainTest, FifosInTheSaveFolderNeitherHangTheStartNorStopIt) {
  folder_.MakeFolder("save/save");
  ASSERT_EQ(mkfifo(folder_.PathOf("save/syssave.chs").c_str(), 0644), 0);
  // The player options are "save\pconfig.dat" below the save folder.
  ASSERT_EQ(mkfifo(folder_.PathOf("save/save/pconfig.dat").c_str(), 0644), 0);
  alarm(120);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWith(ScenarioAssembler().TimedWait(Imm(10)).End()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  alarm(0);
  EXPECT_EQ(LinesNaming(err, "syssave.chs\" is not a regular file"), 1) << err;
  EXPECT_EQ(LinesNaming(err, "pconfig.dat\" is not a regular file"), 1) << err;
  EXPECT_TRUE(folder_.Exists("save/syssave.chs")) << "the system data is written at the end";
}

// A text of the game far larger than its kind's limit (sparse, 2 GB) is
// refused before it is read, said once with its limit, and the game plays on
// without it.
TEST_F(WinMainTest, OversizedTextsAreNamedWithTheirLimitAndTheGamePlaysOn) {
  for (const char* name : {"BGM.ini", "archive.ini", "Install.ini"}) {
    folder_.WriteText(name, "");
    std::filesystem::resize_file(folder_.PathOf(name), 2147483648ull);
  }
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const long before = use.ru_maxrss;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWith(ScenarioAssembler().TimedWait(Imm(10)).End()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  getrusage(RUSAGE_SELF, &use);
  EXPECT_LT(use.ru_maxrss - before, 200 * 1024) << "kilobytes held at the peak";
  EXPECT_EQ(LinesNaming(err,
                        "kesto: music list \"BGM.ini\" is too large (2147483648 bytes; at most 4194304): "
                        "the game plays without music definitions"),
            1)
      << err;
  EXPECT_EQ(LinesNaming(err,
                        "kesto: archive list \"archive.ini\" is too large (2147483648 bytes; at most 1048576): "
                        "the game runs without its archives"),
            1)
      << err;
  EXPECT_EQ(LinesNaming(err,
                        "kesto: install settings \"Install.ini\" is too large (2147483648 bytes; at most "
                        "4096): saves go to the default folder"),
            1)
      << err;
  EXPECT_TRUE(folder_.Exists("save/syssave.chs")) << "the default save folder";
}

}  // namespace

namespace {

TEST(ScenarioFormat, FormatRecordElseOldMarkerElseCurrent) {
  struct Case {
    int kind;  // 0 record, 1 old marker, 2 nothing, 3 both
    int32_t expected;
  };
  const Case cases[] = {{0, 1234}, {1, 990}, {2, 1000}, {3, 77}};
  for (const Case& c : cases) {
    ScriptHarness harness;
    ScenarioAssembler a;
    if (c.kind == 1 || c.kind == 3) a.OldFormat();
    if (c.kind == 0) a.Format(1234);
    if (c.kind == 3) a.Format(77);
    a.End();
    ASSERT_TRUE(harness.Install(a));
    EXPECT_EQ(ScenarioFormatValue(), c.expected) << c.kind;
  }
}

}  // namespace

namespace {

// The file layer first, then the configuration, the digest check, the save
// folder and the scenario, and the window last.
const std::vector<std::string> kStartupOrder = {
    "InitFileLock",
    "CreateFileIndex",
    "RegisterDataFolder graph",
    "RegisterDataFolder se",
    "RegisterDataFolder voice",
    "RegisterDataFolder bgm",
    "InitArchives",
    "LoadGameIni",
    "VerifyDataFileDigests",
    "ResolveSaveFolder",
    "LoadScenario",
    "ScenarioFormatValue",
    "CreateMainWindow",
};

std::vector<std::string> g_Calls;
std::vector<std::string> g_FailingSteps;

template <size_t I>
int RecordStartupStep() {
  const char* name = g_StartupSteps[I].name;
  g_Calls.push_back(name);
  return std::find(g_FailingSteps.begin(), g_FailingSteps.end(), name) == g_FailingSteps.end();
}

template <size_t... I>
void InstallRecorders(std::index_sequence<I...>) {
  ((g_StartupSteps[I].run = &RecordStartupStep<I>), ...);
}

struct Box {
  std::string text;
  std::string caption;
  bool operator==(const Box&) const = default;
};

class StartupStepOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lockName_ = "kesto-test-startup-steps-" + std::to_string(getpid());
    g_InstanceLockName = lockName_.c_str();
    platform::ResetPlatformState();
    ReleaseBaseData();
    platform::UseRecordingMessageBoxes(true);
    std::copy(std::begin(g_StartupSteps), std::end(g_StartupSteps), saved_);
    InstallRecorders(std::make_index_sequence<kStartupSteps>());
    std::strcpy(g_GameIni.caption, "My Game");
  }
  void TearDown() override {
    std::copy(std::begin(saved_), std::end(saved_), g_StartupSteps);
    platform::ResetPlatformState();
    ReleaseBaseData();
    EXPECT_EQ(chdir("/"), 0);
  }
  int Run() {
    g_Calls.clear();
    platform::ClearRecordedMessageBoxes();
    std::string program = "kesto";
    std::string folder = folder_.Path();
    char* argv[] = {program.data(), folder.data(), nullptr};
    return WinMain(2, argv);
  }
  static std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& box : platform::RecordedMessageBoxes()) {
      EXPECT_EQ(box.owner, 0u);
      EXPECT_EQ(box.type, MB_OK);
      boxes.push_back({box.text, box.caption});
    }
    return boxes;
  }
  std::string lockName_;
  TempGameFolder folder_;
  StartupStep saved_[kStartupSteps];
};

TEST_F(StartupStepOrderTest, FailuresShowTheirBoxesAndStopWhereTheyMust) {
  struct Case {
    std::vector<std::string> failing;
    const char* lastStep;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      // Without the file lock no file is opened: start-up ends at once.
      {{"InitFileLock"}, "InitFileLock", {}},
      // Only the window fails: every step ran, in order.
      {{"CreateMainWindow"}, "CreateMainWindow", {{kWindowError, "KESTO"}}},
      // A missing configuration is shown, and start-up goes on.
      {{"LoadGameIni", "CreateMainWindow"}, "CreateMainWindow", {{kGameIniMissing, "KESTO"}, {kWindowError, "KESTO"}}},
      // The title is known by the digest check.
      {{"VerifyDataFileDigests"}, "VerifyDataFileDigests", {{"GGGGGG", "My Game"}}},
      {{"LoadGameIni", "LoadScenario"}, "LoadScenario", {{kGameIniMissing, "KESTO"}, {kScenarioMissing, "KESTO"}}},
  };
  for (const Case& c : cases) {
    g_FailingSteps = c.failing;
    EXPECT_EQ(Run(), kExitStartupFailed) << c.lastStep;
    auto end = std::find(kStartupOrder.begin(), kStartupOrder.end(), c.lastStep) + 1;
    EXPECT_EQ(g_Calls, std::vector<std::string>(kStartupOrder.begin(), end)) << c.lastStep;
    EXPECT_EQ(Boxes(), c.boxes) << c.lastStep;
    EXPECT_FALSE(platform::HoldsInstanceLock()) << c.lastStep;
  }
}

}  // namespace
