/*
 * Runs the name entry dialog to its end, once through real SDL events and once through scripted
 * input. Input is queued before the modal call, which then feeds it to a dialog procedure; the
 * procedure reads the edit field and ends the dialog with the value the call returns. What the
 * first procedure saw is passed back to the test through a global.
 */
#include "platform/name_entry_dialog.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/window.h"

namespace {

struct Seen {
  bool textInputWhenAnswered = false;
  std::string name;
};
Seen g_seen;

// WM_COMMAND ends the dialog with the button id from the low word, WM_CLOSE with 0. The Escape
// case expects IDCANCEL, so it must arrive as a command and not as a close.
intptr_t Proc(platform::DialogHandle d, uint32_t msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) platform::LimitDialogItemText(d, platform::kNameEditId, 30);
  if (msg == WM_COMMAND || msg == WM_CLOSE) {
    g_seen.textInputWhenAnswered = platform::IsTextInputEnabled();
    char buffer[128] = {};
    platform::GetDialogItemText(d, platform::kNameEditId, buffer, sizeof buffer);
    g_seen.name = buffer;
    platform::EndDialog(d, msg == WM_COMMAND ? static_cast<intptr_t>(LoWord(wParam)) : 0);
  }
  return 0;
}

// SDL_PushEvent returns 1 only when the event was queued; 0 means it was filtered out.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event starts zeroed and the last byte is never written, so the text stays terminated even
  // when cut.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  Push(e);
}

void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  Push(e);
}

// The real window on the display, answered by events as the window system
// and the input method deliver them.
TEST(NameEntryDialog, TextInputOnlyWhileOpen) {
  ASSERT_TRUE(platform::InitWindowSystem());
  EXPECT_FALSE(platform::IsTextInputEnabled());
  const platform::NameDialogTexts texts{"名前の変更", "新しい名前を入力して下さい（最大４文字まで）", "OK",
                                        "キャンセル"};
  struct Case {
    SDL_Keycode key;
    intptr_t result;
  };
  for (const Case& c : {Case{SDLK_RETURN, IDOK}, Case{SDLK_ESCAPE, IDCANCEL}}) {
    // Cleared for each case, so the second cannot pass on the first one's name.
    g_seen = Seen{};
    // Text events are only queued while text input is on; the dialog keeps
    // it on and switches it off when it closes.
    platform::SetTextInputEnabled(true);
    PushText("王");
    PushText("五x");
    // Removes the x just typed, leaving the two characters expected below.
    PushKey(SDLK_BACKSPACE);
    PushKey(c.key);
    EXPECT_EQ(platform::DialogBoxNameEntry(0, texts, &Proc, 0), c.result);
    EXPECT_TRUE(g_seen.textInputWhenAnswered);
    EXPECT_EQ(g_seen.name, "\xCD\xF5\xCE\xE5");  // GB2312 of the typed name
    EXPECT_FALSE(platform::IsTextInputEnabled());
  }
  platform::ShutdownWindowSystem();
}

TEST(NameEntryDialog, ItemTextIsCutAtACharacterBoundary) {
  platform::UseScriptedDialogInput(true, {{platform::DialogInput::kText, "ab张"}, {platform::DialogInput::kEnter, {}}});
  struct Cut {
    static intptr_t Proc(platform::DialogHandle d, uint32_t msg, WPARAM, LPARAM) {
      if (msg != WM_COMMAND) return 0;
      // Four bytes hold "ab" and its terminator; the next character needs two more, five in all.
      // The '?' filling shows that the terminator is really written.
      char small[4] = {'?', '?', '?', '?'};
      EXPECT_EQ(platform::GetDialogItemText(d, platform::kNameEditId, small, sizeof small), 2);
      EXPECT_STREQ(small, "ab");  // the double-byte character would not fit whole
      char other[8] = {'?'};
      // An id other than the edit field's yields length 0 and an emptied buffer.
      EXPECT_EQ(platform::GetDialogItemText(d, 7, other, sizeof other), 0);
      EXPECT_EQ(other[0], '\0');
      platform::EndDialog(d, 5);
      return 0;
    }
  };
  EXPECT_EQ(platform::DialogBoxNameEntry(0, {}, &Cut::Proc, 0), 5);
  platform::UseScriptedDialogInput(false);
  // Without a procedure the call returns -1 at once.
  EXPECT_EQ(platform::DialogBoxNameEntry(0, {}, nullptr, 0), -1);
}

}  // namespace
