// The mouse-cursor, pop-up menu and hover-area commands, the order in which
// keys reach the menus and the script's handlers, and a right-click menu and
// the wait icon played by a script on the real device.
#include <gtest/gtest.h>

#include <string>

#include "core/window_messages.h"
#include "gamedata/scenario_source.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "script/commands_message_window.h"
#include "script/input_handlers.h"
#include "script/presentation_state.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/result_digests.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "ui/hover_areas.h"
#include "ui/key_routing.h"
#include "ui/mouse_cursor.h"
#include "ui/popup_menu.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// Returned when the instruction itself cannot be carried out, as with an unreadable operand. A
// command that finds no menu or controller to work on returns kWaitEnd instead, and the script
// goes on.
constexpr int32_t kFailed = ScriptHarness::kInstructionFailed;

TEST(MenuCommands, CursorCommandsWaitForTheControllerButTheIdleFramesAreKept) {
  ScriptHarness h;
  platform::UseManualPointer(true);
  EXPECT_EQ(h.RunOne("SetCursorIdleFrames", {Imm(90)}), kWaitEnd);
  EXPECT_EQ(g_CursorIdleFrames, 90);
  // Cleared first, so the 90 read back has to come from the Get command.
  g_ScriptRegister = 0;
  EXPECT_EQ(h.RunOne("GetCursorIdleFrames"), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 90);
  EXPECT_EQ(h.RunOne("SetSystemCursor", {1}), kWaitEnd);
  EXPECT_EQ(g_SystemCursorKind, 0);  // nothing stored before the controller
  for (uint32_t op : {0x01050402u, 0x01050102u}) EXPECT_EQ(h.RunOne(op, {Imm(100)}), kWaitEnd);
  EXPECT_EQ(h.RunOne("SetCursorWaitIcon", {0, Imm(3), Imm(0)}), kWaitEnd);
  EXPECT_EQ(g_MouseCursor, nullptr);

  EXPECT_EQ(h.RunOne("CreateMouseCursor"), kWaitEnd);
  ASSERT_NE(g_MouseCursor, nullptr);
  // Read before the second CreateMouseCursor below; the later checks go through g_MouseCursor
  // again because that command puts another controller there.
  CMouseCursor* first = g_MouseCursor;
  // The 90 given before the controller existed is not carried into it. A new controller starts at
  // 0, so a script has to set the idle frames after CreateMouseCursor for them to count.
  EXPECT_EQ(first->idleLimit, 0);
  EXPECT_EQ(h.RunOne("SetCursorIdleFrames", {Imm(45)}), kWaitEnd);
  EXPECT_EQ(g_MouseCursor->idleLimit, 45);
  EXPECT_EQ(h.RunOne("SetCursorGlideSpeed", {Imm(1000)}), kWaitEnd);
  EXPECT_FLOAT_EQ(g_MouseCursor->glideFrames, 5.0f);
  EXPECT_EQ(h.RunOne("SetSystemCursor", {1}), kWaitEnd);
  EXPECT_EQ(g_SystemCursorKind, 1);
  EXPECT_EQ(platform::ManualPointerShape(), 1);
  EXPECT_EQ(h.RunOne("SetSystemCursor", {9}), kWaitEnd);  // stored, the pointer unchanged
  EXPECT_EQ(g_SystemCursorKind, 9);
  EXPECT_EQ(platform::ManualPointerShape(), 1);
  EXPECT_EQ(h.RunOne("CreateMouseCursor"), kWaitEnd);  // a fresh controller
  EXPECT_EQ(g_MouseCursor->idleLimit, 0);
  // An unknown cursor kind such as 9 is merely stored, but an operand that cannot be read fails
  // the instruction, even with a controller present.
  EXPECT_EQ(h.RunOne("SetCursorIdleFrames", {BadSource(7)}), kFailed);
  platform::ResetPlatformState();
}

