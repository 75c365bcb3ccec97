// The controls' share of the save image: the scenario's button groups, the
// hover areas, the history screen's bound control and the control settings
// words, captured and brought back (or stepped over) by a restore.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/byte_io.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_state.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "save/save_image.h"
#include "support/history_fixture.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "text/message_history.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/history_screen.h"
#include "ui/hover_areas.h"
#include "ui/scroll_bar.h"
#include "vm/call_stack.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

uint32_t Word(const std::vector<uint8_t>& b, size_t at) { return LoadU32LE(b.data() + at); }

class SavedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioAssembler a;
    a.End();
    a.SavePoint(3);  // where the captures resume
    ASSERT_TRUE(h_.Install(a));
    g_GraphicsReady = 1;
    AddLayer(20);
    AddLayer(21);
  }
  void TearDown() override {
    ResetGraphicsState();
    g_GraphicsReady = 0;
  }
  static void AddLayer(uint32_t id) {
    GraphicObject* o = AllocGraphicObject();
    o->priority = 10;
    o->current.zoomX = o->current.zoomY = 100.0f;
    o->current.alpha = 255;
    o->current.bits = 7;
    std::strcpy(o->block.name, "COLORff203040");
    ASSERT_NE(RegisterObject(o, id), 0u);
  }
  static CButton* GroupWithButton(int32_t n, int32_t level, uint32_t layer, int32_t id) {
    CButton* g = ReplaceButtonGroup(n, level, nullptr);
    ButtonDesc d;
    d.objectId = static_cast<int32_t>(layer);
    d.left = 10 * n;
    d.top = 20;
    d.right = 10 * n + 50;
    d.bottom = 40;
    d.id = id;
    EXPECT_GE(g->AddButton(1, d), 0);
    return g;
  }
  // The offset of the first button-group entry of the image.
  static size_t ButtonGroupEntries(const std::vector<uint8_t>& image) {
    size_t p = 8 + Word(image, 0) + Word(image, 4) + kSaveInfoBytes;
    p += 4 + 12 * Word(image, p);    // call frames
    p += 4 + 8000 * Word(image, p);  // bank snapshots
    p += 48;                         // an empty sprite field
    p += 4 + kHoverAreaRecordSize * Word(image, p);
    return p + 52 + 4;
  }
  std::vector<uint8_t> Capture() {
    EXPECT_EQ(BuildSaveImage(3), 1);
    return g_SaveBuffers.image;
  }
  ScriptHarness h_;
};

TEST_F(SavedControls, TheScenarioGroupsComeBackAndOthersAreZeroWords) {
  GroupWithButton(3, 0, 20, 0x103)->Show(1);
  GroupWithButton(5, 1, 21, 0x105);  // a menu's group
  GroupWithButton(0, 1, 21, 0x100);  // group 0 goes whatever its level
  const std::vector<uint8_t> image = Capture();
  const size_t entries = ButtonGroupEntries(image);
  EXPECT_EQ(Word(image, entries), 0u);
  EXPECT_EQ(Word(image, entries + 4), 0u);
  EXPECT_EQ(Word(image, entries + 8), 0u);
  EXPECT_EQ(Word(image, entries + 12), static_cast<uint32_t>(kButtonGroupSaveBytes));
  EXPECT_EQ(Word(image, entries + 12 + kButtonGroupSaveBytes + 4), 0u);  // group 4 is free
  EXPECT_EQ(Word(image, entries + 12 + kButtonGroupSaveBytes + 8), 0u);  // group 5 is a menu's

  DeleteButtonGroup(3);
  CButton* menuGroup = g_ButtonGroups[5];
  ASSERT_EQ(RestoreSaveImage(image.data(), image.size()), 1);
  ASSERT_NE(g_ButtonGroups[3], nullptr);
  EXPECT_EQ(g_ButtonGroups[3]->level, 0);
  EXPECT_TRUE(g_ButtonGroups[3]->IsActive());
  const ButtonSaveRecord r = g_ButtonGroups[3]->GetButtonDesc(1);
  EXPECT_EQ(r.present, 1);
  EXPECT_EQ(r.id, 0x103);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right, 80);
  ASSERT_NE(g_ButtonGroups[3]->GetButtonLayer(1), nullptr);
  EXPECT_EQ(g_ButtonGroups[3]->GetButtonLayer(1)->id, 20u);
  EXPECT_EQ(g_ButtonGroups[0], nullptr);
  EXPECT_EQ(g_ButtonGroups[5], menuGroup);  // a menu's group is left alone
}

