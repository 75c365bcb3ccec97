/*
 * Switches the test overrides off one by one and then resets the message queue, so that nothing
 * set up or posted carries over to the next test.
 */
#include "platform/platform_state.h"

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/name_entry_dialog.h"
#include "platform/window.h"

namespace platform {

void ResetPlatformState() {
  UseManualClock(false);
  UseManualKeyState(false);
  UseManualPointer(false);
  UseFixedLocalTime(nullptr);
  UseRecordingMessageBoxes(false);
  ClearRecordedMessageBoxes();
  UseScriptedDialogInput(false);
  ResetMessageQueue();
}

}  // namespace platform
