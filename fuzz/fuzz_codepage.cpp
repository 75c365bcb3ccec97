// Code-page conversion of arbitrary bytes: as game text in both code pages
// (for display and glyph codes), as a name on disk (UTF-8 brought to the
// game's multibyte form), and as UTF-8 in general; plus the bounded copy of
// multibyte text.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/multibyte.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace {

using platform::CodePage;

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// A glyph code and the text decoder agree on the character of one byte, or
// of two whose first is past the single-byte range.
void CheckGlyphCode(const uint8_t* p, size_t n, CodePage cp) {
  if (n == 2 && p[0] < 0x81) return;
  const uint16_t code = n == 2 ? static_cast<uint16_t>(p[0] << 8 | p[1]) : p[0];
  const char32_t c = platform::CharCodeToUtf32(code, cp);
  if (c == 0) return;
  if (!IsScalar(c)) __builtin_trap();
  const std::u32string text = platform::MultibyteToUtf32(std::string_view(reinterpret_cast<const char*>(p), n), cp);
  if (text != std::u32string(1, c)) __builtin_trap();
}

void CheckGameText(std::string_view text, CodePage cp) {
  const std::u32string wide = platform::MultibyteToUtf32(text, cp);
  if (wide.size() > text.size()) __builtin_trap();  // every character takes a byte or more
  bool clean = true;
  for (char32_t c : wide) {
    if (!IsScalar(c)) __builtin_trap();
    if (c == platform::kReplacementChar || c == 0) clean = false;
  }
  const std::string utf8 = platform::MultibyteToUtf8(text, cp);
  if (utf8 != platform::Utf32ToUtf8(wide)) __builtin_trap();
  // A game name that decodes whole is stored on disk in UTF-8 and must come
  // back as the same bytes, or two names would share one file.
  if (cp == CodePage::kCp936 && clean && platform::DiskNameToGameName(utf8) != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (CodePage cp : {CodePage::kCp936, CodePage::kCp932}) {
    CheckGameText(text, cp);
    for (size_t i = 0; i + 1 < size && i < 16; i += 2) {
      CheckGlyphCode(data + i, 2, cp);
      CheckGlyphCode(data + i, 1, cp);
    }
  }

  // UTF-8 decodes strictly: what decodes encodes back to the same bytes.
  std::u32string wide;
  if (platform::Utf8ToUtf32(text, &wide)) {
    if (platform::Utf32ToUtf8(wide) != text) __builtin_trap();
    std::string game;
    if (platform::Utf8ToMultibyte(text, CodePage::kCp936, &game)) {
      if (platform::MultibyteToUtf32(game, CodePage::kCp936) != wide) __builtin_trap();
      if (platform::DiskNameToGameName(std::string(text)) != game) __builtin_trap();
    }
  } else if (!wide.empty()) {
    __builtin_trap();
  }
  // Names on disk: plain ASCII stays as it is.
  const std::string disk(text);
  bool ascii = true;
  for (uint8_t c : disk) ascii = ascii && c < 0x80;
  if (ascii && platform::DiskNameToGameName(disk) != disk) __builtin_trap();

  // The bounded copy keeps a prefix and never cuts a double-byte character in two.
  const std::string src(disk.c_str());
  const size_t capacity = size ? data[0] % 40 + 1 : 1;
  char dst[41];
  const size_t n = CopyTextBounded(dst, capacity, src.c_str());
  if (n >= capacity || dst[n] != 0 || src.compare(0, n, dst, n) != 0) __builtin_trap();
  if (n < src.size() && n + 2 < capacity) __builtin_trap();
  return 0;
}
