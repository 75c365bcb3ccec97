/*
 * Checks the helpers that read definition text, from whole tables down to single characters. The
 * table tests hold the engine's keyword and constant lists against rows written out by hand,
 * because the value parsers resolve names through those lists. The parser tests then feed short
 * texts to the integer, float and token readers, and the rest walk through lines, cut out ini
 * sections and count characters. The helpers work on zero-terminated bytes that may hold
 * double-byte characters, so several cases place a lead byte right before the end of the text or
 * of the room.
 */
#include "base/definition_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "base/layer_priorities.h"

TEST(DefinitionText, TablesHaveTheirSizesAndNumbers) {
  EXPECT_EQ(LookupDefKeyword("label"), 1);
  EXPECT_EQ(LookupDefKeyword("vertex"), 25);
  EXPECT_EQ(LookupDefKeyword("srclist"), 40);
  EXPECT_EQ(LookupDefKeyword("ogg_outro_src"), 48);
  EXPECT_EQ(LookupDefKeyword("module"), 53);
  EXPECT_EQ(LookupDefKeyword("Type"), 0);  // keywords keep their case
  EXPECT_EQ(LookupDefKeyword("types"), 0);
  EXPECT_EQ(LookupDefKeyword(""), 0);
  // A keyword's number is its table index plus one: "label" at index 0 is number 1. That leaves 0
  // free to mean that no keyword matched.
  for (int i = 0; i < kDefKeywordCount; ++i) EXPECT_EQ(LookupDefKeyword(g_DefKeywords[i]), i + 1);
  // Every constant name reads as its own value (no name hides behind a prefix).
  int reachable = 0;
  for (const DefConstant& c : g_DefConstants) {
    // No constant has the value 0xFFFFFFFF, so a parse that reports success without writing its
    // result cannot be counted as a match.
    int32_t v = -1;
    ASSERT_EQ(ParseIntValue(c.name, &v), 1) << c.name;
    if (static_cast<uint32_t>(v) == c.value) ++reachable;
  }
  // This counts names and not distinct values: "character" and "charactor" both read as 4 and
  // count twice.
  EXPECT_EQ(reachable, kDefConstantCount);
}

// The keyword numbers and named values as the definition texts of every game
// use them, written out here rather than taken from the engine's tables.
TEST(DefinitionText, KeywordNumbersAreTheFixedOnes) {
  struct Row {
    const char* keyword;
    int number;
    int named;  // the engine's constant for it
  };
  const Row rows[] = {
      {"label", 1, kKeyLabel},
      {"type", 2, kKeyType},
      {"src", 3, kKeySrc},
      {"anime", 4, kKeyAnime},
      {"xpos", 5, kKeyXpos},
      {"ypos", 6, kKeyYpos},
      {"xcenter", 7, kKeyXcenter},
      {"ycenter", 8, kKeyYcenter},
      {"scale", 9, kKeyScale},
      {"rotate", 10, kKeyRotate},
      {"name", 11, kKeyName},
      {"layer", 12, kKeyLayer},
      {"xsize", 13, kKeyXsize},
      {"ysize", 14, kKeyYsize},
      {"alpha", 15, kKeyAlpha},
      {"show", 16, kKeyShow},
      {"xdegree", 17, kKeyXdegree},
      {"ydegree", 18, kKeyYdegree},
      {"zdegree", 19, kKeyZdegree},
      {"filepos", 20, kKeyFilepos},
      {"color", 21, kKeyColor},
      {"child", 22, kKeyChild},
      {"thumb", 23, kKeyThumb},
      {"comb", 24, kKeyComb},
      {"vertex", 25, kKeyVertex},
      {"uvmap4", 26, kKeyUvmap4},
      {"chain", 27, kKeyChain},
      {"rgbcolor", 28, kKeyRgbcolor},
      {"polygonmask", 29, kKeyPolygonmask},
      {"blend", 30, kKeyBlend},
      {"mapmode", 31, kKeyMapmode},
      {"clip", 32, kKeyClip},
      {"functionpass", 33, kKeyFunctionpass},
      {"funcpass", 34, kKeyFuncpass},
      {"raster", 35, kKeyRaster},
      {"samplingmode", 36, kKeySamplingmode},
      {"zoomcenter", 37, kKeyZoomcenter},
      {"calcpointmode", 38, kKeyCalcpointmode},
      {"fillcolor", 39, kKeyFillcolor},
      {"srclist", 40, kKeySrclist},
      {"lcount", 41, kKeyLcount},
      {"start", 42, kKeyStart},
      {"loop", 43, kKeyLoop},
      {"end", 44, kKeyEnd},
      {"is_ogg", 45, kKeyIsOgg},
      {"ogg_intro_src", 46, kKeyOggIntroSrc},
      {"ogg_loop_src", 47, kKeyOggLoopSrc},
      {"ogg_outro_src", 48, kKeyOggOutroSrc},
      {"file", 49, kKeyFile},
      {"gametitle", 50, kKeyGametitle},
      {"title", 51, kKeyTitle},
      {"icon", 52, kKeyIcon},
      {"module", 53, kKeyModule},
  };
  // The loop visits only the rows above, so without this check a keyword added to the engine's
  // table alone would go unnoticed.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(kDefKeywordCount));
  for (const Row& r : rows) {
    // Three things must agree for a keyword: what the lookup returns, the engine's named constant
    // and the place in the table. Inserting an entry in the middle shifts the numbers after it and
    // fails here, even if the constants were shifted along with it.
    EXPECT_EQ(LookupDefKeyword(r.keyword), r.number) << r.keyword;
    EXPECT_EQ(r.named, r.number) << r.keyword;
    EXPECT_STREQ(g_DefKeywords[r.number - 1], r.keyword) << r.number;
  }
}

