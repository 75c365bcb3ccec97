// A real scene played by the script, saved to a slot and loaded back: the
// layers, text windows, banks, call stack and history compared field by
// field, and after a restart the loaded scene read back from the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/base_paths.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "save/save_image.h"
#include "save/save_slots.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/text_scene_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "vm/call_stack.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::Label;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;
using testing_support::Var;

constexpr uint32_t kBackground = 0xFFC03010;

struct LayerDump {
  uint32_t id;
  int32_t priority;
  float x, y;
  int32_t alpha;
  uint32_t bits;
  std::string name;
  bool operator==(const LayerDump&) const = default;
};

struct WindowDump {
  int32_t id, x, y, cols, rows, visible;
  std::vector<uint8_t> content;
  bool operator==(const WindowDump&) const = default;
};

struct SceneDump {
  std::vector<LayerDump> layers;
  std::vector<WindowDump> windows;
  int32_t bank1, bank3, marker;
  std::vector<int32_t> frames;
  std::vector<std::vector<uint8_t>> history;
  bool operator==(const SceneDump&) const = default;
};

SceneDump Dump() {
  SceneDump d;
  for (int i = 0; i < g_ObjectCount; ++i) {
    const GraphicObject* o = g_ObjectTable[i];
    if (!IsObjectLive(o) || !TestLayerPriorityClass(o->priority)) continue;
    d.layers.push_back(
        {o->id, o->priority, o->current.x, o->current.y, o->current.alpha, o->current.bits, o->block.name});
  }
  for (int32_t id : {1, 2}) {
    const CTextWindow* w = FindTextWindow(id);
    if (!w) continue;
    d.windows.push_back({id, w->x, w->y, w->cols, w->rows, IsTextWindowVisible(w), SnapshotTextWindow(id, 0)});
  }
  d.bank1 = g_VarBank1[0];
  d.bank3 = g_VarBank3[0];
  d.marker = g_ResumeMarkerId;
  CallFrame f;
  for (int32_t i = 0; GetCallFrame(i, &f); ++i) d.frames.push_back(f.returnOffset);
  for (BacklogEntry* e = g_BacklogList ? g_BacklogList->Oldest() : nullptr; e; e = e->next) {
    if (!g_BacklogList->IsEntry(e)) break;
    d.history.push_back(e->textSnapshot);
  }
  return d;
}

class SavedScene : public layertest::TextSceneTest {
 protected:
  void SetUp() override {
    TextSceneTest::SetUp();
    if (HasFatalFailure()) return;
    WriteImage("back.epa", 64, 48, kBackground);
    WriteImage("hero.epa", 20, 30, 0xFF20A040);
    WriteDef("back", "src = back.epa\r\ntype = background\r\n");
    WriteDef("hero", "src = hero.epa\r\n");
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", game_.PathOf("save").c_str());
  }
  void TearDown() override {
    g_SaveFolder[0] = 0;
    TextSceneTest::TearDown();
  }

