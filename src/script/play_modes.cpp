/*
 * Keeps the play-mode flags and the look of the two buttons bound to skip and auto mode in step.
 * ControlSkipMode and ControlAutoMode take a code with one argument, change g_PlayModeFlags and
 * pass look changes to SetButtonLook, which finds the button through its group and entry. The skip
 * side also tracks whether the current message is unread, since read-text skip runs only over read
 * messages. A button must be bound before a mode starts for it to show the change.
 */
#include "script/play_modes.h"

#include "script/click_mark.h"
#include "system_data/settings.h"
#include "ui/button_group.h"
#include "ui/play_mode_codes.h"

uint32_t g_PlayModeFlags = 0;
int32_t g_UnreadMessageShown = 1;

namespace {

constexpr uint32_t kSkipButtonRead = 0xFFFF0001u;
constexpr uint32_t kSkipButtonReadArmed = 0xFFFF0002u;
constexpr uint32_t kSkipButtonAll = 0xFFFF0003u;
constexpr uint32_t kSkipButtonChoices = 0xFFFF0004u;
constexpr uint32_t kAutoButton = 0xFFFF0101u;

// A button that shows a mode: its group, its entry and its id.
struct ModeButton {
  // A negative group means nothing is bound; BoundIs, BoundSkipButton and SetButtonLook all test
  // for it.
  int32_t group = -1;
  int32_t entry = 0;
  uint32_t id = 0;
};

ModeButton g_SkipButton;
ModeButton g_AutoModeButton;

enum class Look { kToggleOn, kToggleOff, kRestore, kReset };

// The bound button shows the mode: checked while it runs. A binding whose
// group or entry is gone changes nothing.
void SetButtonLook(const ModeButton& button, Look look) {
  if (button.group < 0 || button.group >= kMaxButtonGroups) return;
  CButton* group = g_ButtonGroups[button.group];
  if (group == nullptr) return;
  switch (look) {
    case Look::kToggleOn: group->CheckToggle(button.entry); break;
    case Look::kToggleOff: group->UncheckToggle(button.entry); break;
    case Look::kRestore: group->RestoreButtonLook(button.entry); break;
    case Look::kReset: group->ResetButtonLook(button.entry); break;
  }
}

bool BoundIs(const ModeButton& b, uint32_t id) { return b.group >= 0 && b.id == id; }
bool BoundSkipButton(const ModeButton& b) {
  return b.group >= 0 && b.id >= kSkipButtonRead && b.id <= kSkipButtonChoices;
}

// One call sets one part of the binding. An id of 0 also drops the group, so a group set before it
// is lost and has to be bound again.
void Bind(ModeButton* b, int32_t code, int32_t arg) {
  switch (code) {
    case 1: b->group = arg; break;
    case 2: b->entry = arg; break;
    case 3:
      b->id = static_cast<uint32_t>(arg);
      if (arg == 0) b->group = -1;
      break;
    default: break;
  }
}

// Leaves out the Ctrl bit: with flags at 0x4 this is false, so a click code does not stop a skip
// held by Ctrl.
bool Skipping() { return (g_PlayModeFlags & (kPlayModeSkipAll | kPlayModeSkipRead)) != 0; }
bool AutoOn() { return (g_PlayModeFlags & kPlayModeAuto) != 0; }

}  // namespace

void ResetPlayModes() {
  g_PlayModeFlags = 0;
  g_UnreadMessageShown = 1;
  g_SkipButton = ModeButton{};
  g_AutoModeButton = ModeButton{};
}

