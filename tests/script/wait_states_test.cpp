/*
 * Checks the waits that hold a script from frame to frame: what one frame does to each wait state,
 * and how a time limit, skip or auto mode, or input ends it. Many tests install a script that only
 * halts, write a wait into the script machine's globals, and then service it once or step the
 * harness until it is over. Later ones also compare what the end of a wait leaves behind, such as
 * requests to stop the voice, the click mark and the auto-release entries. Each test makes its
 * harness before it sets any of these globals.
 */
#include "script/wait_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/frame_clock.h"
#include "core/capacities.h"
#include "graphics/graphic_object.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/presentation_state.h"
#include "script/script_lists.h"
#include "support/page_probe.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/sound_request_recorder.h"
#include "system_data/settings.h"
#include "ui/button_group.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// A scenario that only halts, so that a test can place a wait state on it.
void InstallIdle(ScriptHarness& h) {
  ScenarioAssembler a;
  a.Halt().End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
}

// Puts a wait on the current level as its instruction would.
void BeginWait(int32_t state, int32_t limitMs) {
  g_WaitState = state;
  // Limit and start time are kept per context level while the state is a single global, so a test
  // that wants another level must set g_ContextLevel first.
  g_WaitDurationMs[g_ContextLevel] = limitMs;
  g_WaitStartTime[g_ContextLevel] = static_cast<int32_t>(GetFrameTime());
}

TEST(WaitStates, OneFrameOfEachState) {
  struct Case {
    const char* what;
    int32_t state;
    int result;
    int32_t after;
  };
  // The result does not say whether a wait is over: a reveal gives 1 and ends, a choice gives 1
  // and stays. Of these states only the end gives -1, and the unknown numbers give 0 and are left
  // in place.
  const Case cases[] = {
      {"run", kWaitRun, 0, kWaitRun},
      {"reveal ends when no reveal runs", kWaitReveal, 1, kWaitRun},
      {"reveal then click wait", kWaitRevealThenClick, 1, kWaitClick},
      {"motion without a queue", kWaitMotion, 0, kWaitRun},
      {"end quits", kWaitEnd, -1, kWaitEnd},
      {"halt is not serviced", kWaitHalt, 0, kWaitHalt},
      {"redraw once", kWaitRedrawOnce, 1, kWaitRun},
      {"frame without drawing", kWaitSkipFrame, 1, kWaitRun},
      {"transition", kWaitTransition, 1, kWaitRun},
      {"choice waits for input", kWaitChoice, 1, kWaitChoice},
      {"button group waits for input", kWaitButtonGroup, 1, kWaitButtonGroup},
      {"movie played out", kWaitMovie, 0, kWaitRun},
      {"decision of a group that is gone", kWaitDecideAnimation, 0, kWaitRun},
      {"window fade without a queue", kWaitWindowFade, 0, kWaitRun},
      {"screen effect", kWaitScreenEffect, 1, kWaitRun},
      {"frame bars", kWaitFrameBars, 1, kWaitRun},
      {"group motion without a queue", kWaitGroupMotionUnlink, 0, kWaitRun},
      {"window settles", kWaitWindowSettle, 1, kWaitRun},
      {"history back without a bar", kWaitHistoryBack, 1, kWaitRun},
      {"history forward without a bar", kWaitHistoryForward, 1, kWaitRun},
      {"unknown 14", 14, 0, 14},
      {"unknown 999", 999, 0, 999},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    InstallIdle(h);
    BeginWait(c.state, 0);
    EXPECT_EQ(ServiceWaitState(GetFrameTime(), 0), c.result) << c.what;
    EXPECT_EQ(g_WaitState, c.after) << c.what;
  }
}

TEST(WaitStates, RevealThenClickDropsTheTimeLimit) {
  ScriptHarness h;
  InstallIdle(h);
  BeginWait(kWaitRevealThenClick, 1500);
  h.Step();
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(g_WaitDurationMs[0], 0);
  // StepUntilRunning gives back its maximum when the wait is still on. 200 steps of 17 ms take
  // over 3 seconds, so the old limit of 1500 ms would have shown.
  EXPECT_EQ(h.StepUntilRunning(200), 200);  // only input ends it now
}

