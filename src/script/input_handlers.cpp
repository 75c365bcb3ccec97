#include "script/input_handlers.h"

#include <algorithm>

#include "base/main_window_state.h"
#include "effects/frame_bars.h"
#include "graphics/frame_renderer.h"
#include "graphics/motion_queue.h"
#include "graphics/object_tree.h"
#include "graphics/screen_map.h"
#include "movie/movie_playback.h"
#include "platform/key_state.h"
#include "script/click_mark.h"
#include "script/commands_message_window.h"
#include "script/group_motions.h"
#include "script/menu_context.h"
#include "script/message_window_layers.h"
#include "script/play_modes.h"
#include "script/script_lists.h"
#include "script/wait_states.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "text/message_history.h"
#include "text/text_reveal.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/history_screen.h"
#include "ui/hit_regions.h"
#include "ui/key_routing.h"
#include "ui/mouse_cursor.h"
#include "ui/play_mode_codes.h"
#include "ui/popup_menu.h"
#include "ui/scroll_bar.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"

namespace {

constexpr int32_t kFirstSkipButton = static_cast<int32_t>(0xFFFF0001u);
constexpr int32_t kLastSkipButton = static_cast<int32_t>(0xFFFF0004u);
constexpr int32_t kAutoButton = static_cast<int32_t>(0xFFFF0101u);
constexpr int32_t kHistoryEntryButton = static_cast<int32_t>(0xFF010000u);
constexpr int32_t kLeaveMenuEntry = 0x800000;
constexpr uint32_t kCtrlSkipBit = 0x4;
constexpr uint32_t kAutoEndsOnDecision = 1u << 25;
// Skip bits that a click sees; keys see only the first two.
constexpr uint32_t kMouseSkipBits = 0xC3;
constexpr uint32_t kKeySkipBits = 0x3;

uint32_t g_QueuedMousePosition = 0;
bool g_MouseMoveQueued = false;
uint32_t g_QueuedKey = 0;
bool g_KeyQueued = false;
// The left press came down on a shown pop-up menu.
bool g_PressOnMenu = false;

bool InMenu() { return g_InMenuContext != 0; }

CButton* GroupAt(int32_t n) { return n >= 0 && n < kMaxButtonGroups ? g_ButtonGroups[n] : nullptr; }
CScrollBar* BarAt(int32_t n) { return n >= 0 && n < kMaxScrollBars ? g_ScrollBars[n] : nullptr; }

CScrollBar* FirstKeyScrollBar() {
  for (CScrollBar* bar : g_ScrollBars) {
    if (bar != nullptr && bar->TakesKeys()) return bar;
  }
  return nullptr;
}

bool IsSkipButton(int32_t id) {
  return static_cast<uint32_t>(id) >= static_cast<uint32_t>(kFirstSkipButton) &&
         static_cast<uint32_t>(id) <= static_cast<uint32_t>(kLastSkipButton);
}

// A click ends skip and auto modes as the player's options say.
void EndModes() {
  if (ClickEndsSkip()) ControlSkipMode(kSkipCodeClick, 0);
  if (ClickEndsAuto()) ControlAutoMode(kAutoCodeStop, 0);
}

void EndAutoAfterDecision() {
  if (g_AutoAdvanceSettings & kAutoEndsOnDecision) ControlAutoMode(kAutoCodeStop, 0);
}

int HandleInputEvents();

// The page moved under a pointer that did not: the hover is found again where
// the pointer is, so that a click decides the line now under it. A held thumb
// keeps every other control's hover away until it is let go.
void RehoverAtPointer() {
  if (g_MouseCursor == nullptr || g_RegionCaptureActive) return;
  if (DispatchMouseMove(g_MouseCursor->lastX, g_MouseCursor->lastY, g_ContextLevel)) HandleInputEvents();
}

void RedrawHistory() {
  if (g_BacklogScrollBar == nullptr) return;
  UpdateBacklogScreen(g_BacklogScrollBar->base + g_BacklogScrollBar->value, g_MenuButtons);
  RehoverAtPointer();
}

void LeaveMenuIfOpen() {
  if (InMenu()) LeaveMenuContext();
}

// A scroll bar's value changed by the pointer: the history screen follows its
// bar inside the menu context, other bars send the value to their target.
void ApplyScrollChange(CScrollBar* bar) {
  if (InMenu()) {
    RedrawHistory();
  } else {
    bar->ApplyValue();
  }
}

// The toggle buttons of skip and auto mode switch their mode; the button's
// value, when set, is a label to run after starting the mode.
void ToggleSkipOrAuto(int32_t id, uint32_t skipBits, int32_t label) {
  if (IsSkipButton(id)) {
    if (g_PlayModeFlags & skipBits) {
      ControlSkipMode(kSkipCodeStop, 0);
      return;
    }
    ControlSkipMode(id, 0);
  } else {
    if (g_PlayModeFlags & kPlayModeAuto) {
      ControlAutoMode(kAutoCodeStop, 0);
      return;
    }
    ControlAutoMode(id, 0);
  }
  if (label != 0) CallScriptHandler(label);
}

// A press flips a toggle's look at once; the look then follows whether its
// mode runs, so a press that started nothing leaves it off, and a read-text
// skip button on an unread line keeps that line's look.
void MatchToggleToMode(CButton* group, int32_t entry, int32_t id) {
  if (group == nullptr || !(IsSkipButton(id) || id == kAutoButton)) return;
  const uint32_t modeBits = IsSkipButton(id) ? kMouseSkipBits : kPlayModeAuto;
  if (g_PlayModeFlags & modeBits) {
    group->CheckToggle(entry);
    return;
  }
  group->UncheckToggle(entry);
  if (id == kFirstSkipButton && g_UnreadMessageShown) group->ResetButtonLook(entry);
}

// A decided choice continues the script at its label (a jump, no frame) and
// clears the message windows. A choice that decided nothing, or a label that
// lies outside the code, only ends the modes.
int ApplyChoiceDecision(int32_t result) {
  if (result == -1 || !IsValidJumpTarget(result)) {
    EndModes();
    return 0;
  }
  DeleteChoiceMenu();
  g_ScriptIP = static_cast<uint32_t>(result);
  g_WaitState = kWaitRun;
  EndAutoAfterDecision();
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    SetTextWindowVisible(FindTextWindow(g_NameWindowIds[slot]), 0);
    SetTextWindowVisible(FindTextWindow(g_MessageWindowIds[slot]), 0);
  }
  return 1;
}

