/*
 * Turns one SDL event into Win32-style messages, written to the caller's array, and returns how
 * many there are. Keys go through VirtualKeyFor, mouse buttons and modifiers through KeyFlags, and
 * Push adds the messages. The state must outlive the call: focus events write it, and later left
 * presses and window restores read it, so events have to be passed in the order they arrived.
 */
#include "platform/sdl_event_translation.h"

namespace platform {
namespace {

// A press within this time after the focus arrived is the click that
// activated the window.
constexpr uint32_t kActivationClickMs = 150;

// Builds the key-state bits that Win32 mouse messages carry in wParam; 0x20 and 0x40 stand for the
// X1 and X2 buttons.
uint32_t KeyFlags(uint32_t buttons, uint16_t mods) {
  uint32_t mk = 0;
  if (buttons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
  if (buttons & SDL_BUTTON_X1MASK) mk |= 0x20;
  if (buttons & SDL_BUTTON_X2MASK) mk |= 0x40;
  if (mods & KMOD_SHIFT) mk |= MK_SHIFT;
  if (mods & KMOD_CTRL) mk |= MK_CONTROL;
  return mk;
}

struct ScanVk {
  SDL_Scancode scancode;
  uint32_t vk;
};

// Left and right Shift, Ctrl and Alt share one code each, as in Win32 key messages, while the two
// GUI keys keep their own. The codes from 0xBA to 0xDE are punctuation keys, placed as on a US
// keyboard.
const ScanVk kScanVk[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
};

// Keypad keys with Num Lock off act as the navigation keys printed on them.
const uint32_t kKeypadNavigation[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                        0x0C,      VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};

// The digit on a keypad key, or 10 for other keys, which is past the end of kKeypadNavigation and
// must be checked before indexing. Zero is tested apart because SDL numbers it after 9.
uint32_t KeypadDigit(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_KP_0) return 0;
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 1u + (sc - SDL_SCANCODE_KP_1);
  return 10;
}

// When the array is full the message is dropped and the count stays as it was, so the result never
// counts a message that was not written.
int Push(TranslatedMessage* out, int n, int capacity, uint32_t msg, WPARAM w, LPARAM l) {
  if (n < capacity) out[n] = TranslatedMessage{msg, w, l};
  return n < capacity ? n + 1 : n;
}

}  // namespace

// The layout's own letter or digit wins, and the physical position is the fallback for layouts
// that give neither, such as Cyrillic. On a French keyboard the key at SDL's Q position yields
// SDLK_a, so the result is 0x41, not 0x51. Returns 0 for a key without a code.
uint32_t VirtualKeyFor(SDL_Keycode key, SDL_Scancode scancode, uint16_t mods) {
  if (key >= SDLK_a && key <= SDLK_z) return 0x41u + static_cast<uint32_t>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return 0x30u + static_cast<uint32_t>(key - SDLK_0);
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return 0x41u + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return 0x31u + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return 0x30;
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return VK_F1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F1);
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
    return 0x7Cu + static_cast<uint32_t>(scancode - SDL_SCANCODE_F13);
  uint32_t digit = KeypadDigit(scancode);
  // Keypad 7 gives VK_NUMPAD0 + 7 with Num Lock on, and VK_HOME with it off.
  if (digit < 10) return (mods & KMOD_NUM) ? VK_NUMPAD0 + digit : kKeypadNavigation[digit];
  if (scancode == SDL_SCANCODE_KP_PERIOD) return (mods & KMOD_NUM) ? VK_DECIMAL : VK_DELETE;
  for (const ScanVk& row : kScanVk) {
    if (row.scancode == scancode) return row.vk;
  }
  return 0;
}