TEST(MenuCommands, ResettingAMenuLeavesItEmptyAndMinusOneDeletesEveryMenu) {
  ScriptHarness h;
  EXPECT_EQ(h.RunOne("ResetPopupMenu", {Imm(4)}), kWaitEnd);  // no such menu: made empty
  ASSERT_NE(FindPopupMenu(4), nullptr);
  EXPECT_EQ(FindPopupMenu(4)->hasItems, 0);
  // The operands in order: menu 4, item index 2, an area at 0, 0 of 10 by 10, the 3, file word 0
  // for no picture, the hot key and the offset of the label to run. No script is stepped here, so
  // 0x40 need not lead to a real label.
  EXPECT_EQ(
      h.RunOne("AddPopupCommandItem", {Imm(4), Imm(2), Imm(0), Imm(0), Imm(10), Imm(10), Imm(3), 0, Imm('K'), 0x40}),
      kWaitEnd);
  EXPECT_EQ(FindPopupMenu(4)->hasItems, 1);
  EXPECT_EQ(h.RunOne("ResetPopupMenu", {Imm(4)}), kWaitEnd);
  EXPECT_EQ(FindPopupMenu(4)->hasItems, 0);
  // A second menu beside menu 4, so the -1 that follows has more than one to delete; both are
  // empty by then.
  EXPECT_EQ(h.RunOne("ResetPopupMenu", {Imm(5)}), kWaitEnd);
  EXPECT_EQ(h.RunOne("ResetPopupMenu", {Imm(-1)}), kWaitEnd);
  EXPECT_EQ(g_PopupMenus, nullptr);
}

TEST(MenuCommands, AnItemWithoutAPictureIsAPlainEntryAtItsIndex) {
  ScriptHarness h;
  CreatePopupMenu(1);
  // 99 is neither the index 6 nor the -1 of a refused item, so both register checks below show
  // that the command wrote its result.
  g_ScriptRegister = 99;
  EXPECT_EQ(
      h.RunOne("AddPopupCommandItem", {Imm(1), Imm(6), Imm(0), Imm(0), Imm(10), Imm(10), Imm(3), 0, Imm('K'), 0x40}),
      kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 6);
  const PopupItem& item = FindPopupMenu(1)->items[6];
  EXPECT_EQ(item.kind, kPopupPlain);
  EXPECT_EQ(item.layer, nullptr);
  EXPECT_EQ(item.valueA, 0x40);
  EXPECT_EQ(item.hotKey, 'K');
  // An index out of range does not fail the instruction. The script can tell from the register
  // alone, which gets -1 in place of the index.
  EXPECT_EQ(
      h.RunOne("AddPopupCommandItem", {Imm(1), Imm(300), Imm(0), Imm(0), Imm(10), Imm(10), Imm(3), 0, Imm('K'), 0x40}),
      kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, -1);  // no such index
  // Enabled and disabled from the script.
  EXPECT_EQ(h.RunOne("SetPopupItemEnabled", {Imm(1), Imm(6), Imm(0)}), kWaitEnd);
  EXPECT_EQ(FindPopupMenu(1)->items[6].enabled, 0);
}

// Unlike ResetPopupMenu, these commands do not make the menu they miss. The instruction ends
// normally and no menu appears; the row with two labels also sets the register to -1, while the
// other two leave it as it was.
TEST(MenuCommands, ItemCommandsOnAMissingMenu) {
  struct Case {
    uint32_t opcode;
    std::vector<Operand> operands;
    int32_t registerAfter;
  };
  // The low byte of each opcode is one more than its number of operands: 0x0B goes with ten, 0x0C
  // with eleven and 0x0A with nine. A row with another operand count needs a matching opcode.
  const Case cases[] = {
      {0x0106020B, {Imm(8), Imm(0), Imm(0), Imm(0), Imm(9), Imm(9), Imm(3), 0, Imm(0), 0x40}, 55},
      {0x0106030C, {Imm(8), Imm(0), Imm(0), Imm(0), Imm(9), Imm(9), Imm(3), 1, Imm(0), 0x40, 0x44}, -1},
      {0x0106040A, {Imm(8), Imm(0), Imm(0), Imm(0), Imm(9), Imm(9), 1, Imm(0), Imm(2)}, 55},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    g_ScriptRegister = 55;
    EXPECT_EQ(h.RunOne(c.opcode, c.operands), kWaitEnd) << std::hex << c.opcode;
    EXPECT_EQ(g_ScriptRegister, c.registerAfter) << std::hex << c.opcode;
    EXPECT_EQ(g_PopupMenus, nullptr);
  }
}