// How a group shows a decision, by its after-decide mode. Without the press
// animation (a key press that started none) the group goes at once.
void ApplyAfterDecideMode(int32_t number, CButton* group, bool animate) {
  const int32_t mode = group->afterDecideAction;
  switch (mode) {
    case 0:
    case 2:
      if (animate) {
        group->Lock();
        g_SelectedButtonGroup = number;
        g_WaitState = kWaitDecideAnimation;
      } else if (mode == 0) {
        DeleteButtonGroup(number);
        g_WaitState = kWaitRun;
      } else {
        group->Hide();
        g_WaitState = kWaitRun;
      }
      break;
    case 1:
      if (animate) {
        g_SelectedButtonGroup = number;
        g_WaitState = kWaitDecideAnimation;
      } else {
        g_WaitState = kWaitRun;
      }
      break;
    case 3:
      group->Lock();
      g_WaitState = kWaitRun;
      break;
    default: break;
  }
}

// The decision of button group 0, which the script waits on: a jump to the
// label without a frame.
int ApplyGroupZeroDecision(CButton* group, int32_t result, bool animate) {
  if (group == nullptr || result == -1 || !IsValidJumpTarget(result)) {
    EndModes();
    return 0;
  }
  g_ScriptIP = static_cast<uint32_t>(result);
  ApplyAfterDecideMode(0, group, animate);
  EndAutoAfterDecision();
  return 0;
}

// A button of another group decided a label: the label runs as a handler.
int ApplyGroupLabel(int32_t number, CButton* group, int32_t label, bool byKey, int32_t pressed) {
  // A full stack drops the decision whole, so the group is not locked or
  // deleted while the script goes on where it was.
  if (CallScriptHandler(label) == -1) return -1;
  if (!byKey) g_SelectedButtonGroup = number;
  ApplyAfterDecideMode(number, group, !byKey || pressed != 0);
  return 0;
}

