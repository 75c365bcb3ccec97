#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/engine_lifecycle.h"
#include "app/main_window.h"
#include "base/base_paths.h"
#include "core/capacities.h"
#include "graphics/frame_renderer.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"
#include "script/commands_layers.h"
#include "script/commands_message_window.h"
#include "script/commands_save.h"
#include "script/commands_sound.h"
#include "script/commands_text_windows.h"
#include "script/menu_context.h"
#include "script/script_lists.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/temp_game_folder.h"
#include "system_data/system_data.h"
#include "ui/choice_menu.h"
#include "ui/hit_regions.h"
#include "ui/mouse_cursor.h"
#include "ui/scroll_bar.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::TempGameFolder;

// What the engine's steps leave behind, in the order a start and a shutdown
// must bring it about. The steps run for real; after each one the test looks
// at which of these hold, so a step is judged by what it does, not by its
// name. Steps whose subsystem is still a stand-in that keeps no state (text,
// sound, movies, save buffers, history, pop-up menus, key map, hover areas,
// weather, plug-ins) leave nothing to see yet; their rows join these tables
// when their subsystem keeps state.
struct Effect {
  const char* what;
  bool (*holds)();
};

std::string g_SystemDataFile;

bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

const Effect kStartEffects[] = {
    {"graphics run", [] { return g_GraphicsReady != 0; }},
    {"the command groups are registered", [] { return RegisteredOpcodeCount() > 0; }},
    {"the call stack is empty", [] { return g_CallStack.count == 0 && g_BankSnapshotCount == 0; }},
    {"script-driven state is reset",
     [] {
       return g_CurrentBgm == 0 && g_LoopingSeFiles[3] == 0 && g_LoopingSeIds[8] == -1 && g_ResumeMarkerId == 0 &&
              g_MessageWindowButtonGroup == 0 && g_MessageWindowHoverAreas[31] == 0 && g_MessageFlags == 0 &&
              g_ThumbnailSize.width == 160 && g_ThumbnailSize.height == 90 && g_NameWindowIds[4] == -1 &&
              g_MessageWindowIds[0] == -1 && g_DefaultGlyphFontSetting == 0;
     }},
    {"every level has its event-handler table",
     [] {
       for (EventHandlerTable* t : g_EventHandlers) {
         if (t == nullptr || t->slots[0] != 0) return false;
       }
       return true;
     }},
    {"the control tables are empty",
     [] {
       return g_ScrollBars[3] == nullptr && g_ChoiceMenu == nullptr && g_ContextLevel == 0 &&
              g_WaitDurationMs[4] == 0 && g_MarkTime[2] == 0 && g_ReplaceCharacterPending[1] == 0;
     }},
    {"no mouse cursor", [] { return g_MouseCursor == nullptr; }},
    {"no hit regions", [] { return g_HitRegions == nullptr; }},
    {"the script lists are empty", [] { return g_PairList == nullptr; }},
    {"the auto-release table is empty", [] { return g_AutoReleaseTable[0].used == 0; }},
};
constexpr size_t kStartEffectCount = std::size(kStartEffects);

// The system data is written while graphics (and, once they keep state,
// sound and text) still run; the script's tables and the scenario go after.
const Effect kShutdownEffects[] = {
    {"the script lists are freed", [] { return g_PairList == nullptr; }},
    {"the menu context is left", [] { return g_InMenuContext == 0 && g_CallStack.count == 1; }},
    {"the mouse cursor is deleted", [] { return g_MouseCursor == nullptr; }},
    {"the controls are freed", [] { return g_ScrollBars[0] == nullptr && g_ScrollBars[15] == nullptr; }},
    {"the hit regions are destroyed", [] { return g_HitRegions == nullptr; }},
    {"the system data is written", [] { return FileExists(g_SystemDataFile); }},
    {"graphics stopped", [] { return g_GraphicsReady == 0; }},
    {"the call stack is freed", [] { return g_CallStack.count == 0 && g_BankSnapshotCount == 0; }},
    {"the event-handler tables are freed", [] { return g_EventHandlers[0] == nullptr; }},
    {"the scenario is freed", [] { return GetScenarioCode() == nullptr; }},
    {"the system data is freed", [] { return g_SystemData == nullptr; }},
};
constexpr size_t kShutdownEffectCount = std::size(kShutdownEffects);

constexpr int kNotYet = -1;
constexpr size_t kCallStackEffect = 2;  // "the call stack is empty"

// Per effect, the number of steps after which it first held.
struct Observation {
  std::vector<int> firstStep;
  int stepsRun = 0;
};

Observation g_Start;
Observation g_Shutdown;
EngineInitStep g_RealStart[kEngineInitSteps];
EngineShutdownStep g_RealShutdown[kEngineShutdownSteps];
int g_ShutdownRuns[kEngineShutdownSteps];
int g_FailingStartStep = -1;

