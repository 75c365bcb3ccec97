// The frame step: each frame services what the script waits for, ends the
// wait when its condition holds, and draws. Nothing here blocks.
#include "script/wait_states.h"

#include <algorithm>

#include "base/frame_clock.h"
#include "base/layer_priorities.h"
#include "base/main_window_state.h"
#include "effects/frame_bars.h"
#include "effects/screen_effect.h"
#include "effects/transitions.h"
#include "graphics/frame_renderer.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_tree.h"
#include "movie/movie_playback.h"
#include "script/auto_advance.h"
#include "script/click_mark.h"
#include "script/commands_flow.h"
#include "script/group_motions.h"
#include "script/menu_context.h"
#include "script/message_window_layers.h"
#include "script/play_modes.h"
#include "script/script_lists.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "text/message_history.h"
#include "text/text_reveal.h"
#include "ui/button_group.h"
#include "ui/history_screen.h"
#include "ui/hit_regions.h"
#include "ui/play_mode_codes.h"
#include "ui/scroll_bar.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"

namespace {

constexpr int32_t kAutoReleaseKeyMessage = 1;

// Tests all four skip bits, so held Ctrl counts here, unlike in the play-mode controller's own
// test.
bool Skipping() { return (g_PlayModeFlags & kPlayModeSkipMask) != 0; }
bool AutoMode() { return (g_PlayModeFlags & kPlayModeAuto) != 0; }
// Skip mode alone does not shorten effects; g_EffectSkippable must allow it as well.
bool Cut() { return Skipping() && g_EffectSkippable != 0; }
// Both 0 and -1 stand for no limit.
bool HasTimeLimit(int32_t limit) { return limit != 0 && limit != -1; }
// Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms. Each
// context level has its own start time.
uint32_t Elapsed(uint32_t now) { return now - static_cast<uint32_t>(g_WaitStartTime[LevelIndex()]); }

// A click wait ends by skip, by its time limit or by the auto-advance wait;
// otherwise only a click or a key ends it.
void ServiceClickWait(uint32_t now) {
  const int32_t limit = g_WaitDurationMs[LevelIndex()];
  // The order sets the priority: skip beats a time limit, and a time limit beats auto mode, which
  // therefore cannot shorten a limited wait.
  if (Skipping()) {
    FinishClickWait(kVoiceActionStop);
  } else if (HasTimeLimit(limit)) {
    if (Elapsed(now) > static_cast<uint32_t>(limit)) FinishClickWait(GetClickVoiceAction());
  } else if (AutoMode()) {
    // A wait of 0 means none has been set, as after FinishClickWait. It is worked out first, since
    // comparing with 0 would end the page after a single millisecond.
    if (g_AutoWaitMs == 0) SetAutoAdvanceWait(4, 0, 0);
    if (Elapsed(now) > static_cast<uint32_t>(g_AutoWaitMs)) FinishClickWait(kVoiceActionStop);
  }
}

// Without a limit, only skip or auto mode ends the wait here. The comparison is strict, so a limit
// of 500 ends at 501 ms.
bool TimedWaitOver(uint32_t now) {
  const int32_t limit = g_WaitDurationMs[LevelIndex()];
  if (Skipping()) return true;
  if (HasTimeLimit(limit)) return Elapsed(now) > static_cast<uint32_t>(limit);
  return AutoMode() && Elapsed(now) > static_cast<uint32_t>(GetAutoWaitMs());
}

// Goes straight to kWaitRun, so a skipped reveal never enters the click wait that
// kWaitRevealThenClick would otherwise start.
void EndRevealBySkip() {
  FinishAllTextReveals();
  StopVoice(0, kAllVoices);
  CompleteBacklogEntry();
  g_WaitState = kWaitRun;
}

// One frame of the transient motion queue, which skip cuts to its end; true
// when it has finished.
bool StepKindGroupMotion(uint32_t now) {
  if (Cut()) {
    // The time -1 stands for the end of the motion; the wait counts as done whatever the queue
    // returns.
    g_KindGroupMotion->UpdateMotionQueue(-1);
    return true;
  }
  return g_KindGroupMotion->UpdateMotionQueue(static_cast<int32_t>(now)) != 0;
}

// States 5 and 21: the transient motion queue runs to its end. Returns the
// frame-step result.
int ServiceMotionWait(uint32_t now, uint32_t skipped, bool unlinkAtEnd) {
  // Without a queue the wait ends at once and no frame is drawn, but the links are still cleared
  // when the state asks for it.
  if (!g_KindGroupMotion) {
    if (unlinkAtEnd) ClearObjectLinks(nullptr);
    g_WaitState = kWaitRun;
    return 0;
  }
  const bool done = StepKindGroupMotion(now);
  if (done) {
    if (unlinkAtEnd) ClearObjectLinks(nullptr);
    g_WaitState = kWaitRun;
  }
  RedrawScreen(skipped);
  return 1;
}

// Hides with saveRestore set, so a later show with restore can bring the window back.
void HideFadedMessageWindow() {
  FadeMessageWindowObjects(2, 0);
  ShowMessageWindow(0, 1, 0);
  g_WaitState = kWaitRun;
}

int ServiceWindowFade(uint32_t now, uint32_t skipped) {
  if (!g_KindGroupMotion) {
    HideFadedMessageWindow();
    return 0;
  }
  const bool done = StepKindGroupMotion(now);
  // The window is hidden before the redraw, so the last frame of the fade already lacks it.
  if (done) HideFadedMessageWindow();
  RedrawScreen(skipped);
  return 1;
}

// The decided button's animation plays out; then the group's after-decision
// action applies. A group that no longer exists ends the wait.
int ServiceDecideAnimation(uint32_t skipped) {
  const int32_t index = g_SelectedButtonGroup;
  // The index is checked and the pointer fetched on each frame, because the group can disappear
  // while its animation plays.
  CButton* group = (index >= 0 && index < kMaxButtonGroups) ? g_ButtonGroups[index] : nullptr;
  if (!group) {
    g_WaitState = kWaitRun;
    return 0;
  }
  if (!group->IsDecideAnimDone()) {
    RedrawScreen(skipped);
    return 1;
  }
  // Any other action leaves the group as it is. After DeleteButtonGroup the pointer must not be
  // used again.
  switch (group->afterDecideAction) {
    case 0: DeleteButtonGroup(index); break;
    case 2: group->Hide(); break;
    case 3: group->Lock(); break;
    default: break;
  }
  g_WaitState = kWaitRun;
  return 0;
}

// States 101 and 102: the history screen scrolls one line back or forward.
int ServiceHistoryStep(bool back, uint32_t skipped) {
  CScrollBar* bar = g_BacklogScrollBar;
  if (!bar) {
    g_WaitState = kWaitRun;
    RedrawScreen(skipped);
    return 1;
  }
  int32_t line = 0, page = 0;
  bar->GetSteps(&line, &page);
  // The position in the history is the sum of value and base, and UpdateBacklogScreen is given
  // that sum.
  const int32_t value = bar->value + bar->base;
  int32_t target;
  if (back) {
    // A step back from the very top leaves the history screen instead of scrolling.
    if (value == 0) {
      LeaveMenuContext();
      return 0;
    }
    // Stops at the first line: from position 2 with a step of 3 the target is 0, not -1.
    target = std::max(0, value - line);
    bar->SetValue(target);
  } else {
    bar->SetValue(value + line);
    // Read back from the bar, which may not have moved the full step. An unchanged position means
    // the end is reached, so nothing is redrawn.
    target = bar->value + bar->base;
    if (target == value) {
      g_WaitState = kWaitRun;
      return 0;
    }
  }
  UpdateBacklogScreen(target, g_MenuButtons);
  g_WaitState = kWaitRun;
  RedrawScreen(skipped);
  return 1;
}

void UpdateModeIndicators() {
  const bool skip = Skipping(), autoOn = AutoMode();
  // The remembered mark state limits the layer update to frames where the mode has changed.
  if (skip != (g_SkipMarkShown != 0)) {
    SetStateBitsAtPriority(kSkipIndicatorPriority, skip ? 1 : 0);
    g_SkipMarkShown = skip ? 1 : 0;
  }
  if (autoOn != (g_AutoMarkShown != 0)) {
    SetStateBitsAtPriority(kAutoIndicatorPriority, autoOn ? 1 : 0);
    g_AutoMarkShown = autoOn ? 1 : 0;
  }
}

void UpdatePersistentMotion(uint32_t now) {
  if (!(g_PendingFx & kPendingPersistentMotion)) return;
  // A pending bit without a queue is stale; clearing it keeps g_PendingFx from reporting a motion
  // that is not there.
  if (!g_PersistentGroupMotion) {
    g_PendingFx &= ~kPendingPersistentMotion;
    return;
  }
  // Code 0 stops the group motion once its queue has finished.
  if (g_PersistentGroupMotion->UpdateMotionQueue(static_cast<int32_t>(now))) StartKindGroupMotion(0, 0, 0, 0, 0);
}

}  // namespace

