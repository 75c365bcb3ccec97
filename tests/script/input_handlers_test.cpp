/*
 * Feeds clicks, keys, wheel turns and pointer moves to the input handlers and checks what they do
 * to the script. The usual path is to assemble a small scenario, install it, run it to a wait,
 * deliver one input and then compare the wait state, script position, call stack and variables. An
 * input may be taken by a bound handler or a deciding control; otherwise it acts on the wait
 * itself. The state is global, so tests overwrite the wait state only after the scenario has run,
 * and take local objects out of global pointers before those objects die.
 */
#include "script/input_handlers.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core/capacities.h"
#include "core/window_messages.h"
#include "graphics/motion_queue.h"
#include "platform/key_state.h"
#include "script/commands_message_window.h"
#include "script/menu_context.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"
#include "support/history_fixture.h"
#include "support/page_probe.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/sound_request_recorder.h"
#include "system_data/settings.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/hit_regions.h"
#include "ui/hover_areas.h"
#include "ui/mouse_cursor.h"
#include "ui/scroll_bar.h"
#include "ui/ui_state.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

LPARAM At(int x, int y) { return MakeLParam(x, y); }
// Going through uint16_t keeps the sign bits of a negative delta out of the upper half of a 64-bit
// WPARAM; -120 gives 0xFF880000.
WPARAM Wheel(int delta) { return static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16; }

// A scenario that halts with one label behind it that marks v1[0] and returns.
struct Marked {
  // Code offset of the marking block, in the form SetEventHandler takes once cast to a signed
  // value.
  uint32_t label = 0;
};

// Leaves the script halted, so a test that needs another wait state sets g_WaitState after this
// call. EXPECT_TRUE is used because a fatal assertion cannot stand in a function that returns a
// value.
Marked InstallWithMarkingLabel(ScriptHarness& h) {
  ScenarioAssembler a;
  Label mark = a.NewLabel();
  a.Halt().End();
  a.Bind(mark).Set(Var(1, 0), Imm(7)).Return();
  EXPECT_TRUE(h.Install(a));
  h.Run();
  return Marked{a.OffsetOf(mark)};
}

TEST(InputHandlers, ClickAndEnterAdvanceEachWaitState) {
  struct Case {
    const char* what;
    int32_t state;
    int skippable;
    int32_t afterClick;
    int32_t afterEnter;
    int32_t durationAfter;  // the level's wait duration after a click
  };
  // Click and timed waits end even with skippable 0, while motions, fades and transitions end only
  // with 1: kWaitMotion becomes kWaitRedrawOnce when skippable and stays kWaitMotion when not.
  // Transitions and screen effects go to kWaitSkipFrame instead. Only the two reveal rows replace
  // the 500 ms duration with -1.
  const Case cases[] = {
      {"run", kWaitRun, 1, kWaitRun, kWaitRun, 500},
      {"click wait", kWaitClick, 0, kWaitRun, kWaitRun, 500},
      {"timed wait", kWaitTimed, 0, kWaitRun, kWaitRun, 500},
      {"reveal then run", kWaitReveal, 0, kWaitRun, kWaitRun, -1},
      {"reveal then click", kWaitRevealThenClick, 0, kWaitClick, kWaitClick, -1},
      {"motion, cut", kWaitMotion, 1, kWaitRedrawOnce, kWaitRedrawOnce, 500},
      {"motion, not skippable", kWaitMotion, 0, kWaitMotion, kWaitMotion, 500},
      {"linked motion, cut", kWaitGroupMotionUnlink, 1, kWaitRedrawOnce, kWaitRedrawOnce, 500},
      {"window fade, cut", kWaitWindowFade, 1, kWaitRedrawOnce, kWaitRedrawOnce, 500},
      {"window fade, not skippable", kWaitWindowFade, 0, kWaitWindowFade, kWaitWindowFade, 500},
      {"transition, cut", kWaitTransition, 1, kWaitSkipFrame, kWaitSkipFrame, 500},
      {"transition runs on", kWaitTransition, 0, kWaitTransition, kWaitTransition, 500},
      {"screen effect, cut", kWaitScreenEffect, 1, kWaitSkipFrame, kWaitSkipFrame, 500},
      {"frame bars, cut", kWaitFrameBars, 1, kWaitRedrawOnce, kWaitRedrawOnce, 500},
      {"frame bars run on", kWaitFrameBars, 0, kWaitFrameBars, kWaitFrameBars, 500},
      {"choice waits for its menu", kWaitChoice, 1, kWaitChoice, kWaitChoice, 500},
      {"movie", kWaitMovie, 1, kWaitMovie, kWaitMovie, 500},
      {"button group 0", kWaitButtonGroup, 1, kWaitButtonGroup, kWaitButtonGroup, 500},
      {"decide animation", kWaitDecideAnimation, 1, kWaitDecideAnimation, kWaitDecideAnimation, 500},
      {"history step", kWaitHistoryBack, 1, kWaitHistoryBack, kWaitHistoryBack, 500},
  };
  for (const auto& c : cases) {
    for (int enter = 0; enter < 2; ++enter) {
      ScriptHarness h;
      InstallWithMarkingLabel(h);
      CMotionQueue motion;
      g_KindGroupMotion = &motion;
      g_EffectSkippable = c.skippable;
      // Replaces the halt that the installed scenario ended in.
      g_WaitState = c.state;
      g_WaitDurationMs[0] = 500;
      if (enter) {
        EXPECT_EQ(OnEnterKey(), 0);
      } else {
        EXPECT_EQ(OnLeftButtonUp(0, At(10, 10)), 0);
      }
      EXPECT_EQ(g_WaitState, enter ? c.afterEnter : c.afterClick) << c.what << (enter ? " / Enter" : " / click");
      // Compared after Enter as well, so both inputs must leave the same duration.
      EXPECT_EQ(g_WaitDurationMs[0], c.durationAfter) << c.what;
      // Nothing is bound to the slot, so neither input may push a frame.
      EXPECT_EQ(g_CallStack.count, 0) << c.what;
      // The queue is a local of this pass, so the global has to let go of it before the scope
      // ends.
      g_KindGroupMotion = nullptr;
    }
  }
}

