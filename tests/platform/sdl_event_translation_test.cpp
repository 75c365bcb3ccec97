/*
 * Builds SDL events by hand and checks the window messages the translator turns them into. Cursor
 * position, held buttons and modifiers are passed in as arguments, so no window or input device is
 * needed. The translation state carries a focus gain over to later events, which is why a test
 * keeps one state for its whole sequence and why the order of its events matters. A translation
 * may yield no message, one, or two, and the return value says how many slots were written.
 */
#include "platform/sdl_event_translation.h"

#include <gtest/gtest.h>

namespace {

using platform::EventTranslationState;
using platform::TranslatedMessage;
using platform::TranslateSdlEvent;
using platform::VirtualKeyFor;

TEST(EventTranslation, VirtualKeyTable) {
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    uint16_t mods;
    uint32_t vk;
  };
  // The keypad rows come in pairs: the same key and scancode give the digit code with KMOD_NUM and
  // a navigation code without it, so 7 is 0x67 or VK_HOME. An expected 0 means the key has no
  // virtual key.
  const Case cases[] = {
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, VK_RETURN},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, VK_ESCAPE},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, VK_SPACE},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, VK_PRIOR},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, VK_NEXT},
      {SDLK_END, SDL_SCANCODE_END, 0, VK_END},
      {SDLK_HOME, SDL_SCANCODE_HOME, 0, VK_HOME},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, VK_LEFT},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, VK_DOWN},
      {SDLK_a, SDL_SCANCODE_Q, 0, 'A'},  // letters follow the layout
      {SDLK_z, SDL_SCANCODE_Z, 0, 'Z'},
      {SDLK_0, SDL_SCANCODE_0, 0, '0'},
      {SDLK_9, SDL_SCANCODE_9, 0, '9'},
      {SDLK_F1, SDL_SCANCODE_F1, 0, 0x70},
      {SDLK_F12, SDL_SCANCODE_F12, 0, 0x7B},
      {SDLK_F24, SDL_SCANCODE_F24, 0, 0x87},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, 0x67},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, 0, VK_HOME},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 0x60},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, VK_DELETE},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, 0x6A},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 0x6F},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 0xBA},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 0xC0},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 0xDE},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0, VK_CONTROL},
      {SDLK_RALT, SDL_SCANCODE_RALT, 0, VK_MENU},
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0, 0},  // dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_EQ(VirtualKeyFor(c.key, c.scancode, c.mods), c.vk);
  }
}

SDL_Event KeyEvent(uint32_t type, SDL_Keycode key, SDL_Scancode sc, uint16_t mods, bool repeat) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mods;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// Requires exactly one message. If none came, an empty message is returned, so the caller does not
// compare a slot that was not filled. The state is the caller's, so successive calls build on each
// other.
TranslatedMessage One(const SDL_Event& e, EventTranslationState* state, uint32_t buttons = 0) {
  TranslatedMessage out[4];
  int n = TranslateSdlEvent(e, 10, 20, buttons, e.key.keysym.mod, state, out, 4);
  EXPECT_EQ(n, 1);
  return n >= 1 ? out[0] : TranslatedMessage{};
}

TEST(EventTranslation, KeysCarryRepeatAndAlt) {
  EventTranslationState st;
  TranslatedMessage m = One(KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, false), &st);
  EXPECT_EQ(m.msg, WM_KEYDOWN);
  EXPECT_EQ(m.wParam, VK_RETURN);
  // Bit 30 of lParam tells a held key's repeat from a first press.
  EXPECT_EQ(m.lParam & (1 << 30), 0);

  m = One(KeyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, 0, true), &st);
  EXPECT_NE(m.lParam & (1 << 30), 0);

  m = One(KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false), &st);
  EXPECT_EQ(m.msg, WM_SYSKEYDOWN);
  m = One(KeyEvent(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, false), &st);
  EXPECT_EQ(m.msg, WM_SYSKEYDOWN);
  // Function keys count up from 0x70 for F1, so F4 is 0x70 + 3 = 0x73.
  EXPECT_EQ(m.wParam, 0x73u);
  // Ctrl+Alt is AltGr on many layouts: an ordinary key.
  m = One(KeyEvent(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_LALT | KMOD_LCTRL, false), &st);
  EXPECT_EQ(m.msg, WM_KEYDOWN);
  // F10 counts as a system key even with no Alt held.
  m = One(KeyEvent(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10, 0, false), &st);
  EXPECT_EQ(m.msg, WM_SYSKEYDOWN);
  m = One(KeyEvent(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, false), &st);
  EXPECT_EQ(m.msg, WM_KEYUP);
}