template <size_t N>
void Note(const Effect (&effects)[N], Observation* o) {
  ++o->stepsRun;
  for (size_t e = 0; e < N; ++e) {
    if (o->firstStep[e] == kNotYet && effects[e].holds()) o->firstStep[e] = o->stepsRun;
  }
}

template <size_t I>
int ObservedStartStep(platform::WindowHandle window) {
  const int result = static_cast<int>(I) == g_FailingStartStep ? 0 : g_RealStart[I].run(window);
  Note(kStartEffects, &g_Start);
  return result;
}

template <size_t I>
void ObservedShutdownStep() {
  ++g_ShutdownRuns[I];
  g_RealShutdown[I].run();
  Note(kShutdownEffects, &g_Shutdown);
}

template <size_t... I>
void ObserveStart(std::index_sequence<I...>) {
  ((g_EngineInitSteps[I].run = &ObservedStartStep<I>), ...);
}

template <size_t... I>
void ObserveShutdown(std::index_sequence<I...>) {
  ((g_EngineShutdownSteps[I].run = &ObservedShutdownStep<I>), ...);
}

// Effects first seen in the order listed; every one seen.
template <size_t N>
void ExpectInOrder(const Effect (&effects)[N], const Observation& o) {
  int last = 0;
  for (size_t e = 0; e < N; ++e) {
    EXPECT_NE(o.firstStep[e], kNotYet) << effects[e].what << " never came about";
    if (o.firstStep[e] == kNotYet) continue;
    EXPECT_GE(o.firstStep[e], last) << effects[e].what << " came before " << effects[e - 1].what;
    last = o.firstStep[e];
  }
}

class EngineStepOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    platform::ResetPlatformState();
    platform::UseRecordingMessageBoxes(true);
    std::copy(std::begin(g_EngineInitSteps), std::end(g_EngineInitSteps), g_RealStart);
    std::copy(std::begin(g_EngineShutdownSteps), std::end(g_EngineShutdownSteps), g_RealShutdown);
    ObserveStart(std::make_index_sequence<kEngineInitSteps>());
    ObserveShutdown(std::make_index_sequence<kEngineShutdownSteps>());
    g_Start = Observation{std::vector<int>(kStartEffectCount, kNotYet), 0};
    g_Shutdown = Observation{std::vector<int>(kShutdownEffectCount, kNotYet), 0};
    std::fill(std::begin(g_ShutdownRuns), std::end(g_ShutdownRuns), 0);
    g_FailingStartStep = -1;
    std::string save = folder_.Path() + "/";
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", save.c_str());
    g_SystemDataFile = save + kSystemDataFileName;
    ASSERT_TRUE(harness_.Install(ScenarioAssembler().ClickWait(Imm(0)).End()));
  }
  void TearDown() override {
    std::copy(std::begin(g_RealStart), std::end(g_RealStart), g_EngineInitSteps);
    std::copy(std::begin(g_RealShutdown), std::end(g_RealShutdown), g_EngineShutdownSteps);
    FreeSystemData();
    g_SaveFolder[0] = 0;
    platform::ShutdownWindowSystem();
    platform::ResetPlatformState();
  }

  // Leaves in every table what a previous run could have left, so that each
  // start step has something to do; the resets free it.
  void LeaveStateOfAnEarlierRun() {
    ClearOpcodeRegistry();
    PushCallFrame(40, 0, 0, 0);
    PushVariableBank(1);
    g_CurrentBgm = 12;
    g_LoopingSeFiles[3] = 4;
    g_LoopingSeIds[8] = 2;
    g_ResumeMarkerId = 9;
    g_MessageWindowButtonGroup = 3;
    g_MessageWindowHoverAreas[31] = 1;
    g_MessageFlags = 0x101;
    g_ThumbnailSize = ThumbnailSize{1, 1};
    g_NameWindowIds[4] = 2;
    g_MessageWindowIds[0] = 5;
    g_ChoiceStyle[kChoiceStyleGlyphFontType] = 7;
    FreeEventHandlerTables();
    g_ScrollBars[3] = new CScrollBar();
    g_ContextLevel = 3;
    g_WaitDurationMs[4] = 5;
    g_MarkTime[2] = 99;
    g_ReplaceCharacterPending[1] = 1;
    g_MouseCursor = new CMouseCursor;
    CreateHitRegion(17, 0);
    AddKeyValue(1, 2);
    RegisterAutoRelease(5, 0, 0, 1);
  }
  // What shutdown has to take down, in a running engine.
  void LeaveStateForShutdown() {
    AddKeyValue(3, 4);
    // The menu context over one frame of the scenario.
    PushCallFrame(44, 0, 0, 0);
    PushCallFrame(36, 0, 0, 0);
    PushCallFrame(-1, kWaitMenuMarker, 0, 0);
    g_InMenuContext = 1;
    PushVariableBank(3);
    g_MouseCursor = new CMouseCursor;
    g_ScrollBars[0] = new CScrollBar();
    g_ScrollBars[15] = new CScrollBar();
    CreateHitRegion(17, 0);
    SystemDataCounts counts;
    counts.systemVariables = 2000;
    counts.messageIds = 1;
    counts.fileNames = 1;
    counts.branchFlags = 1024;
    ASSERT_TRUE(AllocateSystemData(counts));
    std::remove(g_SystemDataFile.c_str());
  }

  platform::WindowHandle Create() {
    return platform::CreateMainWindow("KESTO", 0, 0, kScreenWidth, kScreenHeight, false, &MainWindowProc);
  }

  TempGameFolder folder_;
  ScriptHarness harness_;
};