TEST(InputHandlers, BoundClickRunsTheHandlerInsteadOfAdvancing) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label onClick = a.NewLabel();
  a.BindHandler(Imm(0), onClick).ClickWait(0).Halt().End();
  a.Bind(onClick).Set(Var(1, 0), Imm(3)).Return();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(OnLeftButtonUp(0, At(100, 100)), 0);
  // The click only enters the handler. The click wait is kept in the pushed frame, and the
  // handler's code runs in the Run below.
  EXPECT_EQ(g_WaitState, kWaitRun);
  EXPECT_EQ(g_ScriptIP, a.OffsetOf(onClick));
  EXPECT_EQ(g_CallStack.count, 1);
  h.Run();
  // The handler returned into the click wait, which still holds.
  EXPECT_EQ(g_VarBank1[0], 3);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(g_CallStack.count, 0);
  // Enter shares the slot, even while a choice waits.
  g_ChoiceMenu = new CTextBrunch;
  g_WaitState = kWaitChoice;
  EXPECT_EQ(OnEnterKey(), 0);
  EXPECT_EQ(g_ScriptIP, a.OffsetOf(onClick));
  // The bound handler goes before the choice, so the menu is still there and nothing was decided.
  EXPECT_NE(g_ChoiceMenu, nullptr);
  delete g_ChoiceMenu;
  g_ChoiceMenu = nullptr;
}

TEST(InputHandlers, ClickOrEnterEndsAClickWaitOfAScenario) {
  for (int enter = 0; enter < 2; ++enter) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.ClickWait(0).Set(Var(1, 1), Imm(9)).Halt().End();
    ASSERT_TRUE(h.Install(a));
    h.Run();
    ASSERT_EQ(g_WaitState, kWaitClick);
    // Frames without input must not end the wait; the 9 checked below can then only come from the
    // click or Enter.
    h.StepFrames(3);
    EXPECT_EQ(g_WaitState, kWaitClick);
    if (enter) {
      OnEnterKey();
    } else {
      OnLeftButtonUp(0, At(5, 5));
    }
    h.Step();
    EXPECT_EQ(g_VarBank1[1], 9);
  }
}

// Through the window procedure, as the program delivers input.
TEST(InputHandlers, WindowClickOrEnterEndsAClickWait) {
  struct {
    uint32_t message;
    WPARAM wParam;
    bool activation;
    // When the wait ends, the Set behind it runs in the next step and writes 9; when it holds, the
    // variable stays 0.
    bool ends;
  } const cases[] = {
      {WM_LBUTTONUP, 0, false, true},
      {WM_KEYDOWN, VK_RETURN, false, true},
      {WM_LBUTTONUP, 0, true, false},  // the click that activated the window
      {WM_RBUTTONUP, 0, false, false},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.ClickWait(0).Set(Var(1, 1), Imm(9)).Halt().End();
    ASSERT_TRUE(h.Install(a));
    h.Run();
    ASSERT_EQ(g_WaitState, kWaitClick);
    g_ActivationClick = c.activation ? 1 : 0;
    MainWindowProc(0, c.message, c.wParam, At(640, 360));
    h.Step();
    EXPECT_EQ(g_VarBank1[1], c.ends ? 9 : 0) << std::hex << c.message;
    // The flag is global and would otherwise swallow clicks in later tests.
    g_ActivationClick = 0;
  }
}

TEST(InputHandlers, ActivationClickAdvancesNothing) {
  ScriptHarness h;
  Marked m = InstallWithMarkingLabel(h);
  // Bound on purpose: the activating click must neither end the click wait nor run the handler of
  // the left button.
  SetEventHandler(0, kHandlerLeftUp, static_cast<int32_t>(m.label));
  g_MouseCursor = new CMouseCursor;
  g_WaitState = kWaitClick;
  OnActivationClickUp();
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(g_CallStack.count, 0);
  delete g_MouseCursor;
  g_MouseCursor = nullptr;
}

