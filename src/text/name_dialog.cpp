#include "text/name_dialog.h"

#include "base/main_window_state.h"
#include "core/multibyte.h"
#include "text/text_windows.h"

namespace {

// The edit field takes 30 characters; the name keeps the whole characters
// of its first 8 bytes.
constexpr int kNameFieldChars = 30;
constexpr int kNameReadBytes = 128;
constexpr int kNameKeptBytes = 8;

int32_t g_NameDialogTargetId = 0;

const platform::NameDialogTexts& DialogTexts() {
  static const platform::NameDialogTexts texts{"名前の変更", "新しい名前を入力して下さい（最大４文字まで）", "OK",
                                               "キャンセル"};
  return texts;
}

}  // namespace

CTextWindow* NameDialogTarget(int op, int32_t id) {
  if (op == 0) {
    g_NameDialogTargetId = id;
    return nullptr;
  }
  return FindTextWindow(g_NameDialogTargetId);
}

intptr_t NameDialogProc(platform::DialogHandle dialog, uint32_t msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: platform::LimitDialogItemText(dialog, platform::kNameEditId, kNameFieldChars); return 0;
    case WM_COMMAND:
      if (LoWord(wParam) == IDOK) {
        char typed[kNameReadBytes] = {};
        platform::GetDialogItemText(dialog, platform::kNameEditId, typed, kNameReadBytes);
        // The cut falls before a double-byte character that would not fit
        // whole: half a character would print as a blank cell and go into
        // the player's name.
        char name[kNameKeptBytes + 1] = {};
        CopyTextBounded(name, sizeof name, typed);
        if (CTextWindow* target = NameDialogTarget(1)) {
          ClearTextWindow(target);
          PrintTextWindowString(target, name, 1);
        }
        platform::EndDialog(dialog, 1);
        return 1;
      }
      if (LoWord(wParam) == IDCANCEL) {
        platform::EndDialog(dialog, 0);
        return 1;
      }
      return 0;
    case WM_CLOSE: platform::EndDialog(dialog, 0); return 1;
    default: return 0;
  }
}

int ShowNameDialog(void*, platform::WindowHandle owner, int32_t windowId) {
  NameDialogTarget(0, windowId);
  const intptr_t result = platform::DialogBoxNameEntry(owner, DialogTexts(), &NameDialogProc, 0);
  // The input method is closed again for the game window.
  platform::SetTextInputEnabled(false);
  return result == 1 ? 1 : 0;
}

int OpenNameDialog(int32_t windowId) { return ShowNameDialog(nullptr, g_hWnd, windowId); }

void ResetNameDialogState() { g_NameDialogTargetId = 0; }
