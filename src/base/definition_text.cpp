/*
 * Reads keyword lines, numbers, named constants, tokens and bracketed sections straight from the
 * caller's text. The navigation functions return pointers into that text and pass null through, so
 * they can be chained without a test at each step. A record reader typically takes the keyword
 * with LineKeyword, the value with FindLineValue, further list items with NextListValue, and hands
 * the pointer to a Parse function or ReadDefToken. Nothing is allocated or kept between calls.
 */
#include "base/definition_text.h"

#include <charconv>
#include <cstring>

#include "base/layer_priorities.h"
#include "core/multibyte.h"

// The position is the contract: entry i must be DefKeyword value i + 1, so a new word goes to the
// same place in the enum and raises kDefKeywordCount.
const char* const g_DefKeywords[kDefKeywordCount] = {
    "label",        "type",       "src",           "anime",         "xpos",         "ypos",          "xcenter",
    "ycenter",      "scale",      "rotate",        "name",          "layer",        "xsize",         "ysize",
    "alpha",        "show",       "xdegree",       "ydegree",       "zdegree",      "filepos",       "color",
    "child",        "thumb",      "comb",          "vertex",        "uvmap4",       "chain",         "rgbcolor",
    "polygonmask",  "blend",      "mapmode",       "clip",          "functionpass", "funcpass",      "raster",
    "samplingmode", "zoomcenter", "calcpointmode", "fillcolor",     "srclist",      "lcount",        "start",
    "loop",         "end",        "is_ogg",        "ogg_intro_src", "ogg_loop_src", "ogg_outro_src", "file",
    "gametitle",    "title",      "icon",          "module",
};

// Names must be written in lower case here, since LookupDefConstant folds the text and not the
// table. If a name were listed twice, the first entry would win.
const DefConstant g_DefConstants[kDefConstantCount] = {
    // object kinds (priorities)
    {"background", kBackgroundPriority},
    {"bgfilter", kBgFilterPriority},
    {"bgcolor", kBgColorPriority},
    {"character", kCharacterPriority},
    {"charactor", kCharacterPriority},
    {"normal", kNormalPriority},
    {"filter", kFilterPriority},
    {"color", kColorPriority},
    {"forward", kForwardPriority},
    {"forwardfilter", kForwardFilterPriority},
    {"forwardcolor", kForwardColorPriority},
    {"backface", kBackFacePriority},
    {"face", kFacePriority},
    {"forwardface", kForwardFacePriority},
    {"backwindow", kBackWindowPriority},
    {"backncwindow", kBackNcWindowPriority},
    {"window", kWindowPriority},
    {"ncwindow", kNcWindowPriority},
    {"button", kButtonPriority},
    {"button2", kButton2Priority},
    {"clickmark", kClickMarkPriority},
    {"selectwindow", kSelectWindowPriority},
    {"allfilter", kAllFilterPriority},
    {"allcolor", kAllColorPriority},
    {"otback", kOtBackPriority},
    {"otnormal", kOtNormalPriority},
    {"otforward", kOtForwardPriority},
    {"otbutton", kOtButtonPriority},
    {"otwindow", kOtWindowPriority},
    // layer blend modes
    {"l_none", 0},
    {"l_multi", 1},
    {"l_screen", 2},
    {"l_dodge", 3},
    {"l_invert", 4},
    {"l_add", 5},
    {"l_sub", 6},
    {"l_trueadd", 7},
    {"l_alphamulti", 0x201},
    {"l_alphascreen", 0x102},
    {"l_alphadodge", 0x303},
    {"l_alphaadd", 0x105},
    {"l_alphasub", 0x206},
    {"l_alphatrueadd", 0x107},
    {"l_rgbadd", 0x700},
    // polygon blend modes
    {"p_none", 0x13010000},
    {"p_multi", 0x13010001},
    {"p_screen", 0x13010002},
    {"p_dodge", 0x13010003},
    {"p_invert", 0x13010004},
    {"p_add", 0x13010005},
    {"p_sub", 0x13010006},
    {"p_trueadd", 0x13010007},
    // movie blend modes
    {"v_none", 0x20000000},
    {"v_multi", 0x20000001},
    {"v_screen", 0x20000002},
    {"v_dodge", 0x20000003},
    {"v_invert", 0x20000004},
    {"v_add", 0x20000005},
    {"v_sub", 0x20000006},
    {"v_trueadd", 0x20000007},
    {"v_alphamulti", 0x20000201},
    {"v_alphascreen", 0x20000102},
    {"v_alphadodge", 0x20000303},
    {"v_alphainvert", 0x20000404},
    {"v_alphaadd", 0x20000105},
    {"v_alphasub", 0x20000206},
    {"v_alphatrueadd", 0x20000107},
    // button blend modes
    {"b_none", 0},
    {"b_normal", 0},
    {"b_multi", 1},
    {"b_screen", 2},
    {"b_dodge", 3},
    {"b_invert", 4},
    {"b_add", 5},
    {"b_sub", 6},
    {"b_trueadd", 7},
    {"b_back", 8},
    {"b_write", 9},
    {"ba_write", 10},
    {"ba_multi", 11},
    // colour types
    {"c_normal", 0},
    {"c_mono", 1},
    {"c_sepia", 2},
    // flags
    {"invert", 1},
    {"true", 1},
    {"false", 0},
    // chains
    {"xchain", 1},
    {"ychain", 2},
    {"xychain", 3},
    // sampling
    {"point", 0x3000000},
    {"liner", 0},
    // clip
    {"eraseborder", 4},
};