// Unbound arrow keys move a choice menu's selection, wrapping at both ends;
// Enter decides the selected choice and the script goes on at its label.
TEST(InputHandlers, ArrowKeysMoveTheChoiceAndEnterDecidesIt) {
  // The first key selects the first choice whatever its direction. In the last row Up selects
  // choice 1, two Downs move to 3 and Left goes back to 2, so the mark is 2.
  struct Case {
    std::vector<uint32_t> keys;
    int32_t decided;  // the mark the label sets
  } const cases[] = {
      {{VK_DOWN}, 1},                     // the first key selects the first choice
      {{VK_DOWN, VK_DOWN}, 2},            // then down moves on
      {{VK_DOWN, VK_RIGHT, VK_DOWN}, 3},  // right is down too
      {{VK_DOWN, VK_UP}, 3},              // up from the first wraps to the last
      {{VK_DOWN, VK_UP, VK_DOWN}, 1},     // down from the last wraps to the first
      {{VK_UP, VK_DOWN, VK_DOWN, VK_LEFT}, 2},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    Label picks[3] = {a.NewLabel(), a.NewLabel(), a.NewLabel()};
    a.Cmd("NewChoiceMenu");
    for (int i = 0; i < 3; ++i) a.Cmd("AddChoice", {a.Text(std::string(1, static_cast<char>('A' + i))), At(picks[i])});
    a.Cmd("ShowChoices").Halt();
    // The marks are 1 to 3, so a variable still at 0 would mean that no choice was decided.
    for (int i = 0; i < 3; ++i) a.Bind(picks[i]).Set(Var(1, 0), Imm(i + 1)).Halt();
    ASSERT_TRUE(h.Install(a));
    h.Run();
    ASSERT_EQ(g_WaitState, kWaitChoice);
    for (uint32_t key : c.keys) {
      h.Key(key);
      h.Step();
    }
    // Moving the selection alone must not decide anything.
    EXPECT_EQ(g_WaitState, kWaitChoice);
    h.Enter();
    h.Step();
    EXPECT_EQ(g_VarBank1[0], c.decided) << c.keys.size();
    EXPECT_EQ(g_ChoiceMenu, nullptr);
  }
}

TEST(InputHandlers, QueuedKeyWithAFullStackWaitsForAPop) {
  ScriptHarness h;
  Marked m = InstallWithMarkingLabel(h);
  SetEventHandler(0, kHandlerLeftKey, static_cast<int32_t>(m.label));
  // Pushes until PushCallFrame refuses, which leaves the stack exactly full.
  while (PushCallFrame(40, 0, 0, 0)) {
  }
  ASSERT_EQ(g_CallStack.count, kMaxCallFrames);
  const uint32_t ip = g_ScriptIP;
  QueueKey(VK_LEFT);
  EXPECT_EQ(ProcessQueuedKey(), -1);
  // The second call fails like the first, which shows that a key that found no room stays queued.
  EXPECT_EQ(ProcessQueuedKey(), -1);
  EXPECT_EQ(g_ScriptIP, ip);
  int32_t ws, level, group;
  PopCallFrame(&ws, &level, &group);
  // The pop made room for one frame, so the waiting key now enters its handler and fills the stack
  // again.
  EXPECT_EQ(ProcessQueuedKey(), 0);
  EXPECT_EQ(g_ScriptIP, m.label);
  EXPECT_EQ(g_CallStack.count, kMaxCallFrames);
  // Makes room once more: if the key were still queued, it would run here and bring the count back
  // to the maximum.
  PopCallFrame(&ws, &level, &group);
  EXPECT_EQ(ProcessQueuedKey(), 0);  // consumed: nothing more happens
  EXPECT_EQ(g_CallStack.count, kMaxCallFrames - 1);
}

TEST(InputHandlers, KeysAndMovesAreNotQueuedDuringAMovie) {
  ScriptHarness h;
  Marked m = InstallWithMarkingLabel(h);
  SetEventHandler(0, kHandlerLeftKey, static_cast<int32_t>(m.label));
  g_WaitState = kWaitMovie;
  QueueKey(VK_LEFT);
  // The movie is over before the queue is processed, so the key must have been refused when it was
  // queued.
  g_WaitState = kWaitRun;
  EXPECT_EQ(ProcessQueuedKey(), 0);
  EXPECT_EQ(g_CallStack.count, 0);
  QueueKey(VK_RIGHT);  // the latest key replaces an unprocessed one
  QueueKey(VK_LEFT);
  EXPECT_EQ(ProcessQueuedKey(), 0);
  // Only the left key is bound, so reaching the label shows that Left was the key that remained.
  EXPECT_EQ(g_ScriptIP, m.label);
}

TEST(InputHandlers, CtrlSkipsOnlyWhileTheWindowIsActive) {
  // Replaces the real keyboard with the test's own key state; it is switched back at the end so
  // that later tests are not affected.
  platform::UseManualKeyState(true);
  platform::SetManualKeyDown(VK_CONTROL, true);
  // A mode bit that polling must leave alone: holding Ctrl turns 0x800 into 0x804 and releasing it
  // gives 0x800 again.
  g_PlayModeFlags = 0x800;
  g_WindowActive = 0;
  PollSkipKey();
  EXPECT_EQ(g_PlayModeFlags, 0x800u);
  g_WindowActive = 1;
  PollSkipKey();
  EXPECT_EQ(g_PlayModeFlags, 0x804u);
  platform::SetManualKeyDown(VK_CONTROL, false);
  PollSkipKey();
  EXPECT_EQ(g_PlayModeFlags, 0x800u);
  platform::SetManualKeyDown(VK_CONTROL, true);
  PollSkipKey();
  // Ctrl is still held here, so the bit can only go because the window is inactive.
  g_WindowActive = 0;  // deactivating drops the held skip
  PollSkipKey();
  EXPECT_EQ(g_PlayModeFlags, 0x800u);
  platform::UseManualKeyState(false);
}

