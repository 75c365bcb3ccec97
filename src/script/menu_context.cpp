/*
 * Opens the history screen as a context above the running scenario and later returns to the spot
 * it left. Opening pushes two call frames, the return position and then a marker, before the
 * script is sent to the idle program. Leaving pops down to the marker and takes the frame beneath
 * it. The button group is created and deleted here, while the scroll bar is only borrowed.
 */
#include "script/menu_context.h"

#include "core/capacities.h"
#include "script/message_window_layers.h"
#include "text/message_history.h"
#include "ui/button_group.h"
#include "ui/history_screen.h"
#include "ui/hit_regions.h"
#include "ui/scroll_bar.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"

int32_t g_MenuContextLevel;
int32_t g_InMenuContext;
CButton* g_MenuButtons;
CScrollBar* g_BacklogScrollBar;

namespace {

constexpr int32_t kDefaultLineStep = 30;
constexpr int32_t kDefaultPageStep = 600;

void DeleteMenuButtons() {
  delete g_MenuButtons;
  g_MenuButtons = nullptr;
}

// Undoes the history screen after a failed opening.
void AbandonOpening() {
  CloseBacklogScreen();
  ShowMessageWindow(1, 1, 0);
  DeleteMenuButtons();
}

// Binds the script's bar only when the history is taller than the screen: an excess of 200 gives a
// range of 0 to 200. After an early return no bar is bound.
void BindBacklogScrollBar(int32_t height, int32_t level) {
  g_BacklogScrollBar = nullptr;
  const int32_t index = g_BacklogScrollBarIndex;
  if (height <= kScreenHeight || index < 0 || index >= kMaxScrollBars || !g_ScrollBars[index]) return;
  CScrollBar* bar = g_ScrollBars[index];
  g_BacklogScrollBar = bar;
  bar->SetLevel(level);
  if (!bar->SetRange(0, height - kScreenHeight)) bar->SetRange(0, CountBacklogEntries());
  int32_t line = 0, page = 0;
  if (!bar->GetSteps(&line, &page)) bar->SetSteps(kDefaultLineStep, kDefaultPageStep);
  bar->SetValue(0);
  bar->Show(1);
}

}  // namespace

int EnterMenuContext() {
  if (g_InMenuContext) return 1;
  // The context needs a level of its own above the current one.
  const int32_t level = g_ContextLevel + 1;
  if (g_ContextLevel < 0 || level >= kContextLevels) return 0;

  DeleteMenuButtons();
  g_MenuButtons = new CButton(0, level, nullptr);
  const int32_t* clip = &g_BacklogLayout[28];
  if (clip[2] != 0 || clip[3] != 0) g_MenuButtons->SetClipRect(clip[0], clip[1], clip[2], clip[3]);

  const int32_t height = OpenBacklogScreen(g_MenuButtons, level);
  if (height == 0) {
    DeleteMenuButtons();
    return 0;
  }
  // Hidden only after the screen has opened, so the failure above has nothing to bring back.
  ShowMessageWindow(0, 1, 0);

  // The context was opened by a one-word instruction: return after it.
  if (!PushCallFrame(static_cast<int32_t>(g_ScriptIP + 4), g_WaitState, g_SelectedButtonGroup, g_ContextLevel)) {
    AbandonOpening();
    return 0;
  }
  if (!PushCallFrame(kMenuMarkerOffset, kWaitMenuMarker, 0, g_ContextLevel)) {
    // Popping the first frame writes back the values it was pushed with, undoing the push.
    PopCallFrame(&g_WaitState, &g_ContextLevel, &g_SelectedButtonGroup);
    AbandonOpening();
    return 0;
  }
  // Live script state changes only once both frames are stored, so a failed opening leaves the
  // script where it stood.
  g_ScriptIP = g_ScenarioData.idleProgramOffset;
  ClearAllHovers();
  g_ContextLevel = level;
  g_WaitState = kWaitRun;
  BindBacklogScrollBar(height, level);
  g_MenuContextLevel = level;
  g_InMenuContext = 1;
  return 1;
}

void LeaveMenuContext() {
  int32_t wait = g_WaitState, level = g_ContextLevel, group = g_SelectedButtonGroup;
  // A live wait state equal to the marker means the marker frame is already off the stack; popping
  // on would lose the return frame.
  bool atMarker = wait == kWaitMenuMarker;
  while (!atMarker && g_CallStack.count > 0) {
    int32_t offset = PopCallFrame(&wait, &level, &group);
    atMarker = IsMenuMarkerFrame(offset, wait);
  }
  // The frame below the marker returns to the instruction after the one that
  // opened the context. Without it the scenario starts over at its first
  // instruction rather than running its header.
  int32_t offset = atMarker && g_CallStack.count > 0 ? PopCallFrame(&wait, &level, &group) : 0;
  if (IsValidJumpTarget(offset) && level >= 0 && level < kContextLevels) {
    g_ScriptIP = static_cast<uint32_t>(offset);
    g_WaitState = wait;
    g_ContextLevel = level;
    g_SelectedButtonGroup = group;
  } else {
    g_ScriptIP = kScenarioCodeStart;
    g_WaitState = kWaitRun;
    g_ContextLevel = 0;
  }
  DeleteMenuButtons();
  if (g_BacklogScrollBar) {
    g_BacklogScrollBar->Hide();
    g_BacklogScrollBar = nullptr;
  }
  CloseBacklogScreen();
  ShowMessageWindow(1, 1, 0);
  g_InMenuContext = 0;
}

// Call stack, script position and history screen are left alone, and the bar is unbound without
// being hidden.
void ResetMenuContext() {
  DeleteMenuButtons();
  g_BacklogScrollBar = nullptr;
  g_InMenuContext = 0;
  g_MenuContextLevel = 0;
}