void FinishClickWait(int32_t voiceAction) {
  if (g_ClickMarkFile != -1) ShowClickMark(0);
  switch (voiceAction) {
    case kVoiceActionStop: StopVoice(0, kAllVoices); break;
    case kVoiceActionFade: StopVoice(1000, kAllVoices); break;
    default: break;  // the voice plays on
  }
  CompleteBacklogEntry();
  // Only the base level releases the message's layers, so a click wait inside a menu context
  // leaves those of the page beneath alone.
  if (g_ContextLevel == 0) ReleaseAutoReleaseObjects(kAutoReleaseKeyMessage);
  g_WaitState = kWaitRun;
  // Clears the auto wait so that the next click wait does not reuse this message's length.
  SetAutoAdvanceWait(0, 0, 0);
}

int ServiceWaitState(uint32_t now, uint32_t skipped) {
  // Indicators and the persistent motion come before the switch, so they keep up in every state,
  // even while the script runs.
  UpdateModeIndicators();
  UpdatePersistentMotion(now);
  switch (g_WaitState) {
    case kWaitRun: return 0;
    case kWaitClick:
      ServiceClickWait(now);
      RedrawScreen(skipped);
      return 1;
    case kWaitTimed:
      if (TimedWaitOver(now)) g_WaitState = kWaitRun;
      RedrawScreen(skipped);
      return 1;
    case kWaitReveal:
      if (Skipping()) {
        EndRevealBySkip();
      } else if (!IsAnyTextRevealRunning()) {
        CompleteBacklogEntry();
        g_WaitState = kWaitRun;
      }
      RedrawScreen(skipped);
      return 1;
    case kWaitRevealThenClick:
      if (Skipping()) {
        EndRevealBySkip();
      } else if (!IsAnyTextRevealRunning()) {
        if (g_ClickMarkFile != -1) ShowClickMark(1);
        // A limit left from an earlier wait would end the click wait early, so it is set to 0,
        // meaning none.
        g_WaitDurationMs[LevelIndex()] = 0;
        g_WaitState = kWaitClick;
      }
      RedrawScreen(skipped);
      return 1;
    case kWaitMotion: return ServiceMotionWait(now, skipped, false);
    case kWaitEnd: return -1;
    case kWaitHalt: return 0;
    case kWaitRedrawOnce:
      // The state is released before drawing, so this wait lasts exactly one frame; kWaitSkipFrame
      // does the same without drawing.
      g_WaitState = kWaitRun;
      RedrawScreen(skipped);
      return 1;
    case kWaitSkipFrame: g_WaitState = kWaitRun; return 1;
    case kWaitTransition:
      // The finishing frame is drawn by the finish call, not here.
      if (Cut() || StepTransition(g_WaitStartTime[LevelIndex()], static_cast<int32_t>(now))) {
        CompleteTransition();
        g_WaitState = kWaitRun;
      }
      return 1;
    case kWaitChoice:
    // Nothing in this step ends these two states; they only keep the screen drawn.
    case kWaitButtonGroup: RedrawScreen(skipped); return 1;
    case kWaitSinceMark:
      // Counts real time from the level's mark, not from the start of the wait: with a mark at
      // 1000 and 500 ms to wait, it ends past 1500. Skip does not shorten it.
      if (GetRealElapsedTime() - static_cast<uint32_t>(g_MarkTime[LevelIndex()]) >
          static_cast<uint32_t>(g_WaitDurationMs[LevelIndex()])) {
        g_WaitState = kWaitRun;
      }
      RedrawScreen(skipped);
      return 1;
    case kWaitMovie:
      // The movie draws itself; the frame clock stands still meanwhile.
      if (IsFullscreenMovieFinished()) {
        CloseFullscreenMovie();
        g_WaitState = kWaitRun;
      }
      return 0;
    case kWaitDecideAnimation: return ServiceDecideAnimation(skipped);
    case kWaitWindowFade: return ServiceWindowFade(now, skipped);
    case kWaitScreenEffect:
      if (Cut() || StepScreenEffect(static_cast<int32_t>(now))) {
        FinishScreenEffect();
        g_WaitState = kWaitRun;
      }
      return 1;
    case kWaitFrameBars:
      // When cut, the comma expression moves the bars to their end and yields true, whatever
      // UpdateFrameBars returns.
      if (Cut() ? (UpdateFrameBars(-1), true) : UpdateFrameBars(static_cast<int32_t>(now)) != 0) {
        g_WaitState = kWaitRun;
      }
      RedrawScreen(skipped);
      return 1;
    case kWaitGroupMotionUnlink: return ServiceMotionWait(now, skipped, true);
    case kWaitWindowSettle:
      if (AreWindowObjectsIdle()) g_WaitState = kWaitRun;
      RedrawScreen(skipped);
      return 1;
    case kWaitHistoryBack: return ServiceHistoryStep(true, skipped);
    case kWaitHistoryForward: return ServiceHistoryStep(false, skipped);
    case kWaitMenuMarker: LeaveMenuContext(); return 0;
    default: return 0;
  }
}

void ResetScriptMachine() {
  ResetOpcodeReports();
  ResetFrameClock();
  NextFrameDeadline();
  AdvanceFrameClock();
  g_ScriptIP = GetScenarioCode() ? kScenarioCodeStart : 0;
  // Taken after the clock has been reset and advanced, so the auto-click time and the base level's
  // mark belong to the new run.
  const uint32_t t = GetFrameTime();
  g_AutoClickTime = t;
  g_MarkTime[0] = static_cast<int32_t>(t);
  g_PendingFx = 0;
  g_WaitState = kWaitRun;
  g_SelectedButtonGroup = 0;
  g_SkipMarkShown = 0;
  g_AutoMarkShown = 0;
  // Argument 1 marks the message unread, so read-text skip cannot start before a read message is
  // reported.
  ControlSkipMode(kSkipCodeUnbind, 1);
  ControlAutoMode(kAutoCodeOff, 0);
  ResetMenuContext();
}

// The transition wait calls this both when the steps run out and when skip cuts them, so the
// region cleanup follows either ending.
void CompleteTransition() {
  FinishTransition();
  RemoveOwnerRegions(1, -1);
}