// A button decided by the pointer. Returns 1 with *result set when handled,
// 0 when the click goes on to the script handler and the wait state.
int ApplyButtonDecision(const FocusDecision& info, int* result) {
  *result = 0;
  if (info.result == kHistoryEntryButton) {
    if (SelectBacklogButton(info.entry)) *result = CallScriptHandler(GetSelectedBacklogData());
    return 1;
  }
  if (info.group == 0) {
    *result = ApplyGroupZeroDecision(GroupAt(0), info.result, true);
    MatchToggleToMode(GroupAt(0), info.entry, info.result);
    return 1;
  }
  CButton* group = GroupAt(info.group);
  if (group == nullptr) return 0;
  if (IsSkipButton(info.result) || info.result == kAutoButton) {
    ToggleSkipOrAuto(info.result, kMouseSkipBits, info.value);
    MatchToggleToMode(group, info.entry, info.result);
  } else if (info.result != -1) {
    *result = ApplyGroupLabel(info.group, group, info.result, false, 0);
  }
  return 1;
}

void CloseMovieIfPlaying() {
  if (g_WaitState == kWaitMovie) {
    CloseFullscreenMovie();
    g_WaitState = kWaitRun;
  }
}

// Enters the handler bound to the event; 0 when none is bound.
int CallBoundHandler(uint32_t message, uint32_t wParam, int32_t lParam = 0, int wheel = 0) {
  int32_t offset = GetEventHandler(message, wParam, lParam, wheel);
  return offset != 0 ? CallScriptHandler(offset) : 0;
}

// A navigation key on the history screen moves its bar.
void ScrollHistoryByKey(uint32_t key) {
  if (g_BacklogScrollBar == nullptr) return;
  g_BacklogScrollBar->OnKey(key);
  RedrawHistory();
}

// The events the pointer queued; -1 when a label found the call stack full
// (the rest stay queued).
int HandleInputEvents() {
  int32_t value = 0;
  while (int32_t code = PopInputEvent(&value)) {
    if (code == kInputScrollValue) {
      if (CScrollBar* bar = BarAt(value)) ApplyScrollChange(bar);
    } else if (code == kInputHoverLabel) {
      // A label that is no instruction position is dropped. Each label pushes
      // its own frame: the last one runs first and returns into the one
      // before it.
      if (!IsValidJumpTarget(value)) continue;
      if (CallScriptHandler(value) == -1) return -1;
    }
  }
  return 0;
}

void KeyToFirstScrollBar(uint32_t key) {
  if (CScrollBar* bar = FirstKeyScrollBar()) {
    bar->OnKey(key);
    bar->ApplyValue();
  }
}

}  // namespace

void QueueMouseMove(WPARAM /*wParam*/, LPARAM position) {
  if (g_WaitState == kWaitMovie) return;
  g_QueuedMousePosition = static_cast<uint32_t>(position);
  g_MouseMoveQueued = true;
}

void QueueKey(uint32_t key) {
  if (g_WaitState == kWaitMovie) return;
  g_QueuedKey = key;
  g_KeyQueued = true;
}

void ClearQueuedInput() {
  g_QueuedMousePosition = 0;
  g_MouseMoveQueued = false;
  g_QueuedKey = 0;
  g_KeyQueued = false;
  g_PressOnMenu = false;
}

void PollSkipKey() {
  if (g_WindowActive && platform::IsKeyDown(VK_CONTROL)) {
    g_PlayModeFlags |= kCtrlSkipBit;
  } else {
    g_PlayModeFlags &= ~kCtrlSkipBit;
  }
}

int ProcessQueuedMouseMove() {
  if (!g_MouseMoveQueued) return 0;
  g_MouseMoveQueued = false;
  int x = 0;
  int y = 0;
  MapMouseToGame(g_QueuedMousePosition, &x, &y);
  if (g_MouseCursor != nullptr) g_MouseCursor->OnMove(x, y);
  if (!DispatchMouseMove(x, y, g_ContextLevel)) return 0;
  return HandleInputEvents();
}