TEST(WaitStates, TimedWaitOnTheFrameClock) {
  struct Case {
    const char* what;
    int32_t limit;
    uint32_t modes;
    int steps;  // steps until the wait ends
  };
  // A limit ends the wait only once more time has passed than it allows. For 102 ms the seventh
  // step finds exactly 102 and stays, the eighth finds 119 and ends. Auto with a wait of 0 ms
  // takes two steps in the same way: 0 is not past 0, 17 is. A count of 300 is the maximum, with
  // the wait still on.
  const Case cases[] = {
      // 100 ms: elapsed 0, 17, ... 102 on the seventh frame step.
      {"100 ms", 100, 0, 7},
      {"102 ms ends only past it", 102, 0, 8},
      {"skip ends at once", 100000, 0x1, 1},
      {"auto without a limit", 0, kPlayModeAuto, 2},  // the stand-in auto wait is 0 ms
      {"no limit, no auto", 0, 0, 300},
      {"limit -1 counts as none", -1, 0, 300},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    InstallIdle(h);
    g_PlayModeFlags = c.modes;
    BeginWait(kWaitTimed, c.limit);
    EXPECT_EQ(h.StepUntilRunning(300), c.steps) << c.what;
  }
}

TEST(WaitStates, ClickWaitEndsBySkipLimitOrAuto) {
  struct Case {
    const char* what;
    int32_t limit;
    uint32_t modes;
    uint32_t voiceBits;
    int steps;
  };
  const Case cases[] = {
      {"no limit waits for a click", 0, 0, 0, 400},
      {"1500 ms with a voice fade", 1500, 0, 2, 90},  // 89 x 17 = 1513 > 1500
      {"1500 ms with the voice stopped", 1500, 0, 1, 90},
      {"skip", 0, 0x2, 0, 1},
      {"auto", 0, kPlayModeAuto, 0, 2},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    InstallIdle(h);
    g_PlayModeFlags = c.modes;
    g_PlayOptions = c.voiceBits << 4;
    BeginWait(kWaitClick, c.limit);
    EXPECT_EQ(h.StepUntilRunning(400), c.steps) << c.what;
  }
}

TEST(WaitStates, ClickWaitEndsByAHandlerClick) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label onClick = a.NewLabel(), after = a.NewLabel();
  // The halt keeps the code at "after" from running by itself, so g_VarBank1[1] is set only if the
  // handler jumps there.
  a.BindHandler(Imm(0), onClick).Halt();
  a.Bind(after).Set(Var(1, 1), Imm(1)).End();
  // The handler ends the wait by leaving it for the instruction after it.
  a.Bind(onClick).Set(Var(1, 0), Imm(1)).Jump(after);
  ASSERT_TRUE(h.Install(a));
  h.Run();
  BeginWait(kWaitClick, 0);
  h.StepFrames(3);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(h.SendEvent(0x0202 /* WM_LBUTTONUP */), 0);
  // By the end of this step the handler has jumped out of the wait and the script has reached its
  // end instruction, which the next step reports as -1.
  h.Step();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[1], 1);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(h.Step(), -1);
}

TEST(WaitStates, WaitSinceMarkUsesRealTime) {
  ScriptHarness h;
  InstallIdle(h);
  // This wait counts from the mark, and on the real clock, so the mark is taken from that clock:
  // 50 ms after it the wait holds, at 51 ms it is over.
  g_MarkTime[0] = static_cast<int32_t>(GetRealElapsedTime());
  BeginWait(kWaitSinceMark, 50);
  h.AdvanceRealTime(50);
  h.Step();
  EXPECT_EQ(g_WaitState, kWaitSinceMark);  // 50 is not past 50
  h.AdvanceRealTime(1);
  h.Step();
  EXPECT_EQ(h.LastServicedState(), kWaitRun);
}