// A left press can give two messages and other events give at most one, so a capacity of 2 loses
// nothing.
int TranslateSdlEvent(const SDL_Event& e, int32_t mouseX, int32_t mouseY, uint32_t mouseButtons, uint16_t mods,
                      EventTranslationState* state, TranslatedMessage* out, int capacity) {
  int n = 0;
  const uint32_t mk = KeyFlags(mouseButtons, mods);
  const LPARAM pos = MakeLParam(mouseX, mouseY);
  switch (e.type) {
    case SDL_QUIT:
      // Only a signal or the session ends the program this way: close without
      // asking, so the system data is still written.
      n = Push(out, n, capacity, WM_KESTO_CLOSE, 0, 0);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint32_t vk = VirtualKeyFor(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
      if (vk == 0) break;
      const uint16_t m = e.key.keysym.mod;
      // Alt together with Ctrl, or with the mode modifier, is how AltGr can arrive; such a key
      // stays an ordinary one, not a system key.
      bool alt = (m & KMOD_ALT) && !(m & KMOD_CTRL) && !(m & KMOD_MODE);
      // VK_F1 + 9 is F10, which Win32 treats as a system key even without Alt.
      bool sys = alt || vk == VK_F1 + 9;
      bool down = e.type == SDL_KEYDOWN;
      // The Win32 layout: a repeat count of 1 in the low bits, bit 29 for Alt, bit 30 for a key
      // that was already down, bit 31 for a release. A release sets both top bits, so without Alt
      // it is 0xC0000001.
      uint32_t bits = 1u;
      if (alt) bits |= 1u << 29;
      if (down && e.key.repeat) bits |= 1u << 30;
      if (!down) bits |= 3u << 30;
      uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      n = Push(out, n, capacity, msg, vk, static_cast<LPARAM>(bits));
      break;
    }
    case SDL_MOUSEMOTION: n = Push(out, n, capacity, WM_MOUSEMOVE, mk, pos); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const uint8_t b = e.button.button;
      if (down && b == SDL_BUTTON_LEFT) {
        // Before the first focus event a left press counts as activating too. With focus at 1000
        // ms, a press at 1100 is within the limit and one at 1150 is not.
        bool activation = !state->focusSeen || e.button.timestamp - state->lastFocusGainTicks < kActivationClickMs;
        // Only a left press is marked: its button-up is the one that is routed
        // differently, so a right-click activation never swallows a later click.
        if (activation) {
          // Pushed ahead of the button message, the order in which Win32 sends the two.
          n = Push(out, n, capacity, WM_MOUSEACTIVATE, 0, MakeLParam(static_cast<int32_t>(kHitClient), WM_LBUTTONDOWN));
        }
      }
      uint32_t msg = 0;
      WPARAM w = mk;
      if (b == SDL_BUTTON_LEFT) {
        msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      } else if (b == SDL_BUTTON_RIGHT) {
        msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      } else if (b == SDL_BUTTON_MIDDLE) {
        msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      } else if (b == SDL_BUTTON_X1 || b == SDL_BUTTON_X2) {
        msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        // The high word names the X button, and the key flags stay in the low word.
        w |= static_cast<WPARAM>(b == SDL_BUTTON_X1 ? 1 : 2) << 16;
      }
      if (msg != 0) n = Push(out, n, capacity, msg, w, pos);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int32_t notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;  // horizontal or less than a notch
      // Going through 16 bits keeps a negative delta inside the high word: one notch down is -120,
      // or 0xFF88, and does not spill further up.
      uint32_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * static_cast<int32_t>(WHEEL_DELTA)));
      n = Push(out, n, capacity, WM_MOUSEWHEEL, mk | (static_cast<WPARAM>(delta) << 16), pos);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          state->focusSeen = true;
          state->hasFocus = true;
          state->lastFocusGainTicks = e.window.timestamp;
          n = Push(out, n, capacity, WM_ACTIVATE, WA_ACTIVE, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          state->hasFocus = false;
          n = Push(out, n, capacity, WM_ACTIVATE, WA_INACTIVE, 0);
          break;
        // Bit 16 sets the high word of wParam, which tells that the window is minimized.
        case SDL_WINDOWEVENT_MINIMIZED: n = Push(out, n, capacity, WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0); break;
        case SDL_WINDOWEVENT_RESTORED:
          // A window can be restored without the focus; it is then not reported active until the
          // focus event comes.
          if (state->hasFocus) n = Push(out, n, capacity, WM_ACTIVATE, WA_ACTIVE, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED: n = Push(out, n, capacity, WM_PAINT, 0, 0); break;
        case SDL_WINDOWEVENT_MOVED:
          n = Push(out, n, capacity, WM_MOVE, 0, MakeLParam(e.window.data1, e.window.data2));
          break;
        case SDL_WINDOWEVENT_MAXIMIZED: n = Push(out, n, capacity, WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
        case SDL_WINDOWEVENT_CLOSE: n = Push(out, n, capacity, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_LEAVE:
          // A drag with the left or right button held may leave the window, so leaving is reported
          // only when both are up.
          if ((mouseButtons & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) == 0)
            n = Push(out, n, capacity, WM_NCMOUSEMOVE, 0, -1);
          break;
        default: break;
      }
      break;
    default: break;
  }
  return n;
}

}  // namespace platform