namespace {

// Line breaks count as blanks, so skipping blanks can run into the next line; callers that must
// stay on their line compare the result with its end.
bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A space is missing here on purpose of use: ReadDefToken tests it separately, because it ends a
// token only outside quotes.
bool IsTokenEnd(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '='; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A double-byte character starts at p (its second byte is not the terminator).
bool StartsDoubleByte(const char* p) {
  // A lead byte right before the terminator counts as a single byte, so a step of two cannot jump
  // over the end of the text.
  return p[0] != 0 && p[1] != 0 &&
         IsLeadByte(static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8)));
}

// Unsigned, wrapping value of a number starting with a digit.
uint32_t ReadUnsigned(const char* p) {
  // Unsigned arithmetic makes overflow wrap: 4294967295 becomes -1 once a caller casts it to
  // int32_t. A bare "0x" gives 0.
  uint32_t v = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2; HexDigit(*p) >= 0; ++p) v = v * 16u + static_cast<uint32_t>(HexDigit(*p));
    return v;
  }
  for (; IsDigit(*p); ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
  return v;
}

// Binary digits after "b" up to a blank or the end; any other byte fails.
bool ParseBinary(const char* text, int32_t* out) {
  // For "b101" v goes 1, 2, 5. Beyond 32 digits the highest bits drop out.
  const char* p = text + 1;
  uint32_t v = 0;
  int digits = 0;
  for (; *p && !IsBlank(*p); ++p, ++digits) {
    if (*p != '0' && *p != '1') return false;
    v = (v << 1) | static_cast<uint32_t>(*p - '0');
  }
  if (digits == 0) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool LookupDefConstant(const char* text, uint32_t* out) {
  // The terminator differs from every name character, so the comparison stops there and does not
  // read past the text.
  for (const DefConstant& c : g_DefConstants) {
    size_t i = 0;
    while (c.name[i] && LowerAscii(text[i]) == c.name[i]) ++i;
    if (c.name[i] != 0) continue;
    char after = text[i];
    // The name must be the whole token: "forward" does not match "forwardfilter".
    if (after == 0 || IsBlank(after) || after == ',' || after == '=') {
      *out = c.value;
      return true;
    }
  }
  return false;
}

// Skips the spaces and tabs after a minus sign (a value never continues on the next line).
const char* SkipSpaces(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

const char* SkipBlanks(const char* p) {
  if (!p) return nullptr;
  while (IsBlank(*p)) ++p;
  return p;
}

const char* FindLineEnd(const char* p) {
  if (!p) return nullptr;
  while (*p && !IsLineBreak(*p)) ++p;
  return p;
}

const char* FindValueSeparator(const char* p) {
  if (!p) return nullptr;
  for (; *p && !IsLineBreak(*p); ++p) {
    if (*p == '=') return p;
  }
  return nullptr;
}

// A run of line breaks is skipped as one, so a CR LF pair or empty lines yield no extra line. The
// null at the end is what finishes ForEachDefLine.
const char* NextLine(const char* p) {
  if (!p) return nullptr;
  p = FindLineEnd(p);
  while (IsLineBreak(*p)) ++p;
  return *p ? p : nullptr;
}

// Without a match the result is the line end and not null, so callers have to look at the
// character they got.
const char* FindCharInLine(const char* p, char c) {
  if (!p) return nullptr;
  for (; *p && !IsLineBreak(*p); ++p) {
    if (*p == c) return p;
  }
  return p;
}

const char* FindLineValue(const char* line) {
  const char* eq = FindValueSeparator(line);
  if (!eq) return nullptr;
  const char* end = FindLineEnd(eq);
  // With nothing but blanks after "=", this lands on the line end or in a later line, and the test
  // below then gives null.
  const char* v = SkipBlanks(eq + 1);
  return (v < end) ? v : nullptr;
}

// From the "1" of "1,2" the result points at "2". An empty item is not skipped: in "1,,3" the
// first call returns the second comma, and a call from there returns "3". Commas inside quotes
// separate as well.
const char* NextListValue(const char* p) {
  const char* comma = FindCharInLine(p, ',');
  if (!comma || *comma != ',') return nullptr;
  const char* end = FindLineEnd(comma);
  const char* v = SkipBlanks(comma + 1);
  return (v < end) ? v : nullptr;
}

int LookupDefKeyword(const char* token) {
  if (!token) return 0;
  for (int i = 0; i < kDefKeywordCount; ++i) {
    // The number is the index plus one, which leaves 0 free for an unknown word.
    if (std::strcmp(token, g_DefKeywords[i]) == 0) return i + 1;
  }
  return 0;
}

int LineKeyword(const char* line) {
  // Longer than any keyword, so a cut token never matches one.
  char token[32];
  // A token with an unclosed quote counts as no keyword.
  if (!ReadDefToken(token, sizeof token, line)) return 0;
  return LookupDefKeyword(token);
}

int ParseNumber(const char* text, int32_t* out) {
  if (!text || !IsDigit(text[0])) return 0;
  *out = static_cast<int32_t>(ReadUnsigned(text));
  return 1;
}

// The value is negated as unsigned, so "-2147483648" gives the lowest int32_t without signed
// overflow. "- 5" reads as -5.
int ParseSignedNumber(const char* text, int32_t* out) {
  if (!text || text[0] != '-') return 0;
  const char* p = SkipSpaces(text + 1);
  if (!IsDigit(*p)) return 0;
  *out = static_cast<int32_t>(0u - ReadUnsigned(p));
  return 1;
}

int ParseFloatNumber(const char* text, float* out) {
  if (!text) return 0;
  const char* p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p = SkipSpaces(p + 1);
  }
  float v = 0.0f;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // Hexadecimal text is read as an integer first, so "0x10" gives 16.0.
    v = static_cast<float>(ReadUnsigned(p));
  } else {
    // The span of digits with at most one point is measured first, and from_chars sees nothing
    // beyond it. ".5" and "5." pass, and "1e5" reads as 1 because the span ends at the "e".
    const char* end = p;
    int digits = 0;
    for (; IsDigit(*end); ++end) ++digits;
    if (*end == '.') {
      for (++end; IsDigit(*end); ++end) ++digits;
    }
    // Rejects a lone "." or "-".
    if (digits == 0) return 0;
    auto result = std::from_chars(p, end, v, std::chars_format::fixed);
    // A value outside the range of float fails here, and out keeps its old value.
    if (result.ec != std::errc()) return 0;
  }
  *out = negative ? -v : v;
  return 1;
}

