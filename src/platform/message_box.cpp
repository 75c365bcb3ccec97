#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/codepage.h"
#include "platform/display_text.h"
#include "platform/drawn_message_box.h"
#include "platform/window_sdl.h"

namespace platform {
namespace {

bool g_Recording = false;
int g_RecordedAnswer = 0;
std::vector<RecordedMessageBox> g_Recorded;

int FirstButton(uint32_t type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }

uint32_t SdlIconFlags(uint32_t type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t type) {
  if (g_Recording) {
    g_Recorded.push_back(RecordedMessageBox{owner, text ? text : "", caption ? caption : "", type});
    return g_RecordedAnswer != 0 ? g_RecordedAnswer : FirstButton(type);
  }
  std::string utf8Text = DisplayTextFromMultibyte(text);
  std::string utf8Caption = DisplayTextFromMultibyte(caption);
  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  switch (type & 0xF) {
    case MB_OKCANCEL:
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
      break;
    case MB_YESNO:
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
      break;
    default:
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
                          "OK"};
      break;
  }
  // Our own box first: the system one draws with the window system's fonts,
  // which rarely cover the game's CJK text.
  std::vector<BoxButton> drawn;
  for (int i = 0; i < count; ++i) drawn.push_back(BoxButton{buttons[i].buttonid, buttons[i].text});
  int answer = 0;
  // Without a display nothing can be shown: the start-up line that goes with
  // every box shown before the window exists says why the start stops.
  if (!InitWindowSystem()) return FirstButton(type);
  if (ShowDrawnMessageBox(GetSdlWindow(owner), utf8Caption, MultibyteToUtf32(text ? text : "", CodePage::kCp936), drawn,
                          &answer))
    return answer;
  SDL_MessageBoxData data{};
  data.flags = SdlIconFlags(type);
  data.window = GetSdlWindow(owner);
  data.title = utf8Caption.c_str();
  data.message = utf8Text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int chosen = 0;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    return FirstButton(type);
  }
  // Closing the box without a button counts as its escape answer.
  if (chosen < 0) return count > 1 ? buttons[1].buttonid : buttons[0].buttonid;
  return chosen;
}

void UseRecordingMessageBoxes(bool enabled, int answer) {
  g_Recording = enabled;
  g_RecordedAnswer = answer;
}

const std::vector<RecordedMessageBox>& RecordedMessageBoxes() { return g_Recorded; }

void ClearRecordedMessageBoxes() { g_Recorded.clear(); }

}  // namespace platform
