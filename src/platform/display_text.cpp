/*
 * Turns a CP936 C string into UTF-8; null gives an empty string.
 */
#include "platform/display_text.h"

#include "platform/codepage.h"

namespace platform {

std::string DisplayTextFromMultibyte(const char* text) {
  if (text == nullptr) return std::string();
  return MultibyteToUtf8(text, CodePage::kCp936);
}

}  // namespace platform