TEST(WaitStates, DecisionAnimationAppliesTheAfterAction) {
  struct Case {
    int32_t action;
    bool kept;
    int hides;
    int locks;
  };
  // The action given to Show decides what is left after the decision animation: 0 removes the
  // group, 1 keeps it as it is, 2 hides it and 3 locks it. The value 9 acts like 1.
  const Case cases[] = {{0, false, 0, 0}, {1, true, 0, 0}, {2, true, 1, 0}, {3, true, 0, 1}, {9, true, 0, 0}};
  for (const Case& c : cases) {
    ScriptHarness h;
    InstallIdle(h);
    CButton* group = new CButton(5, 0, nullptr);
    group->Show(c.action);  // shown: hiding clears the flags, locking adds bit 1
    g_ButtonGroups[5] = group;
    g_SelectedButtonGroup = 5;
    BeginWait(kWaitDecideAnimation, 0);
    EXPECT_EQ(ServiceWaitState(GetFrameTime(), 0), 0);
    EXPECT_EQ(g_WaitState, kWaitRun);
    EXPECT_EQ(g_ButtonGroups[5] != nullptr, c.kept) << c.action;
    // Action 0 has emptied the slot, so the group is not touched again. In the other cases it is
    // still there and the test deletes it below.
    if (!c.kept) continue;
    const int32_t expectedFlags = c.hides ? 0 : c.locks ? kGroupShown | kGroupLocked : kGroupShown;
    EXPECT_EQ(group->ActiveFlags(), expectedFlags) << c.action;
    delete g_ButtonGroups[5];
    g_ButtonGroups[5] = nullptr;
  }
}

TEST(WaitStates, DecisionWaitWithAGroupIndexOutsideTheTable) {
  ScriptHarness h;
  InstallIdle(h);
  // An index outside the table ends the wait just as a missing group does, with result 0 and the
  // running state.
  const int32_t indices[] = {-1, 32, 1 << 30};
  for (int32_t index : indices) {
    g_SelectedButtonGroup = index;
    BeginWait(kWaitDecideAnimation, 0);
    EXPECT_EQ(ServiceWaitState(GetFrameTime(), 0), 0);
    EXPECT_EQ(g_WaitState, kWaitRun);
  }
}

TEST(WaitStates, PendingPersistentMotionClearsWithoutAQueue) {
  ScriptHarness h;
  InstallIdle(h);
  // Two bits are set so that the check can tell clearing one of them from clearing the whole word.
  g_PendingFx = kPendingPersistentMotion | kPendingBackgroundMotion;
  h.Step();
  EXPECT_EQ(g_PendingFx, kPendingBackgroundMotion);
}

TEST(WaitStates, ResetPutsTheMachineAtTheStart) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Nop().End();
  ASSERT_TRUE(h.Install(a));
  g_ScriptIP = 36;
  g_WaitState = kWaitHalt;
  g_PendingFx = 1;
  g_SkipMarkShown = 1;
  // With the real clock moved on by 5 seconds, a frame time of 17 after the reset shows that time
  // started over and stands one 17 ms frame in.
  h.AdvanceRealTime(5000);
  g_PlayModeFlags = kPlayModeAuto | 0x1;
  g_UnreadMessageShown = 0;
  ResetScriptMachine();
  // Skip and auto mode are switched off; unread text counts as shown.
  EXPECT_EQ(g_PlayModeFlags & kPlayModeAuto, 0u);
  EXPECT_EQ(g_UnreadMessageShown, 1);
  EXPECT_EQ(g_ScriptIP, 32u);
  EXPECT_EQ(g_WaitState, kWaitRun);
  EXPECT_EQ(g_PendingFx, 0u);
  EXPECT_EQ(g_SkipMarkShown, 0);
  EXPECT_EQ(GetFrameTime(), 17u);
  EXPECT_EQ(g_MarkTime[0], 17);
}

TEST(WaitStates, ScriptRunsFrameByFrameToItsEnd) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label sub = a.NewLabel();
  // One step runs all of this: 5 is stored, the subroutine adds 1, and Return comes back to End.
  // The end state is serviced a frame later, so only the next step gives -1.
  a.Set(Var(1, 0), Imm(5)).Call(sub).End();
  a.Bind(sub).Add(Var(1, 0), Imm(1)).Return();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Step(), 0);  // nothing to draw; the script runs to its end instruction
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 6);
  EXPECT_EQ(h.Step(), -1);
}

}  // namespace