TEST(MenuCommands, OpeningClosingAndSuspendingAMenu) {
  ScriptHarness h;
  CPopupMenu* menu = CreatePopupMenu(2);
  menu->mode = kPopupPlaceInPlace;
  ASSERT_TRUE(menu->SetItemAction(0, kPopupPlain, 3, 0x40, 0, 'Q'));
  EXPECT_EQ(h.RunOne("OpenPopupMenu", {Imm(3)}), kWaitEnd);  // no such menu: nothing
  EXPECT_EQ(menu->shown, 0);
  EXPECT_EQ(h.RunOne("OpenPopupMenu", {Imm(2)}), kWaitEnd);
  EXPECT_EQ(menu->shown, 1);
  EXPECT_EQ(menu->variant, 0);  // in a window
  EXPECT_EQ(h.RunOne("SuspendPopupMenu", {Imm(2), Imm(1)}), kWaitEnd);
  // The menu is still open, but while suspended it does not answer its own hot key, and the
  // dispatch reports -1.
  EXPECT_EQ(DispatchKeyToControls('Q', 0), -1);
  EXPECT_EQ(h.RunOne("SuspendPopupMenu", {Imm(2), Imm(0)}), kWaitEnd);
  EXPECT_EQ(g_KeyMapList != nullptr, true);
  EXPECT_EQ(h.RunOne("ClosePopupMenu", {Imm(2)}), kWaitEnd);
  EXPECT_EQ(menu->shown, 0);
  // The variant is chosen when the menu opens: 0 with the setting off, 1 with it on. That is why
  // the menu is closed and opened again after the change. The setting is put back at the end for
  // the tests that follow.
  SetFullScreenSetting(true);
  EXPECT_EQ(h.RunOne("OpenPopupMenu", {Imm(2)}), kWaitEnd);
  EXPECT_EQ(menu->variant, 1);
  SetFullScreenSetting(false);
}

TEST(MenuCommands, HoverAreasAreMadeAtTheCurrentLevelAndKeepIt) {
  ScriptHarness h;
  g_ContextLevel = 0;
  // The area is given as a position and a size but kept as edges: 100 + 20 gives the right edge
  // 120, and 50 + 10 the bottom edge 60.
  EXPECT_EQ(h.RunOne("SetHoverArea", {Imm(3), Imm(100), Imm(50), Imm(20), Imm(10), 0x40, 0x44}), kWaitEnd);
  EXPECT_EQ(g_ScriptRegister, 3);
  ASSERT_NE(FindHoverArea(3), nullptr);
  EXPECT_EQ(FindHoverArea(3)->rect.right, 120);
  EXPECT_EQ(FindHoverArea(3)->rect.bottom, 60);
  // Setting key 3 again from level 2 replaces the labels, 0x40 becoming 0x48, yet the area stays
  // at level 0, where it was first made.
  g_ContextLevel = 2;
  EXPECT_EQ(h.RunOne("SetHoverArea", {Imm(3), Imm(0), Imm(0), Imm(5), Imm(5), 0x48, 0x4C}), kWaitEnd);
  EXPECT_EQ(FindHoverArea(3)->level, 0);
  EXPECT_EQ(FindHoverArea(3)->enterLabel, 0x48);
  EXPECT_EQ(h.RunOne("MoveHoverArea", {Imm(3), Imm(-5), Imm(7)}), kWaitEnd);
  EXPECT_EQ(FindHoverArea(3)->rect.left, -5);
  EXPECT_EQ(FindHoverArea(3)->rect.top, 7);
  EXPECT_EQ(h.RunOne("DeleteHoverArea", {Imm(3)}), kWaitEnd);
  EXPECT_EQ(FindHoverArea(3), nullptr);
  g_ContextLevel = 0;
}

TEST(MenuCommands, AHoverAreaRunsItsLabelOncePerEntry) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label enter = a.NewLabel(), leave = a.NewLabel();
  // The script halts right after making the area. The two label bodies lie behind the end, so they
  // run when the area calls them and not by falling through.
  a.Cmd("SetHoverArea", {Imm(1), Imm(100), Imm(100), Imm(200), Imm(100), At(enter), At(leave)}).Halt().End();
  a.Bind(enter).Inc(Var(1, 0)).Return();
  a.Bind(leave).Inc(Var(1, 1)).Return();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  // The area spans x 100 to 300 and y 100 to 200, and the counts are running totals. 150,150
  // enters; 160,150 and 250,190 stay inside and add nothing; 400,150 leaves once; 120,120 enters a
  // second time.
  const struct {
    int x, y;
    int32_t enters, leaves;
  } moves[] = {{10, 10, 0, 0},   {150, 150, 1, 0}, {160, 150, 1, 0}, {250, 190, 1, 0},
               {400, 150, 1, 1}, {410, 150, 1, 1}, {120, 120, 2, 1}};
  for (const auto& m : moves) {
    h.MoveTo(m.x, m.y);
    h.Step();
    EXPECT_EQ(g_VarBank1[0], m.enters) << m.x << "," << m.y;
    EXPECT_EQ(g_VarBank1[1], m.leaves) << m.x << "," << m.y;
  }
}