TEST(InputHandlers, TwoHoverLabelsInOnePassRunLastFirst) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label first = a.NewLabel(), second = a.NewLabel();
  a.Halt().End();
  a.Bind(first).Set(Var(1, 1), Var(1, 0)).Return();  // sees what the second wrote
  a.Bind(second).Set(Var(1, 0), Imm(5)).Return();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  ResetHitRegions();
  HoverArea areaA, areaB;
  areaA.enterLabel = static_cast<int32_t>(a.OffsetOf(first));
  areaB.enterLabel = static_cast<int32_t>(a.OffsetOf(second));
  for (HoverArea* area : {&areaB, &areaA}) {  // A's region ends up on top
    HitRegion* r = CreateHitRegion(17, 0);
    r->SetOwner(kOwnerHoverArmed, OwnerOf(area));
    ASSERT_TRUE(r->SetType(kRegionRectList, nullptr));
    ASSERT_TRUE(r->SetRect({0, 0, 200, 200}, 0));
  }
  QueueMouseMove(0, At(50, 50));
  EXPECT_EQ(ProcessQueuedMouseMove(), 0);
  // Both labels are entered in one pass. The first area's call is made first and the second's goes
  // on top of it, so the second runs first and returns into the first.
  EXPECT_EQ(g_CallStack.count, 2);
  EXPECT_EQ(g_ScriptIP, a.OffsetOf(second));
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 5);
  // The first handler copied v1[0] after the second had set it to 5; in the other order the copy
  // would have missed the 5.
  EXPECT_EQ(g_VarBank1[1], 5);
  EXPECT_EQ(g_CallStack.count, 0);
  // The regions refer to the local hover areas and must go before them.
  DestroyAllHitRegions();
}

TEST(InputHandlers, HoverLabelThatIsNoPositionIsDroppedAndTheNextOneRuns) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label first = a.NewLabel(), second = a.NewLabel();
  a.Halt().End();
  a.Bind(first).Set(Var(1, 0), Imm(1)).Return();
  a.Bind(second).Set(Var(1, 1), Imm(2)).Return();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  ResetHitRegions();
  // Between two good labels: one off the word grid and one past the code.
  HoverArea areas[4];
  areas[0].enterLabel = static_cast<int32_t>(a.OffsetOf(first));
  // Two bytes behind a good label, so it falls between instruction positions.
  areas[1].enterLabel = static_cast<int32_t>(a.OffsetOf(first)) + 2;
  areas[2].enterLabel = 0x100000;
  areas[3].enterLabel = static_cast<int32_t>(a.OffsetOf(second));
  for (HoverArea& area : areas) {
    HitRegion* r = CreateHitRegion(17, 0);
    r->SetOwner(kOwnerHoverArmed, OwnerOf(&area));
    ASSERT_TRUE(r->SetType(kRegionRectList, nullptr));
    ASSERT_TRUE(r->SetRect({0, 0, 200, 200}, 0));
  }
  QueueMouseMove(0, At(50, 50));
  // Only a full call stack keeps events for later: both good labels run now.
  EXPECT_EQ(ProcessQueuedMouseMove(), 0);
  // Four areas were entered but only the two good labels pushed a frame.
  EXPECT_EQ(g_CallStack.count, 2);
  int32_t value = 0;
  // A result of 0 means that no event is left, so the bad labels were dropped and not kept for
  // another try.
  EXPECT_EQ(PopInputEvent(&value), 0);
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[1], 2);
  EXPECT_EQ(g_CallStack.count, 0);
  DestroyAllHitRegions();
}

// Controls that decide through the pointer, standing in for the real ones.
struct Decision {
  // The value the control's decide callback returns, while info is what it writes out for the
  // caller.
  int code;
  FocusDecision info;
};
// The callbacks capture nothing, so they read the decision from here; one InstallDeciding call
// replaces the decision of the one before.
Decision g_Decision;

// Registers callbacks for the whole owner kind and puts a region of that kind over the top left
// 100 by 100 pixels, where the tests click.
void InstallDeciding(int32_t kind, Decision d) {
  g_Decision = d;
  HitRegionOwnerOps ops;
  // Reports hover for whatever owner is asked about, so the tests send no pointer move before the
  // click.
  ops.hasHover = [](uintptr_t) { return 1; };
  ops.setHover = [](uintptr_t, int32_t) {};
  ops.decide = [](uintptr_t, FocusDecision* info) {
    *info = g_Decision.info;
    return g_Decision.code;
  };
  SetHitRegionOwnerOps(kind, ops);
  HitRegion* r = CreateHitRegion(16, 0);
  // The callbacks ignore the owner value, so it needs no real object behind it.
  r->SetOwner(kind, 1234);
  r->SetType(kRegionRectList, nullptr);
  r->SetRect({0, 0, 100, 100}, 0);
}

// A release that ends a press, as the cursor controller tracks them.
int ReleaseAfterPress(LPARAM at) {
  // With no cursor controller there is nothing to record the press, and the release is sent alone.
  if (g_MouseCursor != nullptr) g_MouseCursor->OnLeftDown(g_ContextLevel);
  return OnLeftButtonUp(0, at);
}

