// Plug-ins built in the test tree, loaded from the game folder, negotiated
// and run.
#include "effects/transition_plugins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/base_paths.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "platform/dynlib.h"
#include "platform/gl_device.h"
#include "platform/message_box.h"
#include "support/effects_screen.h"
#include "support/fx_test_log.h"
#include "vm/variable_banks.h"

namespace {

using fxtest::Mix;
using fxtest::NewAt;
using fxtest::OldAt;

class Plugins : public fxtest::EffectsGame {
 protected:
  void SetUp() override {
    EffectsGame::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(KESTO_TEST_FXPLUGIN_DIR)) {
      std::filesystem::copy_file(entry.path(), game_.PathOf(entry.path().filename().string()));
    }
    platform::UseRecordingMessageBoxes(true);
    platform::ClearRecordedMessageBoxes();
  }
  void TearDown() override {
    for (platform::DynLibHandle h : held_) platform::CloseDynLib(h);
    held_.clear();
    platform::UseRecordingMessageBoxes(false);
    EffectsGame::TearDown();
  }
  // The plug-in's log, cleared; the test holds the library so that the log
  // outlives the host's unloading.
  FxTestLog* Log(const char* file) {
    platform::DynLibHandle h = platform::OpenDynLib(g_BaseDir, file);
    EXPECT_NE(h, nullptr) << file;
    if (!h) return nullptr;
    held_.push_back(h);
    auto log = reinterpret_cast<FxTestLog* (*)()>(platform::FindDynLibSymbol(h, "FxTest_Log"));
    FxTestLog* l = log ? log() : nullptr;
    if (l) std::memset(l, 0, sizeof *l);
    return l;
  }
  void OldThenNewScene() {
    ImageLayerOf(&OldAt);
    RedrawScreen(0);
    DeleteAllObjects();
    ImageLayerOf(&NewAt);
  }
  static void ImageLayerOf(uint32_t (*at)(double, double)) {
    GraphicObject* o = CreateObjectFromPixelsDefault(fxtest::Picture(at).data(), fxtest::kW, fxtest::kH, 1);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(RegisterObject(o, 0), 0u);
  }
  std::vector<platform::DynLibHandle> held_;
};

TEST_F(Plugins, NegotiationKeepsTheFirstTripleAccepted) {
  FxTestLog* log = Log("fx_acceptall.so");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(LoadEffectPlugin(3, "fx_acceptall.dll"), 1);
  const EffectPluginSlot& s = g_EffectPluginSlots[3];
  EXPECT_STREQ(s.dllName, "fx_acceptall.dll");
  EXPECT_EQ(s.sourceKind, 0x8u);
  EXPECT_EQ(s.source2Kind, 0x400u);
  EXPECT_EQ(s.destinationKind, 0x80000u);
  EXPECT_EQ(log->setModeCalls, 1u);
  // Without the keep bit the library goes again right after loading.
  EXPECT_EQ(s.module, nullptr);
}

TEST_F(Plugins, SourceAnswersMoveOnToTheNextDestination) {
  FxTestLog* log = Log("fx_rejectsrc.so");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(LoadEffectPlugin(0, "fx_rejectsrc.dll"), 0);
  // Two destination kinds in its caps: asked once for each.
  ASSERT_EQ(log->setModeCalls, 2u);
  EXPECT_EQ(log->setMode[0][2], 0x80000u);
  EXPECT_EQ(log->setMode[1][2], 0x10000u);
  EXPECT_EQ(log->setMode[0][0], 0x2u);  // surface before memory
  EXPECT_EQ(g_EffectPluginSlots[0].dllName[0], '\0');
}

// The names that leave the game folder each point at a real plug-in, so
// that only the refusal keeps them out; the bare name loads.
TEST_F(Plugins, RefusedAndMissing) {
  const std::string inner = game_.PathOf("inner");
  std::filesystem::create_directories(inner + "/sub");
  for (const char* file : {"fx_badver.so", "fx_nocaps.so", "fx_xfade.so"})
    std::filesystem::copy_file(game_.PathOf(file), inner + "/" + file);
  std::filesystem::copy_file(game_.PathOf("fx_xfade.so"), inner + "/sub/fx_xfade.so");
  const std::string saved = g_BaseDir;
  std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", inner.c_str());
  const std::string absolute = inner + "/fx_xfade.so";
  struct Case {
    int32_t slot;
    std::string name;
    bool box;
  };
  const Case cases[] = {
      {0, "fx_badver.dll", false},    {0, "fx_nocaps.dll", true},
      {1, "fx_none.dll", false},      {2, "../fx_xfade.dll", false},
      {2, "sub/fx_xfade.dll", false}, {2, "sub\\fx_xfade.dll", false},
      {2, absolute, false},           {2, "", false},
      {16, "fx_xfade.dll", false},    {-1, "fx_xfade.dll", false},
  };
  for (const Case& c : cases) {
    platform::ClearRecordedMessageBoxes();
    EXPECT_EQ(LoadEffectPlugin(c.slot, c.name.c_str()), 0) << c.name;
    if (c.slot >= 0 && c.slot < kEffectPluginSlots) {
      EXPECT_EQ(g_EffectPluginSlots[c.slot].module, nullptr) << c.name;
      EXPECT_EQ(g_EffectPluginSlots[c.slot].dllName[0], '\0') << c.name;
    }
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), c.box ? 1u : 0u) << c.name;
    if (c.box) {
      EXPECT_EQ(platform::RecordedMessageBoxes()[0].caption, "error message");
    }
  }
  EXPECT_EQ(StartEffectPlugin(1, 1000, 0), 0);
  EXPECT_EQ(StartEffectPlugin(99, 1000, 0), 0);
  EXPECT_EQ(LoadEffectPlugin(2, "fx_xfade.dll"), 1) << "the plug-in itself loads";
  std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s", saved.c_str());
}