  // Background, a character, the two windows of slot 0, then from a call two
  // lines, the second shown while the save is made. `loader` loads slot 1.
  void Build(ScenarioAssembler& a, Label* loader) {
    const int32_t back = a.File("back");
    const int32_t hero = a.File("hero");
    Label scene = a.NewLabel();
    *loader = a.NewLabel();
    a.Cmd("CreateLayer", {Imm(7), back, Imm(0)});
    a.Cmd("CreateLayer", {Imm(8), hero, Imm(0)});
    a.Cmd("CreateTextWindow",
          {Imm(1), Imm(100), Imm(560), Imm(240), Imm(30), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    a.Cmd("CreateTextWindow",
          {Imm(2), Imm(100), Imm(600), Imm(960), Imm(84), Imm(24), Imm(24), Imm(30), 0xFFFFFF, Imm(1)});
    a.Cmd("BindMessageSlot", {Imm(0), Imm(1), Imm(2)});
    a.Set(Var(1, 0), Imm(5)).Set(Var(3, 0), Imm(6));
    a.Call(scene).End();
    a.Bind(scene);
    a.Message(0, a.Text("Aki"), a.Text("AAA"), 1, 0, Imm(0));
    a.Message(0, a.Text("Aki"), a.Text("BB"), 2, 0, Imm(0));
    a.Halt().Return();
    a.Bind(*loader).Cmd("LoadSaveSlot", {Imm(1)}).End();
  }
  // Plays up to the second line.
  void PlayToSecondLine(ScriptHarness& h) {
    h.Run();
    SetObjectPosition(FindObjectById(7), 200, 100, 0);
    for (int i = 0; i < 10 && g_ResumeMarkerId != 2; ++i) {
      h.Click();
      h.Step();
    }
    ASSERT_EQ(g_ResumeMarkerId, 2);
  }
  void Start(ScriptHarness& h, const ScenarioAssembler& a) {
    ASSERT_TRUE(h.Install(a));
    ASSERT_TRUE(AllocateSystemData(h.Counts()));
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
  }
};

TEST_F(SavedScene, ASaveAndLoadBringsBackTheSceneAsItWasCaptured) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label loader;
  Build(a, &loader);
  Start(h, a);
  // The scene at the moment of the second line's capture.
  static SceneDump s_captured;
  g_BacklogHooks.buildSaveImage = [](int32_t id) {
    if (id == 2) s_captured = Dump();
    BuildSaveImage(id);
  };
  PlayToSecondLine(h);
  const SceneDump saved = Dump();
  ASSERT_EQ(saved.layers.size(), 2u);
  ASSERT_EQ(saved.windows.size(), 2u);
  ASSERT_EQ(saved.frames.size(), 1u);
  ASSERT_EQ(saved.history.size(), 2u);  // the second line is not complete yet
  ASSERT_EQ(WriteSaveSlot(1), 1);

  // The game goes on elsewhere.
  SetObjectPosition(FindObjectById(8), 300, 200, 0);
  DeleteObject(FindObjectById(7));
  g_VarBank1[0] = g_VarBank3[0] = 0;
  DestroyAllTextWindows();
  ClearCallStack();
  InitBacklog();
  h.Step();
  ASSERT_NE(Dump(), saved);

  ASSERT_EQ(LoadSaveSlot(1), 1);
  h.Step();
  const SceneDump loaded = Dump();
  EXPECT_EQ(loaded.layers, saved.layers);
  // The speaker's name is text only, with no glyph to save: a load leaves
  // the name window empty, and the line prints the name again.
  ASSERT_EQ(loaded.windows.size(), 2u);
  ASSERT_EQ(s_captured.windows.size(), 2u);
  WindowDump capturedName = s_captured.windows[0];
  capturedName.content = loaded.windows[0].content;
  EXPECT_EQ(loaded.windows[0], capturedName);
  EXPECT_EQ(loaded.windows[1], s_captured.windows[1]);
  EXPECT_NE(loaded.windows, saved.windows);  // the second line came after the capture
  EXPECT_EQ(loaded.bank1, 5);
  EXPECT_EQ(loaded.bank3, 6);
  EXPECT_EQ(loaded.marker, 2);
  EXPECT_EQ(loaded.frames, saved.frames);
  // The history as it was captured: the first line alone.
  EXPECT_EQ(loaded.history, std::vector<std::vector<uint8_t>>{saved.history[0]});
}

TEST_F(SavedScene, ASaveLoadedAfterARestartIsOnTheScreen) {
  ScenarioAssembler a;
  Label loader;
  Build(a, &loader);
  {
    ScriptHarness first;
    Start(first, a);
    PlayToSecondLine(first);
    ASSERT_EQ(WriteSaveSlot(1), 1);
    ReleaseSystemData();
  }
  // A new run: every table from its start state, the same scenario.
  ScriptHarness h;
  Start(h, a);
  ASSERT_EQ(g_ObjectCount, 0);
  g_ScriptIP = a.OffsetOf(loader);
  h.Run();
  h.Step();
  const GraphicObject* back = FindObjectById(7);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(g_VarBank1[0], 5);
  // The background where it was, the line shown again in its window.
  int32_t x = 0, y = 0;
  GetObjectPositionInt(back, &x, &y);
  EXPECT_EQ(gltest::ReadPixel(x + 10, y + 10) & 0xFFFFFF, kBackground & 0xFFFFFF);
  const uint32_t glyph = gltest::ReadPixel(106, 612);
  EXPECT_GT(glyph & 0xFF, 240u);
  EXPECT_EQ(g_WaitState, kWaitHalt);  // the line went on by itself, as before
}

}  // namespace