void ControlSkipMode(int32_t code, int32_t arg) {
  uint32_t& f = g_PlayModeFlags;
  ModeButton& b = g_SkipButton;
  // The cast lets button ids work as codes: 0xFFFF0001 arrives as the negative value -65535 and
  // would not match its label unsigned.
  switch (static_cast<uint32_t>(code)) {
    case kSkipCodeUnbind:
      b.id = 0;
      g_UnreadMessageShown = arg;
      break;
    case kSkipCodeBindGroup:
    case kSkipCodeBindIndex:
    case kSkipCodeBindId: Bind(&b, code, arg); break;
    case kSkipCodeClick:
      if (!Skipping()) break;
      [[fallthrough]];
    case kSkipCodeStop:
      if (BoundSkipButton(b)) SetButtonLook(b, Look::kToggleOff);
      // Clears the options 0x40 and 0x80 too, so read skip does not rearm at the next read
      // message.
      f &= ~kPlayModeSkipLowByte;
      break;
    case kSkipCodeAtChoice:
      // A skip option carries the skip through a choice: flags 0x81 stay as they are, while 0x01
      // becomes 0.
      if (Skipping() && !(f & kPlayModeSkipOptions)) {
        if (BoundIs(b, kSkipButtonRead) || BoundIs(b, kSkipButtonAll)) SetButtonLook(b, Look::kToggleOff);
        f &= ~kPlayModeSkipMask;
      }
      break;
    case kSkipCodeStopAll:
      if (f & kPlayModeSkipLowByte) {
        SetButtonLook(b, Look::kToggleOff);
        if (BoundIs(b, kSkipButtonRead) && g_UnreadMessageShown) SetButtonLook(b, Look::kReset);
      }
      f &= ~kPlayModeSkipLowByte;
      break;
    case kSkipCodeUnreadMessage:
      // Argument 1 only marks the message unread; the skip bits and the button stay untouched.
      if (arg == 1) {
        g_UnreadMessageShown = 1;
        break;
      }
      // Tests the old flag before it is set below, so the button changes only on the step from
      // read to unread.
      if (!g_UnreadMessageShown && BoundIs(b, kSkipButtonRead)) {
        SetButtonLook(b, Look::kToggleOff);
        SetButtonLook(b, Look::kReset);
      }
      g_UnreadMessageShown = 1;
      // The rearm bit survives: 0x42 becomes 0x40 here, and kSkipCodeReadMessage turns it back
      // into 0x42.
      f &= ~kPlayModeSkipRead;
      break;
    case kSkipCodeReadMessage:
      if (g_UnreadMessageShown) {
        if (BoundIs(b, kSkipButtonRead)) SetButtonLook(b, Look::kRestore);
        g_UnreadMessageShown = 0;
      }
      if (f & kPlayModeRearmReadSkip) f |= kPlayModeSkipRead;
      break;
    case kSkipCodeReadText:
    case kSkipButtonRead:
      if (!g_UnreadMessageShown) {
        // Only a bound read-text skip button shows this mode.
        if (BoundIs(b, kSkipButtonRead)) SetButtonLook(b, Look::kToggleOn);
        f |= kPlayModeSkipRead;
      }
      break;
    case kSkipCodeReadTextArmed:
    case kSkipButtonReadArmed:
      SetButtonLook(b, Look::kToggleOn);
      // During an unread message only the rearm bit is set; skipping then begins at the next read
      // message.
      if (!g_UnreadMessageShown) f |= kPlayModeSkipRead;
      f |= kPlayModeRearmReadSkip;
      break;
    case kSkipCodeEverything:
    case kSkipButtonAll:
      SetButtonLook(b, Look::kToggleOn);
      f |= kPlayModeSkipAll;
      break;
    case kSkipCodeThroughChoices:
    case kSkipButtonChoices:
      SetButtonLook(b, Look::kToggleOn);
      // The 0x80 bit is what makes kSkipCodeAtChoice leave this skip running.
      f |= kPlayModeSkipAll | kPlayModeSkipChoices;
      break;
    case kSkipCodeRedrawButton:
      if (Skipping()) {
        SetButtonLook(b, Look::kRestore);
        SetButtonLook(b, Look::kToggleOn);
      } else if (b.id == kSkipButtonRead) {
        SetButtonLook(b, g_UnreadMessageShown ? Look::kReset : Look::kRestore);
        if (!g_UnreadMessageShown) SetButtonLook(b, Look::kToggleOff);
      } else if (b.id == kSkipButtonReadArmed || b.id == kSkipButtonChoices) {
        // These buttons stay checked while an option is set, even if skipping pauses, as with 0x40
        // during an unread message.
        if (f & kPlayModeSkipOptions) {
          SetButtonLook(b, Look::kRestore);
          SetButtonLook(b, Look::kToggleOn);
        } else {
          SetButtonLook(b, Look::kToggleOff);
        }
      } else if (b.id == kSkipButtonAll) {
        SetButtonLook(b, Look::kRestore);
        SetButtonLook(b, Look::kToggleOff);
      }
      break;
    default: break;
  }
}

void ControlAutoMode(int32_t code, int32_t arg) {
  ModeButton& b = g_AutoModeButton;
  switch (static_cast<uint32_t>(code)) {
    case kAutoCodeOff:
      // Drops the mode without touching the button or the click mark, unlike kAutoCodeStop.
      g_PlayModeFlags &= ~kPlayModeAuto;
      b.id = 0;
      break;
    case kAutoCodeBindGroup:
    case kAutoCodeBindIndex:
    case kAutoCodeBindId: Bind(&b, code, arg); break;
    case kAutoCodeSetWaitMode: SetAutoWaitMode(arg); break;
    case kAutoCodeStop:
      if (!AutoOn()) break;
      if (BoundIs(b, kAutoButton)) SetButtonLook(b, Look::kToggleOff);
      g_PlayModeFlags &= ~kPlayModeAuto;
      RefreshClickMark();
      break;
    case kAutoCodeStart:
    case kAutoButton:
      if (AutoOn()) break;
      SetButtonLook(b, Look::kToggleOn);
      // The flag changes before the refresh, so RefreshClickMark runs with the new mode in place.
      g_PlayModeFlags |= kPlayModeAuto;
      RefreshClickMark();
      break;
    case kAutoCodeRedrawButton:
      SetButtonLook(b, Look::kRestore);
      if (AutoOn()) SetButtonLook(b, Look::kToggleOn);
      break;
    default: break;
  }
}