TEST(EventTranslation, MouseButtonsWheelAndActivationClick) {
  EventTranslationState st;
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  focus.window.timestamp = 1000;
  EXPECT_EQ(One(focus, &st).msg, WM_ACTIVATE);

  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.timestamp = 1050;  // the click that brought the focus
  TranslatedMessage out[4];
  // Called directly because One accepts a single message only. The press comes 50 ms after the
  // focus gain, so WM_MOUSEACTIVATE must precede the button message.
  ASSERT_EQ(TranslateSdlEvent(down, 10, 20, SDL_BUTTON_LMASK, 0, &st, out, 4), 2);
  EXPECT_EQ(out[0].msg, WM_MOUSEACTIVATE);
  EXPECT_EQ(LoWord(static_cast<uintptr_t>(out[0].lParam)), platform::kHitClient);
  EXPECT_EQ(out[1].msg, WM_LBUTTONDOWN);
  EXPECT_EQ(out[1].wParam, MK_LBUTTON);
  EXPECT_EQ(GetXParam(out[1].lParam), 10);
  EXPECT_EQ(GetYParam(out[1].lParam), 20);

  down.button.timestamp = 5000;  // a later, ordinary click
  EXPECT_EQ(One(down, &st, SDL_BUTTON_LMASK).msg, WM_LBUTTONDOWN);

  // A right press never marks an activation click.
  focus.window.timestamp = 6000;
  One(focus, &st);
  down.button.button = SDL_BUTTON_RIGHT;
  // Only 10 ms after the focus gain, sooner than the left press that did count as an activation
  // click, so the button makes the difference and not the delay.
  down.button.timestamp = 6010;
  EXPECT_EQ(One(down, &st, SDL_BUTTON_RMASK).msg, WM_RBUTTONDOWN);

  SDL_Event up{};
  up.type = SDL_MOUSEBUTTONUP;
  up.button.button = SDL_BUTTON_X2;
  TranslatedMessage x = One(up, &st);
  EXPECT_EQ(x.msg, WM_XBUTTONUP);
  // The high word names the button, 2 for the second extra one, and the low word is 0 because no
  // button is still held.
  EXPECT_EQ(x.wParam, 0x20000u);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  TranslatedMessage w = One(wheel, &st);
  EXPECT_EQ(w.msg, WM_MOUSEWHEEL);
  // One notch is 120, so -2 notches give -240. The high word is unsigned and must be cast to 16
  // signed bits to show the sign.
  EXPECT_EQ(static_cast<int16_t>(HiWord(w.wParam)), -240);
  wheel.wheel.y = 0;
  wheel.wheel.x = 1;
  // A purely sideways scroll produces no message at all.
  EXPECT_EQ(TranslateSdlEvent(wheel, 0, 0, 0, 0, &st, out, 4), 0);
}

TEST(EventTranslation, WindowEvents) {
  EventTranslationState st;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_EQ(One(e, &st).msg, WM_CLOSE);
  e.window.event = SDL_WINDOWEVENT_MOVED;
  e.window.data1 = -30;
  e.window.data2 = 40;
  TranslatedMessage m = One(e, &st);
  EXPECT_EQ(m.msg, WM_MOVE);
  // Coordinates are packed as 16-bit halves, so -30 travels as 0xFFE2 and must come back
  // sign-extended.
  EXPECT_EQ(GetXParam(m.lParam), -30);
  EXPECT_EQ(GetYParam(m.lParam), 40);
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  m = One(e, &st);
  EXPECT_EQ(m.msg, WM_ACTIVATE);
  EXPECT_EQ(LoWord(m.wParam), WA_INACTIVE);
  // A non-zero high word marks the deactivation as caused by minimising.
  EXPECT_NE(HiWord(m.wParam), 0u);
  e.window.event = SDL_WINDOWEVENT_LEAVE;
  m = One(e, &st);
  EXPECT_EQ(m.msg, WM_NCMOUSEMOVE);
  // With all bits set, both halves read as -1, a point outside the client area.
  EXPECT_EQ(m.lParam, -1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(One(quit, &st).msg, WM_KESTO_CLOSE);
}

}  // namespace
