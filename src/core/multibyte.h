// Multibyte text helpers. Text stays as bytes everywhere; these decide where a
// double-byte character starts and compare names without regard to ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// code is the next two bytes, the first in the low byte. A double-byte
// character starts when the second byte is 0xFF or the first is 0xA0 or above.
int IsLeadByte(uint16_t code);
// The same test on the bytes at p, of which n remain (a lone last byte is a
// single-byte character).
int IsLeadByteAt(const char* p, size_t n);

// Compares two zero-ended texts ignoring ASCII case; the trail bytes of
// double-byte characters are compared as they are. Returns <0, 0 or >0.
int CompareNoCase(const char* a, const char* b);
inline bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareNoCase(a.c_str(), b.c_str()) == 0;
}
// Upper-cases ASCII letters, leaving trail bytes of double-byte characters.
std::string UpperAscii(const std::string& text);

// Copies src into dst of capacity bytes (capacity >= 1), always zero-ended,
// cutting a text that does not fit before a double-byte character rather than
// through it. Returns the bytes copied.
size_t CopyTextBounded(char* dst, size_t capacity, const char* src);
