#include "script/menu_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/byte_io.h"
#include "script/wait_states.h"
#include "support/history_fixture.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "ui/button_group.h"
#include "ui/history_screen.h"
#include "ui/scroll_bar.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// The scenario sits on a one-word instruction that opens the menu, inside a
// subroutine so that the scenario has a frame of its own.
uint32_t OpenMenuInsideASubroutine(ScriptHarness& h) {
  ScenarioAssembler a;
  Label sub = a.NewLabel();
  a.Call(sub).End();
  a.Bind(sub);
  uint32_t opener = a.Here();
  a.Nop().Return();
  EXPECT_TRUE(h.Install(a));
  AddHistoryEntry("a line to show");
  PushCallFrame(40, 0, 0, 0);  // as the call left it
  g_ScriptIP = opener;
  EXPECT_EQ(EnterMenuContext(), 1);
  return opener;
}

TEST(MenuContext, EnterRaisesTheLevelAndIdles) {
  ScriptHarness h;
  OpenMenuInsideASubroutine(h);
  EXPECT_EQ(g_InMenuContext, 1);
  EXPECT_EQ(g_ContextLevel, 1);
  EXPECT_EQ(g_MenuContextLevel, 1);
  EXPECT_EQ(g_WaitState, kWaitRun);
  EXPECT_EQ(g_ScriptIP, g_ScenarioData.idleProgramOffset);
  EXPECT_EQ(g_CallStack.count, 3);
  EXPECT_NE(g_MenuButtons, nullptr);
  // The idle program: a one-frame transition and a jump back to it.
  const uint8_t* idle = g_ScenarioData.code.data() + g_ScriptIP;
  EXPECT_EQ(CodeWordAt(idle), kOpTransition);
  EXPECT_EQ(CodeWordAt(idle + 16), kOpRelativeJump);
  EXPECT_EQ(static_cast<int32_t>(CodeWordAt(idle + 20)), -6);
  // Entering again while open changes nothing.
  EXPECT_EQ(EnterMenuContext(), 1);
  EXPECT_EQ(g_CallStack.count, 3);
}

TEST(MenuContext, SaveInsideHoldsOnlyTheScenarioFrames) {
  ScriptHarness h;
  OpenMenuInsideASubroutine(h);
  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  EXPECT_EQ(SaveCallStack(&w), 16u);
  ByteReader r(bytes);
  uint32_t n = 0, offset = 0;
  r.U32(n);
  r.U32(offset);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(offset, 40u);
}

TEST(MenuContext, MarkerStateLeavesAfterTheOpener) {
  ScriptHarness h;
  uint32_t opener = OpenMenuInsideASubroutine(h);
  // A script return pops the marker frame and leaves state 108.
  g_WaitState = kWaitMenuMarker;
  PopCallFrame(nullptr, nullptr, nullptr);
  EXPECT_EQ(ServiceWaitState(17, 0), 0);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_MenuButtons, nullptr);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_ScriptIP, opener + 4);
  EXPECT_EQ(g_CallStack.count, 1);
  // The scenario goes on: it returns from its subroutine and ends.
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

TEST(MenuContext, LeavingFromAHandlerUnwindsToTheMarker) {
  ScriptHarness h;
  uint32_t opener = OpenMenuInsideASubroutine(h);
  PushCallFrame(g_ScriptIP, kWaitRun, 0, 1);  // a handler running in the menu
  LeaveMenuContext();
  EXPECT_EQ(g_ScriptIP, opener + 4);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_CallStack.count, 1);
  EXPECT_EQ(g_InMenuContext, 0);
}

TEST(MenuContext, LeavingWithoutAMarkerRestartsTheScenario) {
  ScriptHarness h;
  OpenMenuInsideASubroutine(h);
  ClearCallStack();
  LeaveMenuContext();
  EXPECT_EQ(g_ScriptIP, kScenarioCodeStart);
  EXPECT_EQ(g_WaitState, kWaitRun);
  EXPECT_EQ(g_ContextLevel, 0);
}

TEST(MenuContext, RefusedWithoutAHistoryLineToShow) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Nop().End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(EnterMenuContext(), 0);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_MenuButtons, nullptr);
  EXPECT_EQ(g_CallStack.count, 0);
}