TEST(DefinitionText, NamedValuesAreTheFixedOnes) {
  struct Row {
    const char* name;
    uint32_t value;
  };
  // In search order.
  const Row rows[] = {
      {"background", 1},
      {"bgfilter", 2},
      {"bgcolor", 3},
      {"character", 4},
      {"charactor", 4},
      {"normal", 5},
      {"filter", 6},
      {"color", 7},
      {"forward", 8},
      {"forwardfilter", 9},
      {"forwardcolor", 10},
      {"backface", 17},
      {"face", 18},
      {"forwardface", 19},
      {"backwindow", 11},
      {"backncwindow", 12},
      {"window", 13},
      {"ncwindow", 14},
      {"button", 29},
      {"button2", 31},
      {"clickmark", 28},
      {"selectwindow", 32},
      {"allfilter", 33},
      {"allcolor", 34},
      {"otback", 35},
      {"otnormal", 36},
      {"otforward", 37},
      {"otbutton", 38},
      {"otwindow", 39},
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
      {"p_none", 0x13010000},
      {"p_multi", 0x13010001},
      {"p_screen", 0x13010002},
      {"p_dodge", 0x13010003},
      {"p_invert", 0x13010004},
      {"p_add", 0x13010005},
      {"p_sub", 0x13010006},
      {"p_trueadd", 0x13010007},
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
      {"c_normal", 0},
      {"c_mono", 1},
      {"c_sepia", 2},
      {"invert", 1},
      {"true", 1},
      {"false", 0},
      {"xchain", 1},
      {"ychain", 2},
      {"xychain", 3},
      {"point", 0x3000000},
      {"liner", 0},
      {"eraseborder", 4},
  };
  // The loop below indexes both arrays with the same i, so unequal lengths have to stop the test
  // before an entry past the end is read.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(kDefConstantCount));
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Entries are compared by position, so reordering the engine's table fails here even when each
    // name keeps its value.
    EXPECT_STREQ(g_DefConstants[i].name, rows[i].name) << i;
    EXPECT_EQ(g_DefConstants[i].value, rows[i].value) << rows[i].name;
    int32_t v = -1;
    ASSERT_EQ(ParseIntValue(rows[i].name, &v), 1) << rows[i].name;
    // The parser yields a signed number while the table holds unsigned ones; the cast brings both
    // to one type.
    EXPECT_EQ(static_cast<uint32_t>(v), rows[i].value) << rows[i].name;
  }
}

