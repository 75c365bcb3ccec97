/*
 * Pins the order in which the engine's start, reset and shutdown tables are run, without doing the
 * real work. The fixture swaps each step's function for a recorder that appends the step's name to
 * a shared log, runs the engine's own drivers, and compares the log with the expected lists. One
 * start step can be told to fail, which shows where the start stops and that a window whose start
 * failed is shut down once. The step tables are global, so the real functions are saved before the
 * swap and restored after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/engine_lifecycle.h"
#include "app/main_window.h"
#include "core/capacities.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"

namespace {

// The order a start must keep: the play state of every folder is reset only
// after graphics, text, sound, the opcode tables and the call stack exist.
const std::vector<std::string> kStartOrder = {
    "InitGraphics",       "InitTextSystem",          "StartSoundThread",
    "SetBgmVolume",       "SetSeGroupVolume",        "SetSeGroupVolume",
    "LoadMovieTextureLibrary", "InitOpcodeRegistry", "InitCallStack",
    "ResetEngineState",   "SetAutoAdvanceWait",      "FadeMessageWindowObjects",
    "LoadEffectPlugin",
};

// The folders reset bottom up, in the order of the layers.
const std::vector<std::string> kResetOrder = {
    "base", "system_data", "sound", "vm",      "graphics", "movie",
    "text", "ui",          "effects", "save",  "script",   "app",
};

// The system data is written before sound, text and graphics stop, and the
// script tables and scenario go only after them.
const std::vector<std::string> kShutdownOrder = {
    "ClearSnow",           "ClearPetals",          "ClearRain",
    "FreeScriptLists",     "LeaveMenuContext",     "DeleteMouseCursor",
    "DestroyMotionQueue",  "FreeControls",         "DeleteAllPopupMenus",
    "FreeKeyMapList",      "DeleteAllHoverAreas",  "DestroyAllHitRegions",
    "WriteSystemData",     "StopSoundThread",      "ShutdownTextSystem",
    "ShutdownGraphics",    "UnloadMovieTextureLibrary", "FreeCallStack",
    "FreeEventHandlerTables", "FreeScenario",      "FreeSystemData",
    "FreeSaveBuffers",     "ShutdownBacklog",
};

// The log is global because a step is a plain function pointer and carries no object to write to.
std::vector<std::string> g_Calls;
// Names the start step that is to report failure; SetUp clears it, so by default the recorders
// report success.
std::string g_FailingStep;

// The index is a template parameter because the step's signature has no room for one: each slot
// gets its own function, which knows which name to note.
template <size_t I>
int RecordStartStep(platform::WindowHandle) {
  g_Calls.push_back(g_EngineInitSteps[I].name);
  // The name is noted before the result is returned, so a failing step is itself the last entry of
  // the log. 0 ends the start, 1 lets it go on.
  return g_FailingStep == g_EngineInitSteps[I].name ? 0 : 1;
}

// Shutdown steps return nothing, so there is no failure to play here.
template <size_t I>
void RecordShutdownStep() {
  g_Calls.push_back(g_EngineShutdownSteps[I].name);
}

template <size_t I>
void RecordResetStep() {
  g_Calls.push_back(g_EngineResetSteps[I].name);
}

// The fold expression makes one assignment per index. Only run is replaced; name stays, since the
// recorders read it when called.
template <size_t... I>
void InstallStartRecorders(std::index_sequence<I...>) {
  ((g_EngineInitSteps[I].run = &RecordStartStep<I>), ...);
}

template <size_t... I>
void InstallShutdownRecorders(std::index_sequence<I...>) {
  ((g_EngineShutdownSteps[I].run = &RecordShutdownStep<I>), ...);
}

template <size_t... I>
void InstallResetRecorders(std::index_sequence<I...>) {
  ((g_EngineResetSteps[I].run = &RecordResetStep<I>), ...);
}

// Every engine step replaced by one that only notes its name; the real
// steps come back afterwards.
class EngineStepOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    platform::ResetPlatformState();
    platform::UseRecordingMessageBoxes(true);
    // The tables are copied before the recorders go in; copied later, TearDown would put the
    // recorders back as if they were the real steps.
    std::copy(std::begin(g_EngineInitSteps), std::end(g_EngineInitSteps), savedStart_);
    std::copy(std::begin(g_EngineShutdownSteps), std::end(g_EngineShutdownSteps), savedShutdown_);
    std::copy(std::begin(g_EngineResetSteps), std::end(g_EngineResetSteps), savedReset_);
    InstallStartRecorders(std::make_index_sequence<kEngineInitSteps>());
    InstallShutdownRecorders(std::make_index_sequence<kEngineShutdownSteps>());
    InstallResetRecorders(std::make_index_sequence<kEngineResetSteps>());
    g_Calls.clear();
    g_FailingStep.clear();
  }
  void TearDown() override {
    std::copy(std::begin(savedStart_), std::end(savedStart_), g_EngineInitSteps);
    std::copy(std::begin(savedShutdown_), std::end(savedShutdown_), g_EngineShutdownSteps);
    std::copy(std::begin(savedReset_), std::end(savedReset_), g_EngineResetSteps);
    platform::ShutdownWindowSystem();
    platform::ResetPlatformState();
  }
  // The start steps up to and including the named one.
  static std::vector<std::string> StartUpTo(const std::string& last) {
    // The name must be in kStartOrder, because end + 1 is taken without a check. The first match
    // counts: for "InitCallStack" the result is the first nine names.
    auto end = std::find(kStartOrder.begin(), kStartOrder.end(), last);
    return std::vector<std::string>(kStartOrder.begin(), end + 1);
  }
  EngineInitStep savedStart_[kEngineInitSteps];
  EngineShutdownStep savedShutdown_[kEngineShutdownSteps];
  EngineResetStep savedReset_[kEngineResetSteps];
};

// The recorders ignore the window handle, so 0 will do.
TEST_F(EngineStepOrderTest, StartRunsEveryStepInOrder) {
  EXPECT_EQ(InitEngine(0), 1);
  EXPECT_EQ(g_Calls, kStartOrder);
}

TEST_F(EngineStepOrderTest, ResetRunsEveryFolderBottomUp) {
  ResetEngineState();
  EXPECT_EQ(g_Calls, kResetOrder);
}

TEST_F(EngineStepOrderTest, ShutdownRunsEveryStepInOrder) {
  ShutdownEngine();
  EXPECT_EQ(g_Calls, kShutdownOrder);
}

// Tries a failure at the very start and one midway; the log must end with the failing step, with
// nothing run after it.
TEST_F(EngineStepOrderTest, FailingStepEndsTheStartAtOnce) {
  for (const char* failing : {"InitGraphics", "InitCallStack"}) {
    // Both rounds share one log, so the first round's names have to go.
    g_Calls.clear();
    g_FailingStep = failing;
    EXPECT_EQ(InitEngine(0), 0) << failing;
    EXPECT_EQ(g_Calls, StartUpTo(failing)) << failing;
  }
}

TEST_F(EngineStepOrderTest, FailedStartInTheWindowShutsDownExactlyOnce) {
  for (const char* failing : {"InitGraphics", "InitCallStack"}) {
    g_Calls.clear();
    g_FailingStep = failing;
    // The window destroys itself, and its destruction runs the shutdown.
    EXPECT_EQ(platform::CreateMainWindow("KESTO", 0, 0, kScreenWidth, kScreenHeight, false, &MainWindowProc), 0u)
        << failing;
    // The failed start's steps, then the whole shutdown list: for "InitCallStack" 9 + 23 = 32
    // names. A second shutdown would add 23 more and fail the comparison, and a skipped one would
    // leave only the 9.
    std::vector<std::string> expected = StartUpTo(failing);
    expected.insert(expected.end(), kShutdownOrder.begin(), kShutdownOrder.end());
    EXPECT_EQ(g_Calls, expected) << failing;
    EXPECT_EQ(g_hWnd, 0u);
  }
}

}  // namespace