namespace {

TEST(WaitStates, InjectedClickOrEnterEndsAClickWait) {
  const bool byEnter[] = {false, true};
  for (bool enter : byEnter) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.ClickWait(Imm(0)).Set(Var(1, 0), Imm(1)).End();
    ASSERT_TRUE(h.Install(a));
    h.Run();
    // Three frames without input leave the wait in place, so what ends it below is the click or
    // Enter.
    h.StepFrames(3);
    EXPECT_EQ(g_WaitState, kWaitClick);
    if (enter) {
      h.Enter();
    } else {
      h.Click(640, 360);
    }
    h.Step();
    EXPECT_EQ(g_VarBank1[0], 1) << enter;
    EXPECT_EQ(g_WaitState, kWaitEnd) << enter;
  }
}

}  // namespace

namespace {

TEST(WaitStates, EndOfAClickWaitStopsTheVoiceAsTheOptionsSay) {
  struct Case {
    const char* what;
    int32_t limit;
    uint32_t modes;
    uint32_t options;  // voice action in bits 4-7
    int32_t clickMark;
    CallArgs stops;
    bool markUp;  // the mark's layer is still there afterwards
  };
  // The voice action is read apart from the other options: 0x23 gives action 2, a fade of 1000 ms,
  // whatever the low four bits hold. Action 1 stops with 0 ms, and 0, 3 and 15 make no request.
  // Skip and auto pass over the fade that 0x20 asks for and stop the voice with 0 ms.
  const Case cases[] = {
      {"limit, the voice plays on", 1500, 0, 0x00, 4, {}, false},
      {"limit, the voice stops at once", 1500, 0, 0x10, 4, {{0, -1}}, false},
      {"limit, the voice fades over a second", 1500, 0, 0x20, 4, {{1000, -1}}, false},
      {"limit, the fade beside other options", 1500, 0, 0x23, 4, {{1000, -1}}, false},
      {"limit, action 3 lets it play", 1500, 0, 0x30, 4, {}, false},
      {"limit, action 15 lets it play", 1500, 0, 0xF0, 4, {}, false},
      {"limit without a click mark", 1500, 0, 0x20, -1, {{1000, -1}}, true},
      {"skip stops it at once", 0, 0x1, 0x20, 4, {{0, -1}}, false},
      {"auto stops it at once", 0, kPlayModeAuto, 0x20, 4, {{0, -1}}, false},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    InstallIdle(h);
    g_PlayModeFlags = c.modes;
    g_PlayOptions = c.options;
    g_ClickMarkFile = c.clickMark;
    PageProbe page;
    BeginWait(kWaitClick, c.limit);
    SoundRequestRecorder requests;
    h.StepUntilRunning(100);
    EXPECT_EQ(h.LastServicedState(), kWaitRun) << c.what;
    EXPECT_EQ(requests.Calls("StopVoice"), c.stops) << c.what;
    EXPECT_EQ(page.MarkUp(), c.markUp) << c.what;
    EXPECT_TRUE(page.EntryComplete()) << c.what;
    // The auto-advance wait starts over for the next page.
    EXPECT_TRUE(page.AutoWaitStartedOver()) << c.what;
  }
}

// A page layer (released with key 1) and a layer of another key.
constexpr int32_t kPageLayer = 101;
constexpr int32_t kOtherLayer = 102;

void RegisterPageLayers() {
  ClearAutoReleaseTable();
  ASSERT_EQ(RegisterAutoRelease(kPageLayer, 0, 0, 1), 1);
  ASSERT_EQ(RegisterAutoRelease(kOtherLayer, 0, 0, 2), 1);
}

bool Registered(int32_t layerId) {
  for (const AutoReleaseEntry& e : g_AutoReleaseTable) {
    if (e.used && e.layerId == layerId) return true;
  }
  return false;
}

TEST(WaitStates, ClickWaitReleasesThePageLayersAtLevelZeroOnly) {
  struct Ending {
    const char* what;
    int32_t limit;
    uint32_t modes;
  };
  const Ending endings[] = {{"time limit", 100, 0}, {"skip", 0, 0x1}, {"auto", 0, kPlayModeAuto}};
  for (const Ending& e : endings) {
    // The release depends on the level and not on how the wait ended: at level 0 the entry with
    // key 1 goes, at the other levels it stays, and key 2 stays throughout.
    for (int32_t level = 0; level < kContextLevels; ++level) {
      ScriptHarness h;
      InstallIdle(h);
      ASSERT_NO_FATAL_FAILURE(RegisterPageLayers());
      g_ContextLevel = level;
      g_PlayModeFlags = e.modes;
      BeginWait(kWaitClick, e.limit);
      h.StepUntilRunning(20);
      EXPECT_EQ(h.LastServicedState(), kWaitRun) << e.what << ", level " << level;
      EXPECT_EQ(Registered(kPageLayer), level != 0) << e.what << ", level " << level;
      EXPECT_TRUE(Registered(kOtherLayer)) << e.what << ", level " << level;
    }
  }
  // The table is global, so entries left by the last round are taken out before other tests run.
  ClearAutoReleaseTable();
}

TEST(WaitStates, RevealEndsBySkipOrWhenItsTextIsOut) {
  struct Case {
    const char* what;
    int32_t state;
    uint32_t modes;
    CallArgs stops;
    bool entryComplete;
    bool markUp;  // the old mark stays; a mark shown again replaces it
    int32_t after;
  };
  // Skip, by bit 0x1 or 0x8, ends both kinds of reveal outright: the voice stops, the entry is
  // complete and no click wait follows. When the text is out, a plain reveal completes the entry
  // and leaves the voice alone, while the other kind goes on to wait for a click, so its entry
  // stays open.
  const Case cases[] = {
      {"reveal, skip", kWaitReveal, 0x1, {{0, -1}}, true, true, kWaitRun},
      {"reveal, its text is out", kWaitReveal, 0, {}, true, true, kWaitRun},
      {"reveal then click, skip", kWaitRevealThenClick, 0x8, {{0, -1}}, true, true, kWaitRun},
      {"reveal then click, its text is out", kWaitRevealThenClick, 0, {}, false, false, kWaitClick},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    InstallIdle(h);
    g_PlayModeFlags = c.modes;
    g_ClickMarkFile = 4;
    PageProbe page;
    BeginWait(c.state, 0);
    SoundRequestRecorder requests;
    EXPECT_EQ(ServiceWaitState(GetFrameTime(), 0), 1) << c.what;
    EXPECT_EQ(g_WaitState, c.after) << c.what;
    EXPECT_EQ(requests.Calls("StopVoice"), c.stops) << c.what;
    EXPECT_EQ(page.EntryComplete(), c.entryComplete) << c.what;
    EXPECT_EQ(page.MarkUp(), c.markUp) << c.what;
  }
}

TEST(WaitStates, WindowFadeRestoresTheObjectsAndHidesTheWindow) {
  for (bool withQueue : {false, true}) {
    ScriptHarness h;
    InstallIdle(h);
    PageProbe page;  // the object table ready
    GraphicObject* part = AllocGraphicObject();
    part->priority = kWindowPartsFirst;
    part->current.bits = kStateBitsDrawn;
    ASSERT_NE(RegisterObject(part, 0), 0u);
    // Set before the fade begins, because this is the alpha the end of the wait has to bring back.
    SetObjectAlpha(part, 200, 0);
    g_MessageWindowShown = 1;
    {
      // The window fades out from alpha 200 and ends faded.
      CMotionQueue fading;
      // This queue lives only inside the block, so the pointer is set again right after it, before
      // the wait is serviced.
      g_KindGroupMotion = &fading;
      FadeMessageWindowObjects(1, 500);
      SetObjectAlpha(part, 0, 0);
    }
    CMotionQueue motion;
    g_KindGroupMotion = withQueue ? &motion : nullptr;
    BeginWait(kWaitWindowFade, 0);
    EXPECT_EQ(ServiceWaitState(GetFrameTime(), 0), withQueue ? 1 : 0);
    EXPECT_EQ(g_WaitState, kWaitRun);
    // The part gets its alpha back, hidden with the window.
    EXPECT_EQ(GetObjectAlpha(part), 200) << withQueue;
    EXPECT_EQ(part->current.bits & kStateBitGroupShown, 0u) << withQueue;
    EXPECT_EQ(g_MessageWindowShown, 0) << withQueue;
    // The local queue goes out of scope with this round, so the global must not keep pointing at
    // it.
    g_KindGroupMotion = nullptr;
  }
}

}  // namespace