// A leading "b" is ambiguous. "b1000" is read as binary 8, "b102" fails as binary and then as a
// name, and "b_none" is found as a name. A name must match up to its end: "button," gives 29
// because the comma ends it, while "forwardx" matches nothing. A minus sign may be followed by a
// blank, as in "- 0x10". For 4294967297, which is 2^32 + 1, the low 32 bits leave 1.
TEST(DefinitionText, IntValues) {
  struct Case {
    const char* text;
    int ok;
    int32_t value;
  } cases[] = {
      {"0x80", 1, 128},
      {"0X1f", 1, 31},
      {"b1000", 1, 8},
      {"b1000\r\n", 1, 8},
      {"b102", 0, 0},    // not binary, and no constant of that name
      {"b_none", 1, 0},  // not binary, but a constant
      {"button2", 1, 31},
      {"button,", 1, 29},
      {"Background", 1, 1},  // names are matched without regard to case
      {"ChArActEr", 1, 4},
      {"XYCHAIN", 1, 3},
      {"ZOOM", 0, 0},
      {"forwardfilter", 1, 9},  // not "forward"
      {"forward=", 1, 8},
      {"forwardx", 0, 0},
      {"l_alphamulti", 1, 0x201},
      {"p_trueadd", 1, 0x13010007},
      {"v_alphainvert", 1, 0x20000404},
      {"point", 1, 0x3000000},
      {"-12", 1, -12},
      {"- 0x10", 1, -16},
      {"-x", 0, 0},
      {"12abc", 1, 12},      // digits stop at the first non-digit
      {"4294967297", 1, 1},  // no overflow check: wraps
      {"", 0, 0},
      {"b", 0, 0},
      {"\xB0\xA1", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(ParseIntValue(c.text, &v), c.ok) << c.text;
    // For a refused text only the return value is pinned, not what the output holds afterwards.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int32_t v;
  // v has no value yet and is not read; the return alone must tell that a null text was refused.
  EXPECT_EQ(ParseIntValue(nullptr, &v), 0);
}

// Floats accept the hexadecimal form and the constant names, so "0x10" gives 16 and "face" gives
// 18, but not the binary form: "b101" is refused here. A sign or a point without a digit is no
// number. "p_none" is 0x13010000, which is 318832640 in decimal.
TEST(DefinitionText, FloatValues) {
  struct Case {
    const char* text;
    int ok;
    float value;
  } cases[] = {
      {"-12.5", 1, -12.5f},        {"0.25", 1, 0.25f},   {".5", 1, 0.5f},     {"3", 1, 3.0f},
      {"0x10", 1, 16.0f},          {"-0x10", 1, -16.0f}, {"- 2.5", 1, -2.5f}, {"1.5x", 1, 1.5f},
      {"b101", 0, 0.0f},           {"-", 0, 0.0f},       {".", 0, 0.0f},      {"face", 1, 18.0f},
      {"p_none", 1, 318832640.0f},  // constants convert as unsigned numbers
  };
  for (const Case& c : cases) {
    float v = 0;
    EXPECT_EQ(ParseFloatValue(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      // Exact comparison works because each expected value, such as 12.5 or 318832640, has an
      // exact float form.
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// Quotes keep blanks in a token and may start in mid-word, so a"b c"d joins to "ab cd". A token
// fails when its quote is still open at the end, yet the text read so far stays in the buffer. A
// comma ends the token even inside quotes, which is why "a,b" in quotes leaves just "a" and fails.
// With room for 5 bytes, "abc" plus a pair would fill all five and leave no place for the zero, so
// the whole pair is dropped.
TEST(DefinitionText, Tokens) {
  struct Case {
    const char* text;
    size_t room;
    int ok;
    const char* token;
  } cases[] = {
      {"bg01.epa\r\n", 32, 1, "bg01.epa"},
      {"bg01 epa", 32, 1, "bg01"},
      {"\"My Game\" x", 32, 1, "My Game"},
      {"a\"b c\"d", 32, 1, "ab cd"},
      {"\"open end", 32, 0, "open end"},
      {"\"a,b\"", 32, 0, "a"},
      {"x=y", 32, 1, "x"},
      {"abcdefgh", 5, 1, "abcd"},                  // cut to the room, keeping a zero
      {"ab\xB0\xA1\xB0\xA1", 5, 1, "ab\xB0\xA1"},  // double-byte characters stay whole
      {"abc\xB0\xA1", 5, 1, "abc"},
      {"", 8, 1, ""},
  };
  for (const Case& c : cases) {
    char buf[40];
    // The filler shows which bytes were written. The buffer holds 40 bytes and the largest room is
    // 32, so the byte checked just past the room still lies inside it.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(ReadDefToken(buf, c.room, c.text), c.ok) << c.text;
    EXPECT_STREQ(buf, c.token) << c.text;
    // The rest of the room must be zeroed, not just ended with a single zero: "x" in a room of 32
    // leaves 31 zero bytes.
    for (size_t i = std::strlen(buf); i < c.room; ++i) EXPECT_EQ(buf[i], 0) << c.text;
    EXPECT_EQ(buf[c.room], 'Z') << c.text;  // nothing written past the room
  }
}

TEST(DefinitionText, LineNavigation) {
  const char* text = "  a = 1\r\n\r\n\tb=2,\n c , 3";
  const char* a = SkipBlanks(text);
  EXPECT_EQ(*a, 'a');
  EXPECT_STREQ(FindLineValue(a), "1\r\n\r\n\tb=2,\n c , 3");
  // An empty line and a tab lie between the two entries, and the two calls together have to pass
  // both.
  const char* b = SkipBlanks(NextLine(a));
  EXPECT_EQ(*b, 'b');
  // A "," at the end of a line announces nothing: the next line stays apart.
  EXPECT_EQ(NextListValue(FindLineValue(b)), nullptr);
  const char* c = NextLine(b);
  // This line has no "=", so it has no line value, yet its comma still yields the list value "3"
  // below.
  EXPECT_EQ(FindValueSeparator(c), nullptr);
  EXPECT_EQ(FindLineValue(c), nullptr);
  EXPECT_STREQ(NextListValue(c), "3");
  // The last line has no line break, so there is no next line, and the result is null rather than
  // a pointer to the end of the text.
  EXPECT_EQ(NextLine(c), nullptr);
  EXPECT_EQ(FindLineValue("x =   \r\ny = 2"), nullptr);  // nothing after "=" on its line
  // The loop works because these six functions share one signature. Each must pass a null on,
  // which lets calls be nested, as in SkipBlanks(NextLine(a)), without a check between them.
  // FindCharInLine takes a second argument and is checked apart.
  for (auto f : {SkipBlanks, FindValueSeparator, FindLineEnd, NextLine, FindLineValue, NextListValue}) {
    EXPECT_EQ(f(nullptr), nullptr);
  }
  EXPECT_EQ(FindCharInLine(nullptr, ','), nullptr);
}

TEST(DefinitionText, FindIniSection) {
  const std::string text =
      "; [bgm01] is only a comment\r\n"
      "// [bgm01] too\r\n"
      "[other]\r\nsrc = other.wav\r\n"
      "[BGM01]\r\nsrc = bgm01.wav ; tail\r\nloop = 4\r\n"
      "[\xB2\xE2\xCA\xD4]\r\nsrc = cjk.wav\r\n";
  char body[256];
  // The search must pass both commented headers and then match "[BGM01]" without regard to case.
  // The body starts right behind the "]", so it opens with the line break. It keeps the trailing
  // comment and stops before the next "[".
  ASSERT_EQ(FindIniSection(text.c_str(), "bgm01", body, sizeof body), 1);
  EXPECT_STREQ(body, "\r\nsrc = bgm01.wav ; tail\r\nloop = 4\r\n");
  ASSERT_EQ(FindIniSection(text.c_str(), "\xB2\xE2\xCA\xD4", body, sizeof body), 1);
  EXPECT_STREQ(body, "\r\nsrc = cjk.wav\r\n");
  EXPECT_EQ(FindIniSection(text.c_str(), "missing", body, sizeof body), 0);
  // The "]" stands on the following line, so the first line is no section header and the name is
  // not found.
  EXPECT_EQ(FindIniSection("[open\r\nsrc = a]x", "open", body, sizeof body), 0);
  // A small destination receives a cut body, still terminated.
  char small[8];
  ASSERT_EQ(FindIniSection(text.c_str(), "other", small, sizeof small), 1);
  // The room of 8 holds seven bytes and a zero: the line break takes two, and "src =" takes five.
  // A cut body still reports success.
  EXPECT_STREQ(small, "\r\nsrc =");
}

TEST(DefinitionText, CountTextChars) {
  EXPECT_EQ(CountTextChars("abc"), 3);
  // Four bytes make three characters, the middle two being one pair. The literal is split because
  // "b" is a hexadecimal digit and would otherwise become part of the \xA1 escape.
  EXPECT_EQ(CountTextChars("a\xB0\xA1"
                           "b"),
            3);
  // A pair whose second byte is 0xFF is one character: a prerendered glyph's code.
  EXPECT_EQ(CountTextChars("\x10\xFF\x10\xFF"), 2);
  EXPECT_EQ(CountTextChars(""), 0);
  EXPECT_EQ(CountTextChars(nullptr), 0);
  // A lone lead byte at the end counts once and is not stepped over.
  char lone[] = {'a', static_cast<char>(0xB0), 0, 'x', 'y', 0};
  // If the lead byte took the zero as its second half, the count would run on into "xy" and give 4
  // instead of 2.
  EXPECT_EQ(CountTextChars(lone), 2);
  // The same lone lead byte, now at the end of a section: pairing it with the zero would carry the
  // scan past the end of the text and on to the "[" behind it.
  char lone_section[] = {'[', 's', ']', 'a', static_cast<char>(0xB0), 0, '[', 0};
  char body[16];
  ASSERT_EQ(FindIniSection(lone_section, "s", body, sizeof body), 1);
  EXPECT_STREQ(body, "a\xB0");
}

// The kinds a definition names and the layers the engine makes itself stand
// on one scale: each name reads as the priority the code uses for it.
TEST(DefinitionText, EachKindNameReadsAsItsPriority) {
  // A name appears twice where two engine constants share one priority: the fade and flash layers
  // both stand at "allfilter", which is 33.
  const struct {
    const char* name;
    int32_t priority;
  } rows[] = {
      {"background", kBackgroundPriority},
      {"character", kCharacterPriority},
      {"normal", kNormalPriority},
      {"forward", kForwardPriority},
      {"backwindow", kWindowPartsFirst},
      {"backface", kFirstFacePriority},
      {"forwardface", kLastFacePriority},
      {"clickmark", kClickMarkPriority},
      {"button", kScrollBarLayerPriority},
      {"button2", kScrollThumbLayerPriority},
      {"selectwindow", kChoiceLayerPriority},
      {"allfilter", kFadeLayerPriority},
      {"allfilter", kFlashLayerPriority},
      {"otback", kBacklogFrameBPriority},
      {"otback", kBandLimits[2]},
      {"otwindow", kOtWindowPriority},
  };
  for (const auto& row : rows) {
    int32_t v = -1;
    ASSERT_EQ(ParseIntValue(row.name, &v), 1) << row.name;
    EXPECT_EQ(v, row.priority) << row.name;
  }
  // Every kind lies inside one level's share of the scale.
  for (int i = 0; i < kDefConstantCount && std::strcmp(g_DefConstants[i].name, "l_none") != 0; ++i) {
    // The loop stops at "l_none" because the entries from there on are not kinds and may be far
    // larger. The highest kind is "otwindow" at 39, so the step between levels has to be more than
    // 39.
    EXPECT_LT(static_cast<int32_t>(g_DefConstants[i].value), kLevelPriorityStep) << g_DefConstants[i].name;
  }
}
