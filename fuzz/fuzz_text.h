// Fuzz inputs as zero-ended texts in a buffer of exactly their size plus the
// terminator, so any read past the end is caught.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

inline std::unique_ptr<char[]> TerminatedText(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size + 1]);
  if (size) std::memcpy(text.get(), data, size);
  text[size] = 0;
  return text;
}