TEST(MenuCommands, HidingTheMessageWindowSilencesItsHoverAreasUntilItShowsAgain) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label enter = a.NewLabel(), leave = a.NewLabel();
  // Key 1: the window's list ends only at a 0.
  a.Cmd("SetHoverArea", {Imm(1), Imm(0), Imm(0), Imm(100), Imm(100), At(enter), At(leave)}).Halt().End();
  a.Bind(enter).Inc(Var(1, 0)).Return();
  a.Bind(leave).Inc(Var(1, 1)).Return();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  // Putting key 1 in the window's list is what lets hiding and showing the window reach this area.
  g_MessageWindowHoverAreas[0] = 1;
  h.MoveTo(50, 50);
  h.Step();
  ASSERT_EQ(g_VarBank1[0], 1);
  // The window is hidden while the pointer is inside the area, and that does not count as leaving:
  // the leave count is still 0 after the moves below.
  ShowMessageWindow(0, 0, 0);
  for (int x : {500, 60}) {  // out and in again: nothing runs
    h.MoveTo(x, 50);
    h.Step();
  }
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[1], 0);
  ShowMessageWindow(1, 0, 0);  // armed again: the pointer inside enters anew
  h.MoveTo(61, 50);
  h.Step();
  EXPECT_EQ(g_VarBank1[0], 2);
  // Fading the window out silences the area as hiding does, so moving out to 500 runs no leave
  // label.
  FadeMessageWindowObjects(1, 0);
  h.MoveTo(500, 50);
  h.Step();
  EXPECT_EQ(g_VarBank1[1], 0);
  g_MessageWindowHoverAreas[0] = 0;
}

// Keys reach the script's bound handler before the menus, except the hot
// keys that the window hands over at once.
TEST(MenuCommands, KeysGoToTheScriptsHandlerFirstAndThenToTheMenus) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label item = a.NewLabel(), handler = a.NewLabel();
  a.Halt().End();
  a.Bind(item).Inc(Var(1, 0)).Return();
  a.Bind(handler).Inc(Var(1, 1)).Return();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  CPopupMenu* menu = CreatePopupMenu(1);
  menu->mode = kPopupPlaceEdge;  // stays open after a decision
  // Items set from code take their label as an offset, so it is looked up in the assembler after
  // the label has been bound. Both items share one label, and its counter shows that a menu item
  // ran without telling which.
  ASSERT_TRUE(menu->SetItemAction(0, kPopupPlain, 3, static_cast<int32_t>(a.OffsetOf(item)), 0, VK_NEXT));
  ASSERT_TRUE(menu->SetItemAction(1, kPopupPlain, 3, static_cast<int32_t>(a.OffsetOf(item)), 0, 'G'));
  menu->Open(0, nullptr);

  // Page Down: the menu's entry without a handler, the handler once one is bound.
  h.Key(VK_NEXT);
  h.Step();
  EXPECT_EQ(g_VarBank1[0], 1);
  // From here the bound handler takes Page Down. The item's count stays at 1 while the handler's
  // rises to 1, so one key press never runs both.
  SetEventHandler(0, kHandlerPageDown, static_cast<int32_t>(a.OffsetOf(handler)));
  h.Key(VK_NEXT);
  h.Step();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[1], 1);
  // A hot key goes to the menus at once; a key no menu maps is nobody's.
  EXPECT_EQ(OnHotKey('G'), 1);
  // OnHotKey returns 1 because a menu took the key, but the item's label runs in the next step, so
  // the count is checked after it.
  h.Step();
  EXPECT_EQ(g_VarBank1[0], 2);
  EXPECT_EQ(OnHotKey('H'), 0);
  // Each label and the handler has returned; a frame left on the stack would mean the script had
  // not come back to where it was interrupted.
  EXPECT_EQ(g_CallStack.count, 0);
}

// --- on the device --------------------------------------------------------

constexpr uint32_t kBlack = 0xFF000000u;
// The top byte is alpha, followed by red, green and blue. These colours differ by far more than
// Near allows, so one pixel tells which picture is on top.
constexpr uint32_t kMenuBlue = 0xFF2040A0u;
constexpr uint32_t kItemGrey = 0xFF808080u;
constexpr uint32_t kIconGold = 0xFFE0C040u;