// A cross-fade drawn in memory by the plug-in, shown through the tiles.
TEST_F(Plugins, RunsATransition) {
  FxTestLog* log = Log("fx_xfade.so");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(LoadEffectPlugin(0, "fx_xfade.dll"), 1);
  OldThenNewScene();
  const int32_t start = StartEffectPlugin(0, 1000, 0);
  ASSERT_NE(start, 0);
  EXPECT_EQ(g_Transition.kind, kTransitionPlugin);
  EXPECT_NE(g_EffectPluginSlots[0].module, nullptr);  // loaded again for the run
  EXPECT_EQ(log->startCalls, 1u);
  EXPECT_EQ(log->startDuration, 1000u);
  for (int e : {0, 500, 1000}) {
    ASSERT_EQ(StepTransition(start, start + e), 0) << e;
    EXPECT_EQ(log->lastElapsed, static_cast<uint32_t>(e));
    const double t = (e * 256 / 1000) / 256.0;
    EXPECT_TRUE(fxtest::ScreenMatches(
        Screen(), [&](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), t); }, 3))
        << e;
  }
  EXPECT_EQ(StepTransition(start, start + 1001), 1);
  FinishTransition();
  EXPECT_EQ(log->endCalls, 1u);
  EXPECT_EQ(g_ActiveEffectPlugin, nullptr);
  EXPECT_EQ(g_EffectPluginSlots[0].module, nullptr);
  EXPECT_EQ(g_Transition.kind, 0u);
}

// A plug-in that takes both frames as tiles gets them whole: the old frame
// drawn from its tiles, then the new one, each tile where it came from.
TEST_F(Plugins, FramesAsTilesComeBackWhole) {
  FxTestLog* log = Log("fx_tiles.so");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(LoadEffectPlugin(0, "fx_tiles.dll"), 1);
  EXPECT_EQ(g_EffectPluginSlots[0].sourceKind, 0x4u);
  EXPECT_EQ(g_EffectPluginSlots[0].source2Kind, 0x400u);
  OldThenNewScene();
  const int32_t start = StartEffectPlugin(0, 1000, 0);
  ASSERT_NE(start, 0);
  struct Case {
    int e;
    uint32_t (*at)(double, double);
  };
  for (const Case& c : {Case{100, &OldAt}, Case{600, &NewAt}}) {
    ASSERT_EQ(StepTransition(start, start + c.e), 0) << c.e;
    EXPECT_TRUE(fxtest::ScreenMatches(
        Screen(), [&](int x, int y) { return c.at(x, y); }, 2, 7))
        << c.e;
  }
  EXPECT_EQ(log->drawCalls, 2u);
  FinishTransition();
  EXPECT_EQ(g_ActiveEffectPlugin, nullptr);
}

TEST_F(Plugins, StartRefusedEndsAtOnce) {
  FxTestLog* log = Log("fx_startfail.so");
  ASSERT_EQ(LoadEffectPlugin(0, "fx_startfail.dll"), 1);
  OldThenNewScene();
  EXPECT_EQ(StartEffectPlugin(0, 1000, 0), 0);
  EXPECT_EQ(log->startCalls, 1u);
  EXPECT_EQ(log->endCalls, 1u);
  EXPECT_EQ(g_ActiveEffectPlugin, nullptr);
}

TEST_F(Plugins, InformationExchange) {
  FxTestLog* log = Log("fx_advinfo.so");
  ASSERT_EQ(LoadEffectPlugin(0, "fx_advinfo.dll"), 1);
  g_VarBank1[0] = 4242;
  g_VarBank2[0] = 77;
  OldThenNewScene();
  ASSERT_NE(StartEffectPlugin(0, 1000, 0), 0);
  ASSERT_EQ(log->advCount, 3u);
  EXPECT_EQ(log->advCodes[0], 0u);
  EXPECT_EQ(log->advCodes[1], 4u);
  EXPECT_EQ(log->advCodes[2], 8u);
  EXPECT_EQ(log->screen[0], static_cast<int32_t>(g_BackBufferWidth));
  EXPECT_EQ(log->screen[2], 1280);
  EXPECT_EQ(log->screen[3], 720);
  EXPECT_FLOAT_EQ(log->mappedX, 9.5f);
  EXPECT_EQ(log->bank1First, 4242);
  EXPECT_EQ(log->bank2First, 77);
  EndEffectPlugin();
  // A plug-in that never stops asking is heard a bounded number of times.
  FxTestLog* runaway = Log("fx_runaway.so");
  ASSERT_EQ(LoadEffectPlugin(1, "fx_runaway.dll"), 1);
  ASSERT_NE(StartEffectPlugin(1, 1000, 0), 0);
  EXPECT_EQ(runaway->advCount, 17u);
  EndEffectPlugin();
}