int OnLeftButtonDown(LPARAM position) {
  int x = 0;
  int y = 0;
  MapMouseToGame(static_cast<uint32_t>(position), &x, &y);
  // Hovers are found on pointer moves only: a control that appeared under a
  // pointer at rest holds none, and its click would be lost. The press finds
  // the hover where it is, as a move there would have.
  if (g_MouseCursor != nullptr && !g_RegionCaptureActive) {
    g_MouseCursor->OnMove(x, y);
    if (DispatchMouseMove(x, y, g_ContextLevel) && HandleInputEvents() == -1) return -1;
  }
  if (g_MouseCursor != nullptr) g_MouseCursor->OnLeftDown(g_ContextLevel);
  g_PressOnMenu = IsOnShownPopupMenu(x, y);
  CloseIdleActiveMenu();
  FocusDecision info;
  if (ClickScrollTrack(x, y, g_ContextLevel, &info) == kDecideScrollTrack) {
    if (CScrollBar* bar = BarAt(info.group)) ApplyScrollChange(bar);
  }
  return 0;
}

void OnActivationClickUp() {
  if (g_MouseCursor != nullptr) g_MouseCursor->OnLeftUp();
}

namespace {

int LeftButtonUp(WPARAM wParam, LPARAM position) {
  // Without a cursor controller no press is tracked, so controls never see
  // the click.
  if (g_MouseCursor != nullptr && g_MouseCursor->OnLeftUp()) {
    FocusDecision info;
    int result = 0;
    switch (DecideFocused(&info)) {
      case kDecidePopupClick: return 0;
      case kDecideChoice:
        if (g_ChoiceMenu != nullptr) return ApplyChoiceDecision(info.result);
        break;
      case kDecideButton:
        if (ApplyButtonDecision(info, &result)) return result;
        break;
      case kDecideScrollEntry:
        if (CScrollBar* bar = BarAt(info.group)) {
          if (info.result == 0) {
            bar->ApplyValue();
            if (InMenu() && bar == g_BacklogScrollBar) RedrawHistory();
          } else if (info.result == kLeaveMenuEntry) {
            LeaveMenuIfOpen();
          }
        }
        return 0;
      case kDecidePopupItem: LeaveMenuIfOpen(); return CallScriptHandler(info.result);
      default: break;
    }
    // A click on a menu's frame, beside its items, is the menu's: it does not
    // reach the story under it.
    if (g_PressOnMenu) return 0;
  }
  int32_t offset = GetEventHandler(WM_LBUTTONUP, static_cast<uint32_t>(wParam), static_cast<int32_t>(position), 0);
  if (offset != 0) return CallScriptHandler(offset);
  AdvanceWaitByClick(0);
  return 0;
}

}  // namespace

int OnLeftButtonUp(WPARAM wParam, LPARAM position) {
  // Letting go of a thumb drops every hover; on the history screen the line
  // under the pointer takes it back once the release is handled.
  const bool endsDrag = g_MouseCursor != nullptr && g_MouseCursor->leftState == 2;
  const int result = LeftButtonUp(wParam, position);
  if (endsDrag && InMenu()) RehoverAtPointer();
  return result;
}

int OnRightButtonDown() {
  if (g_MouseCursor != nullptr) g_MouseCursor->OnRightDown();
  CloseIdleActiveMenu();
  return 0;
}

int OnRightButtonUp() {
  if (g_MouseCursor != nullptr) g_MouseCursor->OnRightUp();
  if (g_WaitState == kWaitMovie) {
    CloseMovieIfPlaying();
    return 0;
  }
  int32_t offset = GetEventHandler(WM_RBUTTONUP, 0, 0, 0);
  if (offset != 0) return CallScriptHandler(offset);
  LeaveMenuIfOpen();
  return 0;
}

int OnMiddleButtonUp() {
  // The movie closes first, so the handler's frame saves the wait state that
  // follows it.
  CloseMovieIfPlaying();
  return CallBoundHandler(WM_MBUTTONUP, 0);
}

int OnXButtonUp(WPARAM wParam) { return CallBoundHandler(WM_XBUTTONUP, static_cast<uint32_t>(wParam)); }