// Compares the three colour channels and ignores alpha, since the shift stops before 24. A
// difference of 6 passes and 7 fails: 0x40 matches 0x46 but not 0x47.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = gltest::Channel(a, shift) - gltest::Channel(b, shift);
    if (d > 6 || d < -6) return false;
  }
  return true;
}

class MenuScene : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before pictures are written.
    if (HasFatalFailure()) return;
    platform::UseManualPointer(true);
    WriteImage("menu_bg.epa", 200, 100, kMenuBlue);
    WriteImage("menu_item.epa", 180, 30, kItemGrey);
    WriteImage("wait_icon.epa", 32, 32, kIconGold);
    // Items are placed relative to the background, which covers 540 to 740 by 300 to 400. The
    // first item therefore covers 550 to 730 by 310 to 340 and the second 360 to 390 in height.
    // The tests' points follow from this: 545,305 is bare background, 640,325 the first item and
    // 640,375 the second. Moving a picture means moving those points.
    WriteDef("menu_bg", "src = menu_bg.epa\r\nxpos = 540\r\nypos = 300\r\n");
    WriteDef("menu_continue", "src = menu_item.epa\r\nxpos = 10\r\nypos = 10\r\n");
    WriteDef("menu_mark", "src = menu_item.epa\r\nxpos = 10\r\nypos = 60\r\n");
    WriteDef("wait_icon", "src = wait_icon.epa\r\nxpos = 1230\r\nypos = 670\r\n");
  }
  void TearDown() override {
    ReleaseSystemData();
    platform::ResetPlatformState();
    LayerSceneTest::TearDown();
  }
  static ScenarioFiles Assemble(const std::string& source) {
    ScenarioFiles files;
    gamedata::SourceErrors errors;
    // EXPECT is needed here, as the fatal ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(gamedata::AssembleScenarioSource("scene.txt", source, &files, &errors));
    return files;
  }
  // Inside this fixture's tests this name hides the At that turns a label into an operand in the
  // tests above.
  static uint32_t At(int x, int y) { return gltest::ReadPixel(x, y); }
};

// The scene the sample game plays: a right click opens the menu, a click on
// an item runs its label and closes it; the click wait goes on meanwhile.
const char kRightClickMenuScene[] = R"(
  CreateMouseCursor
  ResetPopupMenu 1
  SetPopupMenuBackground 1 <menu_bg> 2 0 0 0
  AddPopupCommandItem 1 -1 10 10 180 30 3 <menu_continue> 67 @menu_continue
  AddPopupCommandItem 1 -1 10 60 180 30 3 <menu_mark> 77 @menu_mark
  BindHandler 1 @open_menu
  ClickWait 0
  Assign b1[1] 1
  Halt
open_menu:
  OpenPopupMenu 1
  Return
menu_continue:
  Return
menu_mark:
  Assign b1[0] 1
  Return
)";

TEST_F(MenuScene, ARightClickOpensTheMenuAndAClickedItemRunsItsLabel) {
  ScriptHarness h;
  ASSERT_TRUE(h.Install(Assemble(kRightClickMenuScene)));
  // The system data is sized from the installed scenario's counts, so this comes after Install and
  // before Run.
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_SettingsFlags = 0;
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitClick);
  h.Step();
  EXPECT_TRUE(Near(At(545, 305), kBlack));  // made, not open

  h.RightClick();
  // Two steps are needed before looking at the screen: the first goes to the handler, and the menu
  // is drawn in the second.
  h.Step();  // the handler opens the menu
  h.Step();
  EXPECT_TRUE(Near(At(545, 305), kMenuBlue));
  EXPECT_TRUE(Near(At(640, 325), kItemGrey));
  EXPECT_TRUE(Near(At(640, 375), kItemGrey));
  EXPECT_EQ(g_WaitState, kWaitClick);

  h.MoveTo(640, 375);
  h.Step();
  // The scene adds its items with index -1, which takes the next free one, so the second item is
  // number 1.
  EXPECT_EQ(FindPopupMenu(1)->hover, 1);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/script/screen_digests.txt", "the menu, its second item hovered"));
  h.Click(640, 375);
  h.Step();
  EXPECT_EQ(g_VarBank1[0], 1);  // the item's label ran
  EXPECT_EQ(g_VarBank1[1], 0);  // and the click did not end the wait
  EXPECT_EQ(g_WaitState, kWaitClick);
  h.Step();  // the label ran in place of a frame
  EXPECT_TRUE(Near(At(545, 305), kBlack));
  EXPECT_TRUE(Near(At(640, 375), kBlack));

  // Opened again; the hot key C closes it through its label.
  h.RightClick();
  h.Step();
  EXPECT_EQ(FindPopupMenu(1)->shown, 1);
  // The scene gives this hot key as 67, the code of C. Its label does nothing but return, so the
  // closing comes from the menu and not from the script.
  EXPECT_EQ(OnHotKey('C'), 1);
  h.Step();
  EXPECT_EQ(FindPopupMenu(1)->shown, 0);
  EXPECT_EQ(g_WaitState, kWaitClick);
  h.Click(10, 10);  // a click outside every menu ends the wait
  h.Step();
  EXPECT_EQ(g_VarBank1[1], 1);
}