// What a plug-in's query is answered: each code fills its output, any other
// code or a missing output is refused and touches nothing; the tile setter
// refuses while no plug-in runs.
TEST_F(Plugins, TheQueryAnswersEachCodeAndRefusesTheRest) {
  void* p = reinterpret_cast<void*>(&held_);
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_DEVICE, nullptr), -1);
  for (uint32_t code : {0u, 8u, 0xFFFFFFFFu}) {
    EXPECT_EQ(EffectPluginQuery(code, &p), -1) << code;
    EXPECT_EQ(p, reinterpret_cast<void*>(&held_)) << code;
  }
  KestoFxDevice* device = nullptr;
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_DEVICE, &device), 0);
  EXPECT_NE(device, nullptr);
  int32_t* bank = nullptr;
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_BANK1, &bank), 0);
  EXPECT_EQ(bank, g_VarBank1);
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_BANK2, &bank), 0);
  EXPECT_EQ(bank, g_VarBank2);
  int32_t screen[6] = {-1, -1, -1, -1, -1, -1};
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_SCREEN, screen), 0);
  EXPECT_EQ((std::vector<int32_t>(screen, screen + 6)),
            (std::vector<int32_t>{static_cast<int32_t>(g_BackBufferWidth), static_cast<int32_t>(g_BackBufferHeight),
                                  1280, 720, 0, 0}));
  KestoFxMapFn mapX = nullptr, mapY = nullptr;
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_MAP_X, &mapX), 0);
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_MAP_Y, &mapY), 0);
  ASSERT_NE(mapX, nullptr);
  ASSERT_NE(mapY, nullptr);
  EXPECT_FLOAT_EQ(mapX(10), 9.5f);
  EXPECT_FLOAT_EQ(mapY(30), 29.5f);
  EXPECT_FLOAT_EQ(mapX(1280), 1279.5f);
  EXPECT_FLOAT_EQ(mapY(720), 719.5f);
  KestoFxSetTilesFn setTiles = nullptr;
  EXPECT_EQ(EffectPluginQuery(KESTO_FX_QUERY_SET_TILES, &setTiles), 0);
  ASSERT_NE(setTiles, nullptr);
  TileArray tiles{};
  EXPECT_EQ(setTiles(0, &tiles), 0) << "no plug-in runs";
}

// The device destination draws into the scene with the host's helpers; a
// plug-in with the keep bit stays loaded.
TEST_F(Plugins, DrawsIntoTheScene) {
  FxTestLog* log = Log("fx_device.so");
  ASSERT_EQ(LoadEffectPlugin(5, "fx_device.dll"), 1);
  EXPECT_NE(g_EffectPluginSlots[5].module, nullptr);
  EXPECT_EQ(g_EffectPluginSlots[5].destinationKind, 0x80000u);
  OldThenNewScene();
  const int32_t start = StartEffectPlugin(5, 500, 0);
  ASSERT_NE(start, 0);
  ASSERT_EQ(StepTransition(start, start + 100), 0);
  EXPECT_EQ(log->drawCalls, 1u);
  const std::vector<uint32_t> s = Screen();
  EXPECT_TRUE(rendertest::NearRgb(s[100 * fxtest::kW + 100], 0xFF00FF00u, 1));
  EXPECT_TRUE(rendertest::NearRgb(s[600 * fxtest::kW + 1000], 0, 0));
  FinishTransition();
  EXPECT_NE(g_EffectPluginSlots[5].module, nullptr);
  UnloadEffectPlugins();
  EXPECT_EQ(g_EffectPluginSlots[5].module, nullptr);
}

// A device reset in the middle: the plug-in is ended and started again on
// the same buffers, and the transition goes on.
TEST_F(Plugins, DeviceLossRestartsThePlugin) {
  FxTestLog* log = Log("fx_xfade.so");
  ASSERT_EQ(LoadEffectPlugin(0, "fx_xfade.dll"), 1);
  OldThenNewScene();
  const int32_t start = StartEffectPlugin(0, 1000, 0);
  ASSERT_EQ(StepTransition(start, start + 300), 0);
  platform::gpu::SimulateDeviceLoss();
  int tries = 0;
  while (HandleDeviceLost(0) != 1 && tries < 5) ++tries;
  ASSERT_LT(tries, 5);
  EXPECT_EQ(log->endCalls, 1u);
  EXPECT_EQ(log->startCalls, 2u);
  ASSERT_EQ(StepTransition(start, start + 500), 0);
  EXPECT_TRUE(fxtest::ScreenMatches(
      Screen(), [](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), 0.5); }, 3));
  FinishTransition();
}

}  // namespace