int ParseIntValue(const char* text, int32_t* out) {
  if (!text || !out) return 0;
  // A leading digit or minus sign settles the kind of value; a failure there does not fall back to
  // the constants.
  if (IsDigit(text[0])) return ParseNumber(text, out);
  if (text[0] == '-') return ParseSignedNumber(text, out);
  // Names such as "button" also start with "b". ParseBinary fails on their second letter without
  // touching out, and the constant lookup follows.
  if (text[0] == 'b' && ParseBinary(text, out)) return 1;
  uint32_t v;
  if (!LookupDefConstant(text, &v)) return 0;
  *out = static_cast<int32_t>(v);
  return 1;
}

int ParseFloatValue(const char* text, float* out) {
  if (!text || !out) return 0;
  if (IsDigit(text[0]) || text[0] == '-' || text[0] == '.') return ParseFloatNumber(text, out);
  uint32_t v;
  if (!LookupDefConstant(text, &v)) return 0;
  *out = static_cast<float>(v);
  return 1;
}

// Quotes are dropped and protect spaces alone; a comma, "=", tab or line break ends the token even
// inside them. Thus "a b" in quotes gives a b and 1, while "a,b" in quotes gives a and 0. A null
// text gives an empty token and 1.
int ReadDefToken(char* dest, size_t dest_size, const char* text) {
  if (dest && dest_size) std::memset(dest, 0, dest_size);
  if (!text) return 1;
  bool quoting = false;
  bool full = !dest || dest_size == 0;
  bool trail_next = false;  // the next byte is the trail of a copied lead byte
  size_t len = 0;
  for (const char* p = text;; ++p) {
    char c = *p;
    if (IsTokenEnd(c) || (c == ' ' && !quoting)) break;
    if (c == '"') {
      quoting = !quoting;
      continue;
    }
    // Scanning goes on after dest is full, so that the quotes of the whole token decide the
    // result.
    if (full) continue;
    if (trail_next) {
      dest[len++] = c;
      trail_next = false;
      continue;
    }
    bool lead = StartsDoubleByte(p);
    // With dest_size 4, three single bytes fit; at len 3 the sum 3 + 1 reaches 4 and copying
    // stops.
    size_t need = lead ? 2 : 1;
    // One byte always stays free for the terminator; a double-byte character is never cut.
    if (len + need >= dest_size) {
      // Stays set even if a later, shorter character would fit, so dest holds an unbroken start of
      // the token.
      full = true;
      continue;
    }
    dest[len++] = c;
    trail_next = lead;
  }
  return quoting ? 0 : 1;
}