TEST_F(SavedControls, AGroupBlockOfAnotherShapeIsRefusedBeforeAnythingGoes) {
  GroupWithButton(3, 0, 20, 0x103);
  const std::vector<uint8_t> image = Capture();
  const size_t group3 = ButtonGroupEntries(image) + 12;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"size word", group3, 10244},
      {"button count", group3 + 4, 254},
      {"a free group's word", group3 - 4, 7},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = image;
    StoreU32LE(bad.data() + c.at, c.value);
    EXPECT_EQ(RestoreSaveImage(bad.data(), bad.size()), 0) << c.what;
    ASSERT_NE(g_ButtonGroups[3], nullptr) << c.what;
    EXPECT_EQ(g_ButtonGroups[3]->GetButtonDesc(1).id, 0x103) << c.what;
    EXPECT_NE(FindObjectById(21), nullptr) << c.what;
  }
}

TEST_F(SavedControls, HoverAreasAndTheControlSettingsComeBack) {
  ASSERT_NE(SetHoverArea(7, 1, 2, 30, 40, 0x40, 0x44, 0), nullptr);
  g_ChoiceStyle[2] = 0x123456;
  g_ChoiceStyle[31] = -5;
  g_BacklogScreenSettings[kSettingsOpacity] = 70;
  g_BacklogScreenSettings[7] = 9;
  const std::vector<uint8_t> image = Capture();

  DeleteAllHoverAreas();
  SetHoverArea(8, 0, 0, 5, 5, 0, 0, 0);
  ResetChoiceStyle();
  g_BacklogScreenSettings[kSettingsOpacity] = 0;
  g_BacklogScreenSettings[7] = 0;
  ASSERT_EQ(RestoreSaveImage(image.data(), image.size()), 1);
  const HoverArea* area = FindHoverArea(7);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->rect.right, 30);
  EXPECT_EQ(area->enterLabel, 0x40);
  EXPECT_EQ(FindHoverArea(8), nullptr);
  EXPECT_EQ(g_ChoiceStyle[2], 0x123456);
  EXPECT_EQ(g_ChoiceStyle[31], -5);
  EXPECT_EQ(g_BacklogScreenSettings[kSettingsOpacity], 70);
  EXPECT_EQ(g_BacklogScreenSettings[7], 9);
}

