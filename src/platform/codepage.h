// Conversions between the game's multibyte text (GB2312/CP936, or CP932 for
// the few Japanese strings) and Unicode. Text stays as bytes everywhere else;
// these run only where text leaves the engine: glyph lookup, window captions,
// message boxes and names on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage {
  kCp936,  // GB2312 and its GBK extension
  kCp932,  // Shift-JIS with the Windows extensions
};

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes multibyte text. Every byte that does not start a valid character
// (a lone lead byte, an unmapped pair) becomes one U+FFFD; zero bytes inside
// the view are kept as U+0000. Never fails.
std::u32string MultibyteToUtf32(std::string_view text, CodePage cp = CodePage::kCp936);
std::string MultibyteToUtf8(std::string_view text, CodePage cp = CodePage::kCp936);

// Encodes Unicode text. Fails (returns false and leaves `out` empty) when the
// input is malformed or holds a character the code page cannot represent.
bool Utf32ToMultibyte(std::u32string_view text, CodePage cp, std::string* out);
bool Utf8ToMultibyte(std::string_view utf8, CodePage cp, std::string* out);

// One character code as the glyph rasteriser sees it: a double-byte character
// is first byte x 256 + second byte, a single-byte character is its byte.
// Returns 0 when the code stands for no character. Served from a table that
// is built once per code page, so it is cheap and safe from any thread.
char32_t CharCodeToUtf32(uint16_t code, CodePage cp = CodePage::kCp936);

// Plain Unicode helpers. Utf8ToUtf32 fails on malformed input (overlong forms,
// surrogates, values past U+10FFFF, cut sequences).
std::string Utf32ToUtf8(std::u32string_view text);
bool Utf8ToUtf32(std::string_view utf8, std::u32string* out);

}  // namespace platform
