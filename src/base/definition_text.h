// The line syntax shared by the engine's text configuration files: a keyword,
// "=" and a value (or a ","-separated list) per line. Every function here works
// on a zero-terminated text and never reads past its terminator; none of them
// touches a global table, so the record readers built on them are pure.
#pragma once

#include <cstddef>
#include <cstdint>

// Keyword numbers (1-based, the order of g_DefKeywords).
enum DefKeyword : int {
  kKeyLabel = 1,
  kKeyType,
  kKeySrc,
  kKeyAnime,
  kKeyXpos,
  kKeyYpos,
  kKeyXcenter,
  kKeyYcenter,
  kKeyScale,
  kKeyRotate,
  kKeyName,
  kKeyLayer,
  kKeyXsize,
  kKeyYsize,
  kKeyAlpha,
  kKeyShow,
  kKeyXdegree,
  kKeyYdegree,
  kKeyZdegree,
  kKeyFilepos,
  kKeyColor,
  kKeyChild,
  kKeyThumb,
  kKeyComb,
  kKeyVertex,
  kKeyUvmap4,
  kKeyChain,
  kKeyRgbcolor,
  kKeyPolygonmask,
  kKeyBlend,
  kKeyMapmode,
  kKeyClip,
  kKeyFunctionpass,
  kKeyFuncpass,
  kKeyRaster,
  kKeySamplingmode,
  kKeyZoomcenter,
  kKeyCalcpointmode,
  kKeyFillcolor,
  kKeySrclist,
  kKeyLcount,
  kKeyStart,
  kKeyLoop,
  kKeyEnd,
  kKeyIsOgg,
  kKeyOggIntroSrc,
  kKeyOggLoopSrc,
  kKeyOggOutroSrc,
  kKeyFile,
  kKeyGametitle,
  kKeyTitle,
  kKeyIcon,
  kKeyModule,
};

constexpr int kDefKeywordCount = 53;
constexpr int kDefConstantCount = 92;

struct DefConstant {
  const char* name;
  uint32_t value;
};

// g_DefKeywords[n - 1] is keyword n.
extern const char* const g_DefKeywords[kDefKeywordCount];
// Named values, searched first to last.
extern const DefConstant g_DefConstants[kDefConstantCount];

// Line navigation. A line runs to the next carriage return, line feed or the
// terminating zero; blanks are tab, line feed, carriage return and space.
const char* SkipBlanks(const char* p);              // first non-blank (null for null)
const char* FindValueSeparator(const char* p);      // the line's first "=", or null
const char* FindLineEnd(const char* p);             // the byte that ends the line
const char* NextLine(const char* p);                // start of the next line, or null at the end
const char* FindCharInLine(const char* p, char c);  // the first c of the line, else the line end

// The value after the line's "=" and its blanks; null when the line has no
// "=" or nothing follows it on the same line.
const char* FindLineValue(const char* line);
// The next list value after p: the one that follows the next "," on p's line,
// after blanks; null when no "," follows or nothing follows it on the line.
const char* NextListValue(const char* p);

// Keyword number 1 to 53 of an exact (case-sensitive) token, 0 when unknown.
int LookupDefKeyword(const char* token);
// Keyword number of a line's first token (0 when it is none).
int LineKeyword(const char* line);

// Runs handle(line, keyword) on every line of a text (keyword 0 for a line
// whose first token is none); stops with 0 at the first line it rejects.
template <typename Handler>
int ForEachDefLine(const char* text, Handler handle) {
  for (const char* line = SkipBlanks(text); line && *line; line = SkipBlanks(NextLine(line))) {
    if (!handle(line, LineKeyword(line))) return 0;
  }
  return 1;
}

// Number readers (1 on success, 0 when the text is no number of that kind).
int ParseNumber(const char* text, int32_t* out);        // decimal, or hexadecimal after "0x"
int ParseSignedNumber(const char* text, int32_t* out);  // "-", blanks, then a ParseNumber
int ParseFloatNumber(const char* text, float* out);     // [-] digits[.digits] or [-]0x hex
// A number or a named constant (matched without regard to case).
int ParseIntValue(const char* text, int32_t* out);
int ParseFloatValue(const char* text, float* out);

// Copies one token into dest (zero-filled, dest_size bytes, cut so that it ends
// with a zero and keeps double-byte characters whole). 0 when the token ended
// inside double quotes.
int ReadDefToken(char* dest, size_t dest_size, const char* text);

// Copies the body of the section "[name]" (name compared without regard to
// ASCII case) into dest, cut to dest_size - 1 bytes; 1 when found. ";" and
// "//" outside a section name comment out the rest of a line.
int FindIniSection(const char* text, const char* name, char* dest, size_t dest_size);

// Characters of a zero-terminated text, a double-byte character counting once.
int CountTextChars(const char* text);
