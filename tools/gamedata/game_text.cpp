/*
 * Converts text between UTF-8 and the game's GB2312 bytes and reads and writes the quoted literals
 * of scenario sources. Utf8ToGameText converts one character at a time and holds each result to
 * the GB2312 ranges. ParseQuotedText gathers plain characters and sends them through that
 * conversion, while \x bytes go straight to the output. QuoteGameText goes the other way, writing
 * a byte pair as UTF-8 only when it survives conversion both ways, so that reading the literal
 * restores the same bytes.
 */
#include "gamedata/game_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace gamedata {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A GB2312 character: rows 0xA1-0xA9 and 0xB0-0xF7, cells 0xA1-0xFE. The
// code page the tool converts with is wider (its extra pairs start with bytes
// the engine's lead-byte test reads as single characters), so its answers are
// held to these.
bool IsGb2312Pair(unsigned char lead, unsigned char trail) {
  const bool row = (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7);
  return row && trail >= 0xA1 && trail <= 0xFE;
}

// Takes the bytes of exactly one character: one byte must be ASCII, two must form a pair in range,
// and an empty or longer string fails.
bool IsGb2312(const std::string& bytes) {
  if (bytes.size() == 1) return static_cast<unsigned char>(bytes[0]) < 0x80;
  return bytes.size() == 2 && IsGb2312Pair(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
}

// The UTF-8 of one double-byte character when it converts back to the same
// two bytes; empty otherwise.
std::string RoundTripPair(std::string_view pair) {
  if (!IsGb2312(std::string(pair))) return {};
  const std::string utf8 = platform::MultibyteToUtf8(pair, platform::CodePage::kCp936);
  std::u32string chars;
  // A pair that decodes to the replacement character has lost its bytes, so it counts as not
  // convertible.
  if (!platform::Utf8ToUtf32(utf8, &chars) || chars.size() != 1 || chars[0] == platform::kReplacementChar) return {};
  std::string back;
  if (!platform::Utf8ToMultibyte(utf8, platform::CodePage::kCp936, &back) || back != pair) return {};
  return utf8;
}

}  // namespace

// A text shorter than three bytes gives a shorter substr, which cannot match, so empty text is
// fine.
size_t ByteOrderMarkSize(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

bool Utf8ToGameText(std::string_view utf8, std::string* out, std::string* error) {
  out->clear();
  std::u32string chars;
  if (!platform::Utf8ToUtf32(utf8, &chars)) {
    *error = "text is not valid UTF-8";
    return false;
  }
  // Character by character, so that the error can name the one that fails.
  for (char32_t c : chars) {
    std::string bytes;
    // A successful conversion is not enough: U+4E02 becomes 0x81 0x40 in code page 936, and lead
    // 0x81 is outside the GB2312 rows.
    if (!platform::Utf32ToMultibyte(std::u32string_view(&c, 1), platform::CodePage::kCp936, &bytes) ||
        !IsGb2312(bytes)) {
      std::string shown;
      // Control characters are named by number alone, so that they don't end up raw in the
      // message.
      if (c >= 0x20 && c != 0x7F) shown = platform::Utf32ToUtf8(std::u32string_view(&c, 1));
      char buf[96];
      std::snprintf(buf, sizeof buf, "character U+%04X%s%s%s is not in GB2312, the only text the engine reads",
                    static_cast<unsigned>(c), shown.empty() ? "" : " (", shown.c_str(), shown.empty() ? "" : ")");
      *error = buf;
      out->clear();
      return false;
    }
    out->append(bytes);
  }
  return true;
}

// On failure pos stays where it was, but out may already hold the part converted so far. Line
// breaks inside the quotes are taken as ordinary characters.
bool ParseQuotedText(std::string_view text, size_t* pos, std::string* out, std::string* error) {
  size_t i = *pos + 1;
  std::string pending;  // UTF-8 not yet converted
  out->clear();
  // Converts the gathered run as a whole, since a UTF-8 character arrives here byte by byte and
  // means nothing until complete.
  auto flush = [&]() {
    std::string bytes;
    if (!Utf8ToGameText(pending, &bytes, error)) return false;
    out->append(bytes);
    pending.clear();
    return true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      if (!flush()) return false;
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      pending.push_back(c);
      ++i;
      continue;
    }
    // A backslash as the last character leaves no escape to read, so it ends as a missing closing
    // quote.
    if (i + 1 >= text.size()) break;
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case '"': pending.push_back('"'); break;
      case '\\': pending.push_back('\\'); break;
      case 'n': pending.push_back('\n'); break;
      case 'r': pending.push_back('\r'); break;
      case 't': pending.push_back('\t'); break;
      case 'x': {
        if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0) {
          *error = "\\x needs two hexadecimal digits";
          return false;
        }
        // The text before the escape must go out first to keep the order, and the raw byte must
        // stay out of pending, where it would be checked as UTF-8. "\xB0" gives 11 * 16 + 0 = 176.
        if (!flush()) return false;
        out->push_back(static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        i += 2;
        break;
      }
      default: *error = std::string("unknown escape \\") + e; return false;
    }
  }
  *error = "text has no closing quote";
  return false;
}

std::string QuoteGameText(std::string_view bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // When a pair is refused only its first byte is escaped, and the next byte is tried as a new
    // lead: 0x81 0xB0 0xA1 becomes \x81 followed by the character of 0xB0 0xA1.
    if (c >= 0x80 && i + 1 < bytes.size()) {
      std::string utf8 = RoundTripPair(bytes.substr(i, 2));
      if (!utf8.empty()) {
        out += utf8;
        ++i;
        continue;
      }
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out.push_back(static_cast<char>(c));
        } else {
          // Exactly two digits are written, as the parser reads exactly two: byte 0x01 before a
          // "2" gives \x012, which reads back as those two bytes.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace gamedata
