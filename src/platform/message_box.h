// Modal message boxes. Caption and text are the engine's multibyte text.
// Tests switch to a recorder that keeps every box and answers at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

// Shows a box with the buttons of `type` (MB_OK, MB_OKCANCEL, MB_YESNO, with
// an MB_ICON* flag) and returns the button chosen (IDOK, IDCANCEL, ...).
// owner 0 shows a box of its own. Without a display nothing is shown and the
// default button is the answer; a box the window system cannot show goes to
// stderr instead.
int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t type);

struct RecordedMessageBox {
  WindowHandle owner = 0;
  std::string text;  // the multibyte bytes as given
  std::string caption;
  uint32_t type = 0;
};

// While recording, MessageBox shows nothing, keeps the box and returns
// `answer` (0 answers with the box's first button).
void UseRecordingMessageBoxes(bool enabled, int answer = 0);
const std::vector<RecordedMessageBox>& RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

}  // namespace platform