TEST(MenuContext, RefusedAtTheTopLevelOrWithAFullStack) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Nop().End();
  ASSERT_TRUE(h.Install(a));
  AddHistoryEntry("a line to show");
  g_ContextLevel = 4;
  EXPECT_EQ(EnterMenuContext(), 0);
  EXPECT_EQ(g_InMenuContext, 0);

  g_ContextLevel = 0;
  for (int i = 0; i < 254; ++i) PushCallFrame(32, 0, 0, 0);
  // Room for the return frame but not the marker: both are undone.
  EXPECT_EQ(EnterMenuContext(), 0);
  EXPECT_EQ(g_CallStack.count, 254);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_MenuButtons, nullptr);
  EXPECT_EQ(g_ScriptIP, 32u);
}

TEST(MenuContext, HistoryBackAtTheTopLeaves) {
  ScriptHarness h;
  uint32_t opener = OpenMenuInsideASubroutine(h);
  CScrollBar* bar = new CScrollBar();
  g_BacklogScrollBar = bar;
  g_WaitState = kWaitHistoryBack;
  EXPECT_EQ(ServiceWaitState(17, 0), 0);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_BacklogScrollBar, nullptr);
  EXPECT_EQ(g_ScriptIP, opener + 4);
  delete bar;
}

// Where the idle program starts behind an image of the given size: after
// its zero pad.
uint32_t IdleProgramOf(const ScenarioFiles& files) {
  return ((static_cast<uint32_t>(files.scenario.size()) + 3) & ~3u) + 4;
}

// The idle program is the menu's own: a script that jumps or calls there, or
// binds a handler there, stops with its report rather than idling at level 0
// for ever.
TEST(MenuContext, TheIdleProgramIsNoTargetOfTheScript) {
  for (uint32_t opcode : {kOpJump, kOpCall}) {
    ScenarioAssembler a;
    a.Op(opcode, {0u}).Set(Var(1, 5), Imm(1)).End();
    ScenarioFiles files = a.Build();
    const uint32_t idle = IdleProgramOf(files);
    StoreU32LE(&files.scenario[36], idle);  // the instruction's target word
    ScriptHarness h;
    ASSERT_TRUE(h.Install(files));
    ASSERT_EQ(g_ScenarioData.idleProgramOffset, idle);
    h.StepFrames(20);
    EXPECT_TRUE(h.Ended()) << opcode;
    EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kFailed) << opcode;
    EXPECT_EQ(g_ScriptStop.offset, 32u) << opcode;
    EXPECT_EQ(g_VarBank1[5], 0) << opcode;
    EXPECT_EQ(g_CallStack.count, 0) << opcode;
    EXPECT_EQ(g_ContextLevel, 0) << opcode;
  }
  // A handler bound there is not entered: the click finds no handler to run.
  auto bound = [](int32_t target) {
    ScenarioAssembler a;
    a.Op(kOpBindHandler, {Imm(0), Imm(target)}).Halt();
    return a.Build();
  };
  const uint32_t idle = IdleProgramOf(bound(0));
  ScriptHarness h;
  ASSERT_TRUE(h.Install(bound(static_cast<int32_t>(idle))));
  ASSERT_EQ(g_ScenarioData.idleProgramOffset, idle);
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitHalt);
  EXPECT_EQ(h.SendEvent(0x0202 /* WM_LBUTTONUP */), -1);
  h.StepFrames(3);
  EXPECT_EQ(g_WaitState, kWaitHalt);
  EXPECT_EQ(g_CallStack.count, 0);
}

}  // namespace

TEST(MenuContext, MenuButtonsTakeTheHistoryClipOnlyWhenItIsSet) {
  struct Case {
    int32_t clip[4];
    int32_t expected[4];
  };
  const Case cases[] = {
      {{10, 20, 300, 400}, {10, 20, 300, 400}},
      {{10, 20, 0, 400}, {10, 20, 0, 400}},
      {{10, 20, 300, 0}, {10, 20, 300, 0}},
      {{10, 20, 0, 0}, {0, 0, 1280, 720}},  // no width and no height: the whole screen, as made
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    std::copy(std::begin(c.clip), std::end(c.clip), &g_BacklogLayout[28]);
    OpenMenuInsideASubroutine(h);
    ASSERT_NE(g_MenuButtons, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_MenuButtons->clipRect[i], c.expected[i]) << i;
    LeaveMenuContext();
    std::fill(&g_BacklogLayout[28], &g_BacklogLayout[32], 0);
  }
}