// A toggle item answers its on label, then, clicked again, its off label.
TEST_F(MenuScene, AToggleItemRunsItsOnLabelThenItsOffLabel) {
  ScriptHarness h;
  ASSERT_TRUE(h.Install(Assemble(R"(
  CreateMouseCursor
  ResetPopupMenu 1
  SetPopupMenuBackground 1 <menu_bg> 2 0 0 0
  AddPopupToggleItem 1 -1 10 10 180 30 3 <menu_continue> 67 @toggle_on @toggle_off
  BindHandler 1 @open_menu
  ClickWait 0
  Halt
open_menu:
  OpenPopupMenu 1
  Return
toggle_on:
  Add b1[0] 1
  Return
toggle_off:
  Add b1[1] 1
  Return
)")));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  g_SettingsFlags = 0;
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitClick);
  // The item keeps its state while the menu is closed and reopened: round 1 runs the on label and
  // round 2 the off label, leaving both counters at 1.
  for (int round = 1; round <= 2; ++round) {
    h.RightClick();
    h.Step();
    h.Step();
    ASSERT_EQ(FindPopupMenu(1)->shown, 1) << round;
    // Gives y 326 and then 327, both within the first item, so the pointer's target differs from
    // round to round.
    h.MoveTo(640, 325 + round);
    h.Step();
    ASSERT_EQ(FindPopupMenu(1)->hover, 0) << round;
    h.Click(640, 325 + round);
    h.Step();
    EXPECT_EQ(FindPopupMenu(1)->shown, 0) << round;
  }
  EXPECT_EQ(g_VarBank1[0], 1) << "switched on once";
  EXPECT_EQ(g_VarBank1[1], 1) << "and off once";
  EXPECT_EQ(g_WaitState, kWaitClick);
}

TEST_F(MenuScene, DuringAWaitThePointerHidesAndTheWaitIconShowsUntilTheNextMove) {
  ScriptHarness h;
  // The cursor has to be created before its idle frames are set, as a new controller starts with a
  // limit of 0.
  ASSERT_TRUE(h.Install(Assemble(R"(
  CreateMouseCursor
  SetCursorIdleFrames 4
  SetCursorWaitIcon <wait_icon> 6 0
  ClickWait 0
  Halt
)")));
  ASSERT_TRUE(AllocateSystemData(h.Counts()));
  h.Run();
  ASSERT_NE(g_MouseCursor, nullptr);
  // With 4 idle frames and 6 for the icon, the pointer shows in frames 1 to 3 and is hidden from
  // frame 4. Frame 5 has neither, and the icon appears in frame 6.
  for (int frame = 1; frame <= 6; ++frame) {
    h.Step();
    EXPECT_EQ(g_MouseCursor->systemCursorShown, frame < 4) << frame;
    EXPECT_EQ(g_MouseCursor->waitIcon != nullptr, frame == 6) << frame;
  }
  EXPECT_TRUE(Near(At(1240, 680), kIconGold));
  h.Step();
  EXPECT_TRUE(Near(At(1240, 680), kIconGold));  // it stays for the stretch
  h.MoveTo(20, 20);
  h.Step();
  EXPECT_EQ(g_MouseCursor->waitIcon, nullptr);
  EXPECT_TRUE(g_MouseCursor->systemCursorShown);
  EXPECT_TRUE(Near(At(1240, 680), kBlack));
  // Moving the pointer ends the idle stretch but not the click wait.
  EXPECT_EQ(g_WaitState, kWaitClick);
}

}  // namespace