// Each block of a slot's bytes cut short by its last word, the rest whole (a
// block with a size word announces the cut size), is refused before anything
// of the live game goes. The history screen's control is only stepped over,
// so its block is not among them.
TEST_F(SavedControls, EachBlockCutShortIsRefusedBeforeAnythingGoes) {
  GroupWithButton(3, 0, 20, 0x103);
  ASSERT_NE(SetHoverArea(7, 1, 2, 30, 40, 0x40, 0x44, 0), nullptr);
  ASSERT_NE(SetHoverArea(9, 3, 4, 50, 60, 0x48, 0x4C, 0), nullptr);
  ASSERT_EQ(PushCallFrame(32, 0, 0, 0), 1);  // returns to the first instruction
  ASSERT_EQ(PushVariableBank(1), 1);
  testing_support::AddHistoryEntry("first line");
  testing_support::AddHistoryEntry("second line");
  std::vector<uint8_t> image = Capture();
  // As a numbered slot holds it: the image, then the history.
  ASSERT_EQ(LoadU32LE(g_SaveBuffers.history.data()), 2u);
  image.insert(image.end(), g_SaveBuffers.history.begin(), g_SaveBuffers.history.end());
  ASSERT_TRUE(CheckSaveImage(image.data(), image.size(), true));
  // Where each block ends.
  const size_t objectsEnd = 8 + Word(image, 0);
  const size_t windowsEnd = objectsEnd + Word(image, 4);
  size_t p = windowsEnd + kSaveInfoBytes;
  const size_t callsEnd = p += 4 + 12 * Word(image, p);
  const size_t banksEnd = p += 4 + 8000 * Word(image, p);
  const size_t fieldEnd = p += 48;
  const size_t hoverEnd = p += 4 + kHoverAreaRecordSize * Word(image, p);
  const size_t barsEnd = p += 52;
  ASSERT_EQ(ButtonGroupEntries(image), barsEnd + 4);
  const size_t groupsEnd = barsEnd + 4 + 12 + kButtonGroupSaveBytes + 4 * (kSavedButtonGroups - 4);
  ASSERT_EQ(Word(image, groupsEnd), 0u);  // no control bound to the history screen
  ASSERT_EQ(Word(image, groupsEnd + 4), kSaveImageEndMarker);
  struct Case {
    const char* what;
    size_t end;
    int sizeWord;  // the image's word that announces the block's size, or -1
  } cases[] = {
      {"layers", objectsEnd, 0},        {"text windows", windowsEnd, 1},  {"call frames", callsEnd, -1},
      {"bank snapshots", banksEnd, -1}, {"sprite field", fieldEnd, -1},   {"hover areas", hoverEnd, -1},
      {"frame bars", barsEnd, -1},      {"button groups", groupsEnd, -1}, {"history", image.size(), -1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> cut = image;
    cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(c.end - 4), cut.begin() + static_cast<std::ptrdiff_t>(c.end));
    if (c.sizeWord >= 0) StoreU32LE(cut.data() + 4 * c.sizeWord, Word(image, 4 * static_cast<size_t>(c.sizeWord)) - 4);
    EXPECT_FALSE(CheckSaveImage(cut.data(), cut.size(), true)) << c.what;
    EXPECT_EQ(RestoreSaveImage(cut.data(), cut.size()), 0) << c.what;
    ASSERT_NE(g_ButtonGroups[3], nullptr) << c.what;
    EXPECT_EQ(g_ButtonGroups[3]->GetButtonDesc(1).id, 0x103) << c.what;
    EXPECT_NE(FindObjectById(21), nullptr) << c.what;
    EXPECT_NE(FindHoverArea(9), nullptr) << c.what;
    EXPECT_EQ(g_CallStack.count, 1) << c.what;
    EXPECT_EQ(g_BankSnapshotCount, 1) << c.what;
    EXPECT_EQ(CountBacklogEntries(), 2) << c.what;
  }
  // Whole, it restores every block, the history included.
  InitBacklog();
  ASSERT_EQ(RestoreSaveImage(image.data(), image.size()), 1);
  EXPECT_EQ(CountBacklogEntries(), 2);
  EXPECT_EQ(g_CallStack.count, 1);
  EXPECT_EQ(g_BankSnapshotCount, 1);
}

TEST_F(SavedControls, TheHistoryScreensControlIsWrittenAndSteppedOver) {
  GroupWithButton(3, 1, 20, 0x103);
  g_ScrollBars[2] = new CScrollBar(2, 0);
  const uint32_t barBytes = SaveScrollBar(g_ScrollBars[2], nullptr);
  struct Case {
    int32_t kind, index;
    uint32_t size;
  } cases[] = {
      {0, 3, static_cast<uint32_t>(kButtonGroupSaveBytes)},
      {0, 4, 0},  // no such group
      {0, 0, 0},  // index 0 binds nothing
      {1, 2, barBytes},
      {2, 2, barBytes},
      {2, 3, 0},  // no such bar
      {1, -1, 0},
      {3, 3, 0},  // no such kind
  };
  for (const Case& c : cases) {
    g_BacklogScreenSettings[kSettingsMode] = c.kind;
    g_BacklogScrollBarIndex = c.index;
    const std::vector<uint8_t> image = Capture();
    const size_t n = image.size();
    EXPECT_EQ(Word(image, n - 4), kSaveImageEndMarker);
    EXPECT_EQ(Word(image, n - 8 - c.size), c.size) << c.kind << " " << c.index;
    if (c.size != 0) {
      EXPECT_EQ(Word(image, n - 4 - c.size), c.kind == 0 ? c.size : 0u);
    }
    EXPECT_TRUE(CheckSaveImage(image.data(), image.size())) << c.kind << " " << c.index;
  }
  // The bar's block is only stepped over: no bar is rebuilt.
  g_BacklogScreenSettings[kSettingsMode] = 1;
  g_BacklogScrollBarIndex = 2;
  const std::vector<uint8_t> image = Capture();
  ASSERT_EQ(RestoreSaveImage(image.data(), image.size()), 1);
  EXPECT_EQ(g_ScrollBars[2], nullptr);
}

}  // namespace
