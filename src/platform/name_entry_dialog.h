// The name-entry dialog: a small modal window of our own drawing with a
// prompt, one edit field and OK and Cancel. Text input (and with it the
// input method, so CJK names can be composed) is on only while it is open.
// The engine's dialog procedure sees the system's messages: WM_INITDIALOG,
// then WM_COMMAND with IDOK or IDCANCEL, or WM_CLOSE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/window_messages.h"
#include "platform/window.h"

namespace platform {

struct NameEntryDialog;
using DialogHandle = NameEntryDialog*;
using DialogProc = intptr_t (*)(DialogHandle dialog, uint32_t msg, WPARAM wParam, LPARAM lParam);

// The edit field's control id.
constexpr int kNameEditId = 1001;

// What the dialog shows, in UTF-8.
struct NameDialogTexts {
  std::string title;
  std::string prompt;
  std::string ok;
  std::string cancel;
};

// Runs the dialog modal over owner until the procedure ends it; returns the
// value given to EndDialog, or -1 when the dialog cannot be shown.
intptr_t DialogBoxNameEntry(WindowHandle owner, const NameDialogTexts& texts, DialogProc proc, LPARAM param);

// What a dialog procedure can do with its dialog.
void LimitDialogItemText(DialogHandle dialog, int item, int maxChars);
// The field's text in the engine's code page (CP936), cut to size - 1 bytes
// at a character boundary and zero-terminated; the number of bytes.
int GetDialogItemText(DialogHandle dialog, int item, char* buffer, int size);
void EndDialog(DialogHandle dialog, intptr_t result);

// Tests: while enabled, the dialog shows no window and takes these inputs in
// turn as if the player gave them (text as the input method delivers it,
// Backspace, Enter, Esc or the close button); when they run out it is closed.
struct DialogInput {
  enum Kind { kText, kBackspace, kEnter, kEscape, kClose } kind;
  std::string utf8;
};
void UseScriptedDialogInput(bool enabled, std::vector<DialogInput> inputs = {});
// Whether text input was on while the last scripted dialog took its inputs.
bool ScriptedDialogSawTextInput();

}  // namespace platform
