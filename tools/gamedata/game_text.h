// Text as the game stores it (GB2312 bytes) and as its sources write it
// (UTF-8): conversions both ways, and the quoted literal of scenario sources,
// whose escapes can also give bytes that are no character at all.
#pragma once

#include <string>
#include <string_view>

namespace gamedata {

// The bytes of a UTF-8 byte-order mark that starts text (3, or 0 when none):
// editors write one, and it is no character of the sources.
size_t ByteOrderMarkSize(std::string_view text);

// The game's bytes of a UTF-8 text; false (with the reason) when the text is
// no valid UTF-8 or holds a character that GB2312 cannot store.
bool Utf8ToGameText(std::string_view utf8, std::string* out, std::string* error);

// Reads a quoted literal starting at text[pos] (which is '"'); on success pos
// is just past the closing quote and out holds the game's bytes. Escapes:
// \" \\ \n \r \t and \xNN (one byte as it stands).
bool ParseQuotedText(std::string_view text, size_t* pos, std::string* out, std::string* error);

// The quoted literal that ParseQuotedText reads back as exactly these bytes:
// characters that convert both ways are written as UTF-8, anything else as
// escapes.
std::string QuoteGameText(std::string_view bytes);

}  // namespace gamedata
