// A message box that the engine draws itself, so that CJK text shows with an
// installed font whatever fonts the window system has. Platform-internal.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct BoxButton {
  int id;             // the answer when chosen
  std::string label;  // UTF-8
};

// Lays out and paints the box into an ARGB image of its own size (width and
// height come back); focused is the button drawn with the focus frame.
// False when no font can be found.
bool PaintMessageBox(const std::u32string& text, const std::vector<BoxButton>& buttons, int focused,
                     std::vector<uint32_t>* pixels, int* width, int* height);

// Shows the box modal over owner (may be null) until a button is clicked or
// a key answers: Enter or Space the focused button (the first at the start),
// Esc or the close button the last one. False when
// it cannot be shown; *chosen then stays untouched.
bool ShowDrawnMessageBox(SDL_Window* owner, const std::string& utf8Title, const std::u32string& text,
                         const std::vector<BoxButton>& buttons, int* chosen);

}  // namespace platform