TEST_F(EngineStepOrderTest, StartStepsDoTheirWorkInOrder) {
  LeaveStateOfAnEarlierRun();
  for (const Effect& e : kStartEffects) EXPECT_FALSE(e.holds()) << e.what << " before the start";
  platform::WindowHandle window = Create();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(g_Start.stepsRun, kEngineInitSteps);
  ExpectInOrder(kStartEffects, g_Start);
  // The script machine starts once its tables exist: at the first instruction.
  EXPECT_EQ(g_ScriptIP, kScenarioCodeStart);
  platform::DestroyWindow(window);
}

TEST_F(EngineStepOrderTest, ShutdownStepsDoTheirWorkInOrder) {
  platform::WindowHandle window = Create();
  ASSERT_NE(window, 0u);
  LeaveStateForShutdown();
  for (const Effect& e : kShutdownEffects) EXPECT_FALSE(e.holds()) << e.what << " before the shutdown";
  platform::DestroyWindow(window);  // the leak checker sees anything not freed
  EXPECT_EQ(g_Shutdown.stepsRun, kEngineShutdownSteps);
  ExpectInOrder(kShutdownEffects, g_Shutdown);
  EXPECT_EQ(g_hWnd, 0u);
}

// A start step that fails ends the start at once; the window destroys itself
// and its destruction runs every shutdown step once.
TEST_F(EngineStepOrderTest, FailedStartStopsThereAndShutsDownOnce) {
  // The step that empties the call stack, found by what it does.
  LeaveStateOfAnEarlierRun();
  platform::WindowHandle window = Create();
  ASSERT_NE(window, 0u);
  const int stackStep = g_Start.firstStep[kCallStackEffect] - 1;
  ASSERT_GE(stackStep, 0);
  platform::DestroyWindow(window);

  LeaveStateOfAnEarlierRun();
  g_Start = Observation{std::vector<int>(kStartEffectCount, kNotYet), 0};
  std::fill(std::begin(g_ShutdownRuns), std::end(g_ShutdownRuns), 0);
  g_FailingStartStep = stackStep;
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(g_Start.stepsRun, stackStep + 1);
  EXPECT_NE(g_Start.firstStep[0], kNotYet);  // graphics came before
  for (size_t e = kCallStackEffect; e < kStartEffectCount; ++e) {
    EXPECT_EQ(g_Start.firstStep[e], kNotYet) << kStartEffects[e].what << " after the failed step";
  }
  for (int i = 0; i < kEngineShutdownSteps; ++i) EXPECT_EQ(g_ShutdownRuns[i], 1) << g_EngineShutdownSteps[i].name;
  EXPECT_EQ(g_GraphicsReady, 0);
  EXPECT_EQ(g_hWnd, 0u);
  // The shutdown took down what the failed start never reached.
  EXPECT_EQ(g_CallStack.count, 0);
  EXPECT_EQ(g_ScrollBars[3], nullptr);
  EXPECT_EQ(g_MouseCursor, nullptr);
  EXPECT_EQ(g_PairList, nullptr);
}

}  // namespace

namespace {

const std::vector<std::string> kResetOrder = {
    "base", "system_data", "sound", "vm", "graphics", "movie", "text", "ui", "effects", "save", "script", "app",
};

std::vector<std::string> g_ResetCalls;

template <size_t I>
void RecordResetStep() {
  g_ResetCalls.push_back(g_EngineResetSteps[I].name);
}

template <size_t... I>
void InstallResetRecorders(std::index_sequence<I...>) {
  ((g_EngineResetSteps[I].run = &RecordResetStep<I>), ...);
}

TEST(EngineResetOrder, ResetRunsEveryFolderBottomUp) {
  EngineResetStep saved[kEngineResetSteps];
  std::copy(std::begin(g_EngineResetSteps), std::end(g_EngineResetSteps), saved);
  InstallResetRecorders(std::make_index_sequence<kEngineResetSteps>());
  g_ResetCalls.clear();
  ResetEngineState();
  std::copy(std::begin(saved), std::end(saved), g_EngineResetSteps);
  EXPECT_EQ(g_ResetCalls, kResetOrder);
}

}  // namespace
