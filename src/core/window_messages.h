// Window-message and virtual-key numbers used across the engine. They keep the
// Win32 values so that message handlers and key tables read as designed; the
// platform layer translates its own events into them.
#pragma once

#include <cstdint>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Window messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_MOUSEACTIVATE = 0x0021;
// Unlike WM_MOUSEMOVE, the non-client mouse messages give screen coordinates in lParam, not client
// ones.
constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
// A key pressed with Alt held arrives as this message instead of WM_KEYDOWN, so a handler for Alt
// combinations has to look here.
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
// The high word of wParam is a signed distance, but HiWord returns it unsigned: one notch back,
// -120, reads as 0xFF88 (65416) until cast to int16_t.
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_PARENTNOTIFY = 0x0210;
constexpr uint32_t WM_IME_CONTROL = 0x0283;
constexpr uint32_t WM_USER = 0x0400;

// The engine's own window messages.
constexpr uint32_t WM_KESTO_CLOSE = 0x0500;
// The engine's numbers have to stay at or above WM_USER and differ from one another, or a handler
// would take them for a system message.
constexpr uint32_t WM_KESTO_TOGGLE_FULLSCREEN = 0x0501;
constexpr uint32_t WM_KESTO_CURSOR_VISIBILITY = 0x0505;
constexpr uint32_t WM_KESTO_ABOUT = 0x050C;
constexpr uint32_t WM_KESTO_ERROR = 0x0601;

// System commands (WM_SYSCOMMAND, low four bits masked off).
constexpr uint32_t SC_MINIMIZE = 0xF020;
// Mask before comparing: a wParam of 0xF032 is SC_MAXIMIZE only after & 0xFFF0 gives 0xF030.
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;

// Activation states (low word of WM_ACTIVATE's wParam).
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// Mouse-button and modifier flags in the wParam of mouse messages.
constexpr uint32_t MK_LBUTTON = 0x0001;
// These are single bits and combine: 0x0009 is the left button with Control held. Test with &, not
// ==.
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
// Being unsigned, it turns a signed division unsigned: -120 / WHEEL_DELTA gives 35791393, not -1,
// so cast it to int first.
constexpr uint32_t WHEEL_DELTA = 120;

// Message-box styles and answers.
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
// Button styles fill the low four bits and icons the next four, so one of each can be joined:
// MB_YESNO | MB_ICONQUESTION is 0x24.
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_ICONERROR = 0x0010;
constexpr uint32_t MB_ICONQUESTION = 0x0020;
// Icons are numbers, not separate bits: 0x30 contains both 0x10 and 0x20. Compare the value masked
// with 0xF0.
constexpr uint32_t MB_ICONWARNING = 0x0030;
constexpr uint32_t MB_ICONINFORMATION = 0x0040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Virtual-key codes.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
// Shift, Control and Menu (Alt) stand for either side; the VK_L and VK_R codes further down name
// one side.
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as in ASCII.
constexpr uint32_t VK_NUMPAD0 = 0x60;
// The keypad digits are consecutive, so code - VK_NUMPAD0 is the digit: 0x65 gives 5.
constexpr uint32_t VK_NUMPAD9 = 0x69;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
// F1 to F12 are consecutive: F5 is VK_F1 + 4, 0x74.
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_LSHIFT = 0xA0;
constexpr uint32_t VK_RSHIFT = 0xA1;
constexpr uint32_t VK_LCONTROL = 0xA2;
constexpr uint32_t VK_RCONTROL = 0xA3;
constexpr uint32_t VK_LMENU = 0xA4;
constexpr uint32_t VK_RMENU = 0xA5;

// Packing of the two 16-bit halves of a message parameter.
constexpr uint32_t LoWord(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
// Bits above 31 of a 64-bit parameter are dropped, and the result is never negative.
constexpr uint32_t HiWord(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }
// The int16_t cast keeps the sign, which LoWord loses: 0xFFF6 gives -10 here and 65526 there.
// Mouse positions can be negative, for instance left of the primary monitor.
constexpr int32_t GetXParam(LPARAM v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int32_t GetYParam(LPARAM v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
// Each half keeps only its low 16 bits. The uint32_t step stops a negative high half from
// spreading into the upper bits of a 64-bit LPARAM: (-1, -1) packs to 0xFFFFFFFF, and GetXParam
// and GetYParam still read -1 from it.
constexpr LPARAM MakeLParam(int32_t lo, int32_t hi) {
  return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