// Starts each test with a halted script, no hit regions and a new cursor controller. label_ is the
// offset of a block behind the halt that sets v1[0] to 1 and returns; the decisions carry it as
// their target. Tests set the wait state and install their control themselves, and TearDown resets
// the interface state.
class PointerDecisions : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioAssembler a;
    target_ = a.NewLabel();
    a.Halt().End();
    a.Bind(target_).Set(Var(1, 0), Imm(1)).Return();
    ASSERT_TRUE(h_.Install(a));
    h_.Run();
    label_ = static_cast<int32_t>(a.OffsetOf(target_));
    ResetHitRegions();
    g_MouseCursor = new CMouseCursor;
  }
  void TearDown() override { ResetUiState(); }
  ScriptHarness h_;
  Label target_;
  int32_t label_ = 0;
};

TEST_F(PointerDecisions, ChoiceJumpsWithoutAFrame) {
  g_ChoiceMenu = new CTextBrunch;
  g_WaitState = kWaitChoice;
  // The third value of the decision is the label that the script goes to.
  InstallDeciding(kOwnerChoiceMenu, {kDecideChoice, {0, 1, label_, 0}});
  EXPECT_EQ(ReleaseAfterPress(At(10, 10)), 1);
  EXPECT_EQ(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_ScriptIP, static_cast<uint32_t>(label_));
  EXPECT_EQ(g_WaitState, kWaitRun);
  // A choice is a jump, so there is no frame to return through.
  EXPECT_EQ(g_CallStack.count, 0);
}

TEST_F(PointerDecisions, ChoiceWithABadLabelChangesNothing) {
  g_ChoiceMenu = new CTextBrunch;
  g_WaitState = kWaitChoice;
  const uint32_t ip = g_ScriptIP;
  InstallDeciding(kOwnerChoiceMenu, {kDecideChoice, {0, 1, 3, 0}});  // not an instruction position
  EXPECT_EQ(ReleaseAfterPress(At(10, 10)), 0);
  // The label is checked before the menu is given up: menu, position and wait all stay, and the
  // script still waits for a choice.
  EXPECT_NE(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_ScriptIP, ip);
  EXPECT_EQ(g_WaitState, kWaitChoice);
}

TEST_F(PointerDecisions, GroupZeroDecisionFollowsItsMode) {
  struct {
    int32_t mode;
    int32_t waitAfter;
  } const cases[] = {{0, kWaitDecideAnimation},
                     {1, kWaitDecideAnimation},
                     {2, kWaitDecideAnimation},
                     {3, kWaitRun},
                     {7, kWaitButtonGroup}};
  // Modes 0 to 2 go on to the decide animation, 3 lets the script run at once, and 7 leaves the
  // group wait in place. The script position moves to the label in all five.
  for (const auto& c : cases) {
    // The region of the previous pass covers the same spot and has to go first.
    DestroyAllHitRegions();
    delete g_ButtonGroups[0];
    g_ButtonGroups[0] = new CButton(0, 0, nullptr);
    g_ButtonGroups[0]->afterDecideAction = c.mode;
    // Reset so that the 0 checked below can only come from this pass.
    g_SelectedButtonGroup = -1;
    g_WaitState = kWaitButtonGroup;
    InstallDeciding(kOwnerButtonGroup, {kDecideButton, {0, 2, label_, 0}});
    ReleaseAfterPress(At(10, 10));
    EXPECT_EQ(g_WaitState, c.waitAfter) << "mode " << c.mode;
    EXPECT_EQ(g_ScriptIP, static_cast<uint32_t>(label_));
    // Group 0 jumps like a choice and pushes nothing, unlike the other groups.
    EXPECT_EQ(g_CallStack.count, 0);
    if (c.mode <= 2) {
      EXPECT_EQ(g_SelectedButtonGroup, 0);
    }
  }
}

TEST_F(PointerDecisions, OtherGroupRunsTheLabelAsAHandler) {
  g_ButtonGroups[3] = new CButton(3, 0, nullptr);
  g_ButtonGroups[3]->afterDecideAction = 1;
  g_WaitState = kWaitClick;
  // The first value is the group number, here 3, which must match the group created above.
  InstallDeciding(kOwnerButtonGroup, {kDecideButton, {3, 0, label_, 0}});
  ReleaseAfterPress(At(10, 10));
  // The label is called and not jumped to, so its return can bring back the wait that the click
  // interrupted.
  EXPECT_EQ(g_CallStack.count, 1);
  EXPECT_EQ(g_SelectedButtonGroup, 3);
  EXPECT_EQ(g_WaitState, kWaitDecideAnimation);
  EXPECT_EQ(g_ScriptIP, static_cast<uint32_t>(label_));
  EXPECT_EQ(g_CallStack.waitState[0], kWaitClick);  // the return restores the click wait
}

TEST_F(PointerDecisions, DecisionOfAMissingGroupFallsThroughToTheWait) {
  g_WaitState = kWaitClick;
  // Group 5 is never created, so the decision has nothing to act on and the click goes on to the
  // wait.
  InstallDeciding(kOwnerButtonGroup, {kDecideButton, {5, 0, label_, 0}});
  ReleaseAfterPress(At(10, 10));
  EXPECT_EQ(g_WaitState, kWaitRun);  // the click wait ended instead
  EXPECT_EQ(g_CallStack.count, 0);
}

