// Small members of the controls that the script commands call directly: the
// clip rectangles of button groups and scroll bars, and the plain choice.
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/scroll_bar.h"

namespace {

void StoreClipRect(int32_t (&clip)[4], int32_t left, int32_t top, int32_t right, int32_t bottom) {
  clip[0] = left;
  clip[1] = top;
  clip[2] = right;
  clip[3] = bottom;
}

}  // namespace

void CButton::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  StoreClipRect(clipRect, left, top, right, bottom);
}

void CScrollBar::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  StoreClipRect(clipRect, left, top, right, bottom);
}

int32_t CTextBrunch::AddChoiceDefault(const char* text, int32_t value) { return AddChoice(text, value, 0); }