int OnEscapeKey() {
  int32_t offset = GetEventHandler(WM_KEYUP, VK_ESCAPE, 0, 0);
  return offset != 0 && CallScriptHandler(offset) == 0 ? 1 : 0;
}

int OnSpaceKey() {
  if (g_WaitState == kWaitMovie) {
    CloseMovieIfPlaying();
    return 0;
  }
  int32_t offset = GetEventHandler(WM_KEYUP, VK_SPACE, 0, 0);
  if (offset != 0) return CallScriptHandler(offset);
  OnHotKey(VK_SPACE);
  return 0;
}

int OnHotKey(uint32_t key) {
  if (g_WaitState == kWaitMovie) return 0;
  int32_t answer = DispatchKeyToControls(key, g_ContextLevel);
  if (answer == -1) return 0;
  if (IsSkipButton(answer) || answer == kAutoButton) {
    ToggleSkipOrAuto(answer, kKeySkipBits, 0);
    return 1;
  }
  if (answer < 0) return 1;
  LeaveMenuIfOpen();
  CallScriptHandler(answer);
  return 1;
}

int OnEnterKey() {
  if (g_WaitState == kWaitMovie) return 0;
  // Enter shares the left button's handler slot.
  int32_t offset = GetEventHandler(WM_LBUTTONUP, 0, 0, 0);
  if (offset != 0) return CallScriptHandler(offset);
  if (g_WaitState == kWaitDecideAnimation) return 0;

  int32_t answer = ActivateSelectedControl();
  if (answer == -2) return 0;
  if (answer >= 0) {
    LeaveMenuIfOpen();
    CallScriptHandler(answer);
    return 0;
  }

  // Every active group of this level gets the key; each decision pushes its
  // own frame, so the last one decides where the script goes on.
  bool decided = false;
  for (int32_t n = 1; n < kMaxButtonGroups; ++n) {
    CButton* group = g_ButtonGroups[n];
    if (group == nullptr || !group->IsActive() || group->level != g_ContextLevel) continue;
    int32_t pressed = 0;
    const int32_t entry = group->hover;
    int32_t result = group->OnKey(VK_RETURN, &pressed);
    if (result == -1) continue;
    decided = true;
    if (IsSkipButton(result) || result == kAutoButton) {
      ToggleSkipOrAuto(result, kKeySkipBits, group->FindValueById(result));
      MatchToggleToMode(group, entry, result);
    } else if (ApplyGroupLabel(n, group, result, true, pressed) == -1) {
      return -1;
    }
  }
  if (decided) return 0;

  if (g_WaitState == kWaitChoice) {
    if (g_ChoiceMenu != nullptr) ApplyChoiceDecision(g_ChoiceMenu->OnKey(VK_RETURN));
    return 0;
  }
  if (g_WaitState == kWaitButtonGroup) {
    CButton* group = GroupAt(0);
    if (group != nullptr && group->IsActive() && group->level == g_ContextLevel) {
      int32_t pressed = 0;
      const int32_t entry = group->hover;
      int32_t result = group->OnKey(VK_RETURN, &pressed);
      ApplyGroupZeroDecision(group, result, pressed != 0);
      MatchToggleToMode(GroupAt(0), entry, result);
    }
    return 0;
  }
  AdvanceWaitByClick(1);
  return 0;
}

int ProcessQueuedKey() {
  if (!g_KeyQueued) return 0;
  const uint32_t key = g_QueuedKey;
  int32_t offset = GetEventHandler(WM_KEYUP, key, 0, 0);
  if (offset != 0 && IsValidJumpTarget(offset)) {
    if (CallScriptHandler(offset) == -1) return -1;  // tried again next frame
    g_KeyQueued = false;
    return 0;
  }
  g_KeyQueued = false;
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
      if (InMenu()) {
        ScrollHistoryByKey(key);
      } else {
        int32_t answer = DispatchKeyToControls(key, g_ContextLevel);
        if (answer >= 0) {
          CallScriptHandler(answer);
        } else if (answer == -1) {
          KeyToFirstScrollBar(key);
        }
      }
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (InMenu()) {
        ScrollHistoryByKey(key);
      } else if (g_ChoiceMenu != nullptr && g_ContextLevel == 0) {
        g_ChoiceMenu->OnKey(key);
      } else if (FirstKeyScrollBar() != nullptr) {
        KeyToFirstScrollBar(key);
      } else {
        for (CButton* group : g_ButtonGroups) {
          if (group != nullptr && group->IsActive() && group->level == g_ContextLevel) {
            int32_t pressed = 0;
            group->OnKey(key, &pressed);
            break;
          }
        }
      }
      break;
    default: break;
  }
  return 0;
}

int OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  if (g_WaitState == kWaitMovie) return 0;
  int32_t offset = GetEventHandler(WM_MOUSEWHEEL, static_cast<uint32_t>(wParam), static_cast<int32_t>(lParam), 1);
  if (offset != 0) return CallScriptHandler(offset);
  const int32_t delta = static_cast<int16_t>(static_cast<uint32_t>(wParam) >> 16);
  if (InMenu()) {
    if (g_ContextLevel != g_MenuContextLevel) return 0;
    CScrollBar* bar = g_BacklogScrollBar;
    if (bar == nullptr) {
      if (delta < 0) LeaveMenuContext();
    } else if (delta < 0 && bar->value == 0) {
      LeaveMenuContext();
    } else {
      if (g_MenuButtons != nullptr) g_MenuButtons->SetHover(-1);
      bar->OnWheel(static_cast<uint32_t>(wParam));
      RedrawHistory();
    }
    return 0;
  }
  if (CScrollBar* bar = FirstKeyScrollBar()) {
    bar->OnWheel(static_cast<uint32_t>(wParam));
    bar->ApplyValue();
  }
  return 0;
}

void AdvanceWaitByClick(int byEnter) {
  const bool cut = g_EffectSkippable != 0;
  switch (g_WaitState) {
    case kWaitClick:
      EndModes();
      FinishClickWait(GetClickVoiceAction());
      break;
    case kWaitTimed:
      EndModes();
      g_WaitState = kWaitRun;
      break;
    case kWaitReveal:
      EndModes();
      FinishAllTextReveals();
      g_WaitDurationMs[LevelIndex()] = -1;
      // Enter only completes the text; the history entry waits for the click.
      if (!byEnter) CompleteBacklogEntry();
      g_WaitState = kWaitRun;
      break;
    case kWaitRevealThenClick:
      EndModes();
      FinishAllTextReveals();
      g_WaitDurationMs[LevelIndex()] = -1;
      if (g_ClickMarkFile != -1) ShowClickMark(1);
      g_WaitState = kWaitClick;
      break;
    case kWaitMotion:
    case kWaitGroupMotionUnlink:
      EndModes();
      if (cut && g_KindGroupMotion != nullptr) {
        g_KindGroupMotion->UpdateMotionQueue(-1);
        if (g_WaitState == kWaitGroupMotionUnlink) ClearObjectLinks(nullptr);
        g_WaitState = kWaitRedrawOnce;
      }
      break;
    case kWaitWindowFade:
      EndModes();
      if (cut) {
        if (g_KindGroupMotion != nullptr) g_KindGroupMotion->UpdateMotionQueue(-1);
        FadeMessageWindowObjects(2, 0);
        ShowMessageWindow(0, 1, 0);
        g_WaitState = kWaitRedrawOnce;
      }
      break;
    case kWaitTransition:
      EndModes();
      if (cut) {
        CompleteTransition();
        g_WaitState = kWaitSkipFrame;
      }
      break;
    case kWaitScreenEffect:
      EndModes();
      if (cut) {
        FinishScreenEffect();
        g_WaitState = kWaitSkipFrame;
      }
      break;
    case kWaitFrameBars:
      EndModes();
      if (cut) {
        UpdateFrameBars(-1);
        g_WaitState = kWaitRedrawOnce;
      }
      break;
    case kWaitChoice:
    case kWaitMovie:
    case kWaitButtonGroup: break;  // decided by the controls, or ended by the handlers before
    default:
      // The history-screen states above the window settle take clicks only.
      if (g_WaitState > kWaitWindowSettle && byEnter) break;
      EndModes();
      break;
  }
}