TEST_F(PointerDecisions, WithoutACursorControllerControlsNeverSeeTheClick) {
  // Undoes the controller that the fixture made; the control below is ready to decide but must not
  // be asked.
  delete g_MouseCursor;
  g_MouseCursor = nullptr;
  g_ChoiceMenu = new CTextBrunch;
  g_WaitState = kWaitChoice;
  InstallDeciding(kOwnerChoiceMenu, {kDecideChoice, {0, 1, label_, 0}});
  ReleaseAfterPress(At(10, 10));
  EXPECT_NE(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_WaitState, kWaitChoice);
}

// The fatal assertions in here only leave this helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void OpenMenu(ScriptHarness& h) {
  ScenarioAssembler a;
  a.Nop().Halt().End();
  ASSERT_TRUE(h.Install(a));
  testing_support::AddHistoryEntry("a line to show");
  ASSERT_EQ(EnterMenuContext(), 1);
}

TEST(InputHandlers, WheelBackOnTheHistoryAtTheTopLeavesTheMenu) {
  ScriptHarness h;
  ASSERT_NO_FATAL_FAILURE(OpenMenu(h));
  CScrollBar bar;
  // Points at a local bar whose value the test can set; leaving the menu clears the pointer, as
  // checked at the end.
  g_BacklogScrollBar = &bar;
  bar.value = 3;
  // The highlighted line scrolls away from under the pointer: its hover goes.
  ASSERT_NE(g_MenuButtons, nullptr);
  // Set by hand so that the -1 checked after the wheel turn is a real change.
  g_MenuButtons->hover = 0;
  EXPECT_EQ(OnMouseWheel(Wheel(-120), 0), 0);
  EXPECT_EQ(g_InMenuContext, 1);  // not at the top yet
  EXPECT_EQ(g_MenuButtons->hover, -1);
  EXPECT_EQ(OnMouseWheel(Wheel(120), 0), 0);
  EXPECT_EQ(g_InMenuContext, 1);
  // At 0 the list is at its top, and the same turn that kept the menu open at 3 now leaves it.
  bar.value = 0;
  EXPECT_EQ(OnMouseWheel(Wheel(-120), 0), 0);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_BacklogScrollBar, nullptr);
}

TEST(InputHandlers, RightClickLeavesTheMenuOrClosesAMovie) {
  ScriptHarness h;
  ASSERT_NO_FATAL_FAILURE(OpenMenu(h));
  EXPECT_EQ(OnRightButtonUp(), 0);
  EXPECT_EQ(g_InMenuContext, 0);
  g_WaitState = kWaitMovie;
  EXPECT_EQ(OnRightButtonUp(), 0);
  EXPECT_EQ(g_WaitState, kWaitRun);
  // The right click already ended the movie, so the state is set again to show that Space ends it
  // too.
  g_WaitState = kWaitMovie;
  EXPECT_EQ(OnSpaceKey(), 0);
  EXPECT_EQ(g_WaitState, kWaitRun);
}

TEST(InputHandlers, EscapeReportsWhetherAHandlerTookIt) {
  ScriptHarness h;
  Marked m = InstallWithMarkingLabel(h);
  EXPECT_EQ(OnEscapeKey(), 0);
  SetEventHandler(0, kHandlerEscape, static_cast<int32_t>(m.label));
  EXPECT_EQ(OnEscapeKey(), 1);
  EXPECT_EQ(g_ScriptIP, m.label);
  // The handler is still bound; with no room for its frame the key must be reported as not taken.
  while (PushCallFrame(40, 0, 0, 0)) {
  }
  EXPECT_EQ(OnEscapeKey(), 0);  // a full stack takes nothing
}

// Click and Enter in turn, as the window procedure hands them over.
void ClickOrEnter(bool enter) {
  if (enter) {
    OnEnterKey();
  } else {
    OnLeftButtonUp(0, At(10, 10));
  }
}

const char* InputName(bool enter) { return enter ? "Enter" : "click"; }

TEST(InputHandlers, ClickOrEnterEndingAClickWaitStopsTheVoiceAsTheOptionsSay) {
  struct Case {
    uint32_t options;  // voice action in bits 4-7
    CallArgs stops;
  };
  // Action 1 asks for a stop with 0 and action 2 with 1000, while 0, 3 and 15 ask for none. 0x13
  // is action 1 with low bits set, which must make no difference.
  const Case cases[] = {
      {0x00, {}}, {0x10, {{0, -1}}}, {0x20, {{1000, -1}}}, {0x13, {{0, -1}}}, {0x30, {}}, {0xF0, {}},
  };
  for (const Case& c : cases) {
    for (bool enter : {false, true}) {
      ScriptHarness h;
      InstallWithMarkingLabel(h);
      g_PlayOptions = c.options;
      g_ClickMarkFile = 2;
      g_WaitState = kWaitClick;
      PageProbe page;
      // Recording starts after the setup, so the calls compared below come from the click or
      // Enter.
      SoundRequestRecorder requests;
      ClickOrEnter(enter);
      EXPECT_EQ(g_WaitState, kWaitRun);
      EXPECT_EQ(requests.Calls("StopVoice"), c.stops) << std::hex << c.options << " / " << InputName(enter);
      // The mark, the history entry and the auto wait are dealt with whatever the voice action is.
      EXPECT_FALSE(page.MarkUp()) << InputName(enter);
      EXPECT_TRUE(page.EntryComplete()) << InputName(enter);
      EXPECT_TRUE(page.AutoWaitStartedOver()) << InputName(enter);
    }
  }
}