int FindIniSection(const char* text, const char* name, char* dest, size_t dest_size) {
  if (!text || !name || !dest || dest_size == 0) return 0;
  constexpr size_t kMaxSectionName = 127;
  const char* p = text;
  while (*p) {
    if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
      p = FindLineEnd(p);
      continue;
    }
    if (*p != '[') {
      // Stepping by whole characters keeps a trail byte equal to "[" from opening a section.
      p += StartsDoubleByte(p) ? 2 : 1;
      continue;
    }
    // A section name: up to "]"; a header left open at the line end is no section.
    char section[kMaxSectionName + 1] = {};
    size_t len = 0;
    const char* q = p + 1;
    while (*q && *q != ']' && !IsLineBreak(*q)) {
      size_t step = StartsDoubleByte(q) ? 2 : 1;
      // A name too long for the buffer is stored cut, but q still runs on to the "]".
      if (len + step <= kMaxSectionName) {
        std::memcpy(section + len, q, step);
        len += step;
      }
      q += step;
    }
    if (*q != ']') {
      p = q;
      continue;
    }
    // The search ends at the first section that matches; a later one of the same name is not
    // reached.
    if (CompareNoCase(section, name) != 0) {
      p = q + 1;
      continue;
    }
    size_t out = 0;
    // The body runs to the next "[" wherever it stands: "x=a[1]" ends it after "x=a". Comments in
    // the body are copied as they are.
    for (const char* b = q + 1; *b && *b != '[';) {
      size_t step = StartsDoubleByte(b) ? 2 : 1;
      // Stops before a character that would take the terminator's byte. The result is still 1, so
      // a cut body looks like a complete one to the caller.
      if (out + step >= dest_size) break;
      std::memcpy(dest + out, b, step);
      out += step;
      b += step;
    }
    dest[out] = 0;
    return 1;
  }
  return 0;
}

int CountTextChars(const char* text) {
  if (!text) return 0;
  int n = 0;
  // Line breaks and blanks count as characters too.
  for (const char* p = text; *p; ++n) p += StartsDoubleByte(p) ? 2 : 1;
  return n;
}