TEST(InputHandlers, ClickOrEnterReleasesThePageLayersAtLevelZeroOnly) {
  for (int32_t level = 0; level < kContextLevels; ++level) {
    for (bool enter : {false, true}) {
      ScriptHarness h;
      InstallWithMarkingLabel(h);
      ClearAutoReleaseTable();
      // The last argument is the event that releases the layer; 1 is the one that ending a page
      // raises.
      ASSERT_EQ(RegisterAutoRelease(101, 0, 0, 1), 1);  // the page's layer
      ASSERT_EQ(RegisterAutoRelease(102, 0, 0, 2), 1);  // released by another event
      g_ContextLevel = level;
      g_WaitState = kWaitClick;
      ClickOrEnter(enter);
      EXPECT_EQ(g_WaitState, kWaitRun);
      // Entries follow the order of registration. Entry 0 goes at level 0 and stays at the others;
      // entry 1 waits for event 2 and stays at every level.
      EXPECT_EQ(g_AutoReleaseTable[0].used != 0, level != 0) << "level " << level << " / " << InputName(enter);
      EXPECT_EQ(g_AutoReleaseTable[1].used, 1) << "level " << level << " / " << InputName(enter);
      ClearAutoReleaseTable();
    }
  }
}

TEST(InputHandlers, ClickEndsSkipAndAutoAsTheOptionsSay) {
  const int32_t states[] = {kWaitRun, kWaitClick, kWaitTimed, kWaitReveal, kWaitTransition, kWaitWindowSettle};
  // Bit 0 ends skip and bit 1 ends auto, so 0x1 clears skip and leaves auto on. 0xFC sets the
  // other bits of the byte to show that they end neither.
  for (uint32_t options : {0x0u, 0x1u, 0x2u, 0x3u, 0xFCu}) {
    for (int32_t state : states) {
      for (bool enter : {false, true}) {
        ScriptHarness h;
        InstallWithMarkingLabel(h);
        g_PlayOptions = options;
        // The transition is not cut short, yet the click must still end the modes.
        g_EffectSkippable = 0;
        g_WaitState = state;
        g_PlayModeFlags = kPlayModeSkipAll | kPlayModeAuto;
        ClickOrEnter(enter);
        EXPECT_EQ((g_PlayModeFlags & kPlayModeSkipAll) == 0, (options & 1) != 0)
            << "options " << options << ", state " << state << " / " << InputName(enter);
        EXPECT_EQ((g_PlayModeFlags & kPlayModeAuto) == 0, (options & 2) != 0)
            << "options " << options << ", state " << state << " / " << InputName(enter);
      }
    }
  }
}

TEST(InputHandlers, WaitsThatAClickOrEnterLeavesInMode) {
  struct Case {
    const char* what;
    int32_t state;
    // Whether the input ends skip and auto, not whether it ends the wait.
    bool clickEnds;
    bool enterEnds;
  };
  const Case cases[] = {
      {"choice", kWaitChoice, false, false},
      {"movie", kWaitMovie, false, false},
      {"button group 0", kWaitButtonGroup, false, false},
      {"decide animation", kWaitDecideAnimation, true, false},
      {"history step", kWaitHistoryBack, true, false},
  };
  for (const Case& c : cases) {
    for (bool enter : {false, true}) {
      ScriptHarness h;
      InstallWithMarkingLabel(h);
      // Both options are on, so a mode that survives does so because of the wait state.
      g_PlayOptions = 0x3;
      g_WaitState = c.state;
      g_PlayModeFlags = kPlayModeSkipAll | kPlayModeAuto;
      ClickOrEnter(enter);
      const bool ends = enter ? c.enterEnds : c.clickEnds;
      EXPECT_EQ((g_PlayModeFlags & kPlayModeSkipAll) == 0, ends) << c.what << " / " << InputName(enter);
      EXPECT_EQ((g_PlayModeFlags & kPlayModeAuto) == 0, ends) << c.what << " / " << InputName(enter);
    }
  }
}

TEST(InputHandlers, InARevealAClickCompletesTheHistoryEntryAndEnterDoesNot) {
  struct Case {
    const char* what;
    int32_t state;
    bool enter;
    bool completes;
    bool markUp;  // the old mark stays; a mark shown again replaces it
    int32_t after;
  };
  // Only a click in a plain reveal completes the entry. A reveal followed by a click wait leaves
  // it open for both inputs, since the page is still waiting at kWaitClick and needs a second
  // input.
  const Case cases[] = {
      {"reveal, click", kWaitReveal, false, true, true, kWaitRun},
      {"reveal, Enter", kWaitReveal, true, false, true, kWaitRun},
      {"reveal then click, click", kWaitRevealThenClick, false, false, false, kWaitClick},
      {"reveal then click, Enter", kWaitRevealThenClick, true, false, false, kWaitClick},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    InstallWithMarkingLabel(h);
    g_ClickMarkFile = 2;
    g_WaitState = c.state;
    PageProbe page;
    SoundRequestRecorder requests;
    ClickOrEnter(c.enter);
    EXPECT_EQ(g_WaitState, c.after) << c.what;
    EXPECT_EQ(page.EntryComplete(), c.completes) << c.what;
    EXPECT_EQ(page.MarkUp(), c.markUp) << c.what;
    EXPECT_EQ(requests.Count("StopVoice"), 0) << c.what;
  }
}

TEST_F(PointerDecisions, SkipAndAutoButtonsSeeTheMouseSkipBits) {
  // These values stand where a label would and select a mode: the low numbers 1 to 4 are skip
  // kinds and 0x101 is auto. The casts are needed because they do not fit a positive int32_t.
  const int32_t kSkip1 = static_cast<int32_t>(0xFFFF0001u), kSkip2 = static_cast<int32_t>(0xFFFF0002u);
  const int32_t kSkip3 = static_cast<int32_t>(0xFFFF0003u), kSkip4 = static_cast<int32_t>(0xFFFF0004u);
  const int32_t kAuto = static_cast<int32_t>(0xFFFF0101u);
  struct Case {
    const char* what;
    int32_t button;
    uint32_t modes;
    // Switching auto off takes 0x800 out of 0x801 and leaves 0x001. A skip button ends a running
    // skip whatever its own kind, so kSkip3 clears 0x02.
    uint32_t modesAfter;
    bool runsValue;  // the button's value runs as a handler once the mode starts
  };
  // Unread text is not shown, so the read-text kinds start too.
  const Case cases[] = {
      {"skipping by kind 1 ends skip", kSkip1, 0x01, 0x00, false},
      {"skipping by kind 2 ends skip", kSkip3, 0x02, 0x00, false},
      {"skip bit 0x40 is seen by the mouse", kSkip2, 0x40, 0x00, false},
      {"skip bit 0x80 is seen by the mouse", kSkip4, 0x80, 0x00, false},
      {"held Ctrl is not seen", kSkip1, 0x04, 0x04 | kPlayModeSkipRead, true},
      {"skip kind 8 is not seen", kSkip2, 0x08, 0x08 | kPlayModeSkipRead | kPlayModeRearmReadSkip, true},
      {"not skipping starts the kind", kSkip4, 0x800, 0x800 | kPlayModeSkipAll | kPlayModeSkipChoices, true},
      {"auto on ends auto", kAuto, 0x801, 0x001, false},
      {"auto off starts auto", kAuto, 0xC3, 0xC3 | kPlayModeAuto, true},
  };
  for (const Case& c : cases) {
    DestroyAllHitRegions();
    // A pass that runs the button's value leaves its frame behind, which would spoil the next
    // pass's count.
    ClearCallStack();
    delete g_ButtonGroups[3];
    g_ButtonGroups[3] = new CButton(3, 0, nullptr);
    g_PlayModeFlags = c.modes;
    g_UnreadMessageShown = 0;
    g_WaitState = kWaitClick;
    // The third value holds the mode and the fourth the label to run once that mode starts.
    InstallDeciding(kOwnerButtonGroup, {kDecideButton, {3, 0, c.button, label_}});
    ReleaseAfterPress(At(10, 10));
    EXPECT_EQ(g_PlayModeFlags, c.modesAfter) << c.what;
    EXPECT_EQ(g_CallStack.count, c.runsValue ? 1 : 0) << c.what;
    EXPECT_EQ(g_WaitState, c.runsValue ? kWaitRun : kWaitClick) << c.what;
  }
  // Both are globals that the loop changed, so they are put back for later tests.
  g_PlayModeFlags = 0;
  g_UnreadMessageShown = 1;
}

TEST_F(PointerDecisions, DecidedChoiceHidesEveryNameAndMessageWindow) {
  ASSERT_EQ(InitTextSystem(), 1);
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    // Names use ids from 10 and messages from 20, so the ranges stay apart only while there are at
    // most 10 slots.
    g_NameWindowIds[slot] = 10 + slot;
    g_MessageWindowIds[slot] = 20 + slot;
    for (int32_t id : {10 + slot, 20 + slot}) {
      TextWindowDesc d;
      d.id = id;
      d.w = d.h = d.size = 24;
      d.pitch = d.linePitch = 24;
      ASSERT_EQ(CreateTextWindow(d, 0), id);
    }
  }
  // In neither id table, so hiding the name and message windows must not touch it.
  TextWindowDesc other;
  other.id = 99;
  other.w = other.h = other.size = other.pitch = other.linePitch = 24;
  ASSERT_EQ(CreateTextWindow(other, 0), 99);
  g_ChoiceMenu = new CTextBrunch;
  g_WaitState = kWaitChoice;
  InstallDeciding(kOwnerChoiceMenu, {kDecideChoice, {0, 1, label_, 0}});
  EXPECT_EQ(ReleaseAfterPress(At(10, 10)), 1);
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    EXPECT_EQ(IsTextWindowVisible(FindTextWindow(10 + slot)), 0) << slot;
    EXPECT_EQ(IsTextWindowVisible(FindTextWindow(20 + slot)), 0) << slot;
  }
  EXPECT_EQ(IsTextWindowVisible(FindTextWindow(99)), 1);
  // The tables are global and would otherwise keep ids of windows that belong to this test.
  for (int slot = 0; slot < kWindowSlots; ++slot) g_NameWindowIds[slot] = g_MessageWindowIds[slot] = 0;
  ShutdownTextSystem();
}

}  // namespace
