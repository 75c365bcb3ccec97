// Where printed text lands: cells, codes and glyph positions for texts with
// escapes, ruby, wrapping and centring, on glyphs of fixed metrics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/text_fixture.h"
#include "system_data/settings.h"
#include "vm/variable_banks.h"

namespace {

using texttest::Glyphs;
using texttest::Placed;
using texttest::StandardDesc;

// The standard window's placement rule: x 100 + 12 per cell, y 50 + 30 a row.
Placed At(int32_t cell, uint16_t code) { return {cell, code, 100 + 12 * (cell % 20), 50 + 30 * (cell / 20)}; }

const uint16_t kHanA = 0xA1B0;  // the GB2312 bytes B0 A1, first byte low
const char* const kHan = "\xB0\xA1";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Layout : public texttest::TextSystem {};

TEST_F(Layout, TextsLandInTheirCells) {
  struct Case {
    const char* what;
    std::string text;
    int count;
    std::vector<Placed> glyphs;
  };
  // Nine wide characters fill cells 0 to 17. The tenth would fit in 18 and 19 but moves to cell
  // 20, because those columns are kept for hanging punctuation.
  std::vector<Placed> nineThenWrap;
  for (int i = 0; i < 9; ++i) nineThenWrap.push_back(At(2 * i, kHanA));
  nineThenWrap.push_back(At(20, kHanA));
  // In both texts eighteen letters reach column 17. Two full stops may then stand in 18 and 19,
  // while a B arriving at 18 is pushed to cell 20.
  std::vector<Placed> hanging, pushed;
  for (int i = 0; i < 18; ++i) hanging.push_back(At(i, 'A')), pushed.push_back(At(i, 'A'));
  hanging.push_back(At(18, '.'));
  hanging.push_back(At(19, '.'));
  hanging.push_back(At(20, 'B'));
  pushed.push_back(At(20, 'B'));
  // The count is what the print returns, not the number of glyphs: the doubled backslash places a
  // glyph but is not counted. Special codes take two cells each and keep the low byte of their
  // number, so 300 becomes 0x2C. A colour escape stops at the first character that is not a hex
  // digit, here the z.
  const Case cases[] = {
      {"ASCII", "AB", 2, {At(0, 'A'), At(1, 'B')}},
      {"a double-byte character fills two cells", std::string(kHan) + "A", 2, {At(0, kHanA), At(2, 'A')}},
      {"new line escapes", "A\\nB\\RC", 3, {At(0, 'A'), At(20, 'B'), At(40, 'C')}},
      {"a wide character in the last two columns goes to the next row", Repeat(kHan, 10), 10, nineThenWrap},
      {"closing punctuation hangs in the last two columns", Repeat("A", 18) + "..B", 21, hanging},
      {"other single bytes do not", Repeat("A", 18) + "B", 19, pushed},
      {"a doubled backslash is one backslash", "\\\\n", 1, {At(0, '\\'), At(1, 'n')}},
      {"special codes", "\\G5\\s300", 2, {At(0, 0xFF05), At(2, 0x2C)}},
      {"a backslash before another byte is text", "\\qA", 3, {At(0, '\\'), At(1, 'q'), At(2, 'A')}},
      {"colour escapes are not counted", "\\CFF00zA", 2, {At(0, 'z'), At(1, 'A')}},
      {"a lone lead byte at the end is placed and ends the text",
       std::string("A") + "\xB0",
       2,
       {At(0, 'A'), At(1, 0x00B0)}},
  };
  for (const Case& c : cases) {
    CTextWindow* w = Make(StandardDesc());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PrintTextWindowString(w, c.text.c_str(), 1), c.count) << c.what;
    EXPECT_EQ(Glyphs(w), c.glyphs) << c.what;
    DestroyAllTextWindows();
  }
}

TEST_F(Layout, ColourEscapesColourTheRestOfThePrint) {
  CTextWindow* w = Make(StandardDesc());
  ASSERT_EQ(PrintTextWindowString(w, "A\\C123abcZ", 1), 2);
  uint32_t colours[4];
  GetTextSpriteColors(w->glyphs[0], colours);
  EXPECT_EQ(colours[0], 0xFFFFFFu);
  GetTextSpriteColors(w->glyphs[1], colours);
  // The escape gives one colour, which goes to all four of the glyph's colours.
  for (uint32_t c : colours) EXPECT_EQ(c, 0x123ABCu);
  // The window's colours are untouched for the next print.
  ASSERT_EQ(PrintTextWindowString(w, "C", 1), 1);
  GetTextSpriteColors(w->glyphs[2], colours);
  EXPECT_EQ(colours[3], 0xFFFFFFu);
}

TEST_F(Layout, NumberEscapesReadBankOne) {
  g_VarBank1[5] = -12;
  g_VarBank1[1999] = 7;
  struct Case {
    const char* text;
    int count;
    std::vector<Placed> glyphs;
  };
  // Capital F prints full-width digits, whose codes hold 0xA3 in the low byte and the ASCII value
  // plus 0x80 in the high one: '1' is 0xB1A3. Small f prints plain ASCII. A whole number counts as
  // one, however many glyphs it takes, and index 1999 is the last that prints.
  const Case cases[] = {
      {"\\F5", 1, {At(0, 0xADA3), At(2, 0xB1A3), At(4, 0xB2A3)}},
      {"\\f5", 1, {At(0, '-'), At(1, '1'), At(2, '2')}},
      {"\\f1999", 1, {At(0, '7')}},
      // A variable outside the bank prints nothing, however long the number.
      {"\\f2000A", 1, {At(0, 'A')}},
      {"\\F99999999999999999999A", 1, {At(0, 'A')}},
  };
  for (const Case& c : cases) {
    CTextWindow* w = Make(StandardDesc());
    EXPECT_EQ(PrintTextWindowString(w, c.text, 1), c.count) << c.text;
    EXPECT_EQ(Glyphs(w), c.glyphs) << c.text;
    DestroyAllTextWindows();
  }
  // The bank is global, so the values are cleared for the tests that follow.
  g_VarBank1[5] = g_VarBank1[1999] = 0;
}

// The most negative value has every digit after its sign, in both widths.
TEST_F(Layout, TheMostNegativeNumberPrintsAllItsDigits) {
  // Its magnitude, 2147483648, does not fit in an int32_t, so the digits cannot come from simply
  // negating the value.
  g_VarBank1[6] = INT32_MIN;
  const std::string digits = "2147483648";
  std::vector<Placed> ascii{At(0, '-')}, wide{At(0, 0xADA3)};
  int cell = 2;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[i] - '0';
    ascii.push_back(At(static_cast<int>(i) + 1, static_cast<uint16_t>('0' + d)));
    // The first eight digits take cells 2 to 16; the ninth would start at 18, so it goes to cell
    // 20 and the tenth to 22.
    if (cell % 20 == 18) cell += 2;  // a wide character does not start in the last two columns
    wide.push_back(At(cell, static_cast<uint16_t>(((0xB0 + d) << 8) | 0xA3)));
    cell += 2;
  }
  for (const auto& [text, glyphs] : {std::pair{"\\f6", ascii}, std::pair{"\\F6", wide}}) {
    CTextWindow* w = Make(StandardDesc());
    EXPECT_EQ(PrintTextWindowString(w, text, 1), 1) << text;
    EXPECT_EQ(Glyphs(w), glyphs) << text;
    DestroyAllTextWindows();
  }
  g_VarBank1[6] = 0;
}

TEST_F(Layout, NumbersPrintTheirDigits) {
  struct Case {
    int32_t value;
    int32_t digits;  // 0: unpadded
    int result;
    std::string shown;
  };
  // An unpadded number returns 1 and a padded one its width. The sign uses up one place of the
  // width, so -5 in three is -05, and in one place it prints nothing and returns 0. A number too
  // long for its width keeps its last digits: 12345 in three is 345.
  const Case cases[] = {
      {0, 0, 1, "0"},
      {1234, 0, 1, "1234"},
      {-5, 3, 3, "-05"},
      {42, 5, 5, "00042"},
      {INT32_MIN, 0, 1, "-2147483648"},
      {-5, 1, 0, ""},
      {7, 0, 1, "7"},
      {12345, 3, 3, "345"},
      {5, 11, 11, "00000000005"},
      {1000000000, 0, 1, "1000000000"},
      {3, 0, 1, "3"},
  };
  for (const Case& c : cases) {
    CTextWindow* w = Make(StandardDesc());
    const int got =
        c.digits ? PrintTextWindowPaddedNumber(w, c.value, c.digits, 0) : PrintTextWindowNumber(w, c.value, 0);
    EXPECT_EQ(got, c.result) << c.value << " in " << c.digits;
    std::string shown;
    // These are single-byte digits, one to a cell, so the text up to the cursor is the printed
    // number.
    for (int32_t k = 0; k < w->cursor; ++k) shown += static_cast<char>(w->text[k]);
    EXPECT_EQ(shown, c.shown) << c.value << " in " << c.digits;
    DestroyAllTextWindows();
  }
}

TEST_F(Layout, ThePlayerNameIsPrintedAsItsBytes) {
  // The name contains the very escape that prints the name. Its bytes must be placed as they are;
  // reading them as escapes would make the name call for itself again.
  std::strcpy(g_PlayerName.currentName, "\\Y\xB0\xA1");
  CTextWindow* w = Make(StandardDesc());
  EXPECT_EQ(PrintTextWindowString(w, "\\Y!", 1), 4);
  EXPECT_EQ(Glyphs(w), (std::vector<Placed>{At(0, '\\'), At(1, 'Y'), At(2, kHanA), At(4, '!')}));
  g_PlayerName = PlayerNameRecord{};
}

// The name is a print of its own: it starts from the window's colours, and
// the colour escape before it goes on after it.
TEST_F(Layout, ThePlayerNameTakesTheWindowsColours) {
  std::strcpy(g_PlayerName.currentName, "Yu");
  CTextWindow* w = Make(StandardDesc());
  // The four glyphs are Z, the name's two letters and the last Z.
  ASSERT_EQ(PrintTextWindowString(w, "\\C123abcZ\\YZ", 1), 4);
  const uint32_t expected[] = {0x123ABC, 0xFFFFFF, 0xFFFFFF, 0x123ABC};
  for (int cell = 0; cell < 4; ++cell) {
    uint32_t colours[4];
    GetTextSpriteColors(w->glyphs[cell], colours);
    for (uint32_t c : colours) EXPECT_EQ(c, expected[cell]) << cell;
  }
  g_PlayerName = PlayerNameRecord{};
}

TEST_F(Layout, RubySitsAboveItsBase) {
  TextWindowDesc d = StandardDesc();
  d.rubyOn = 1;
  d.rubySize = 12;
  d.rubyOffset = 14;
  struct Case {
    const char* what;
    std::string text;
    int count;
    std::vector<std::pair<int32_t, int32_t>> ruby;
    std::vector<uint16_t> codes;
  };
  // Two hanzi of base (B 2) over two ASCII ruby letters (R 1): step 48,
  // start x 100 + (24 - 12 - 24 + 48) / 2.
  const Case cases[] = {
      {"one row", "\\{" + Repeat(kHan, 2) + "|ab}", 2, {{118, 36}, {166, 36}}, {'a', 'b'}},
      {"no ruby text", "\\{" + Repeat(kHan, 2) + "|}", 2, {}, {}},
      // The base starts in cell 16 and goes on in row 1 (cells 20 and 22);
      // cell 18 has no glyph, so the row width is trunc(18 x 12) = 216 and
      // the wrap limit 216 - (24 - 12) / 2 + 100 = 310; step 24.
      {"wrapping",
       Repeat("A", 16) + "\\{" + Repeat(kHan, 3) + "|" + Repeat(kHan, 3) + "}",
       19,
       {{298, 36}, {106, 66}, {130, 66}},
       {kHanA, kHanA, kHanA}},
  };
  for (const Case& c : cases) {
    CTextWindow* w = Make(d);
    EXPECT_EQ(PrintTextWindowString(w, c.text.c_str(), 1), c.count) << c.what;
    std::vector<std::pair<int32_t, int32_t>> ruby;
    std::vector<uint16_t> codes;
    for (TextSprite* g : w->ruby) {
      // Ruby sprites are packed from the front, so the first null ends the list.
      if (!g) break;
      int32_t x, y;
      GetTextSpritePosition(g, &x, &y);
      ruby.push_back({x, y});
      codes.push_back(g->code);
    }
    EXPECT_EQ(ruby, c.ruby) << c.what;
    EXPECT_EQ(codes, c.codes) << c.what;
    DestroyAllTextWindows();
  }
}

TEST_F(Layout, MalformedRubyEndsThePrint) {
  TextWindowDesc d = StandardDesc();
  d.rubyOn = 1;
  d.rubySize = 12;
  // In turn: no bar and no closing brace, no closing brace, a brace before the bar, and a base of
  // 200 characters, more than the window's 60 cells. Nothing comes before the ruby, so the
  // returned count is 0.
  for (const std::string& text :
       {std::string("\\{ab"), std::string("\\{ab|cd"), std::string("\\{a}b|c}"), "\\{" + Repeat("x", 200) + "|y}"}) {
    CTextWindow* w = Make(d);
    EXPECT_EQ(PrintTextWindowString(w, text.c_str(), 1), 0) << text;
    DestroyAllTextWindows();
  }
}

TEST_F(Layout, CentringMovesRowsOnce) {
  TextWindowDesc d = StandardDesc();
  // Each row is centred by itself, from the offset of its last glyph plus one full glyph size. The
  // C alone in row 1 is 24 wide, so it moves by (240 - 24) / 2 = 108 to x 208.
  d.flags = kTextWindowCentreRows;
  CTextWindow* w = Make(d);
  // "AB": width trunc(1 x 12) + 24 = 36, dx (240 - 36) / 2 = 102.
  ASSERT_EQ(PrintTextWindowString(w, "AB", 1), 2);
  EXPECT_EQ(Glyphs(w), (std::vector<Placed>{{0, 'A', 202, 50}, {1, 'B', 214, 50}}));
  // Printing more re-centres from the cells, not from where glyphs stand.
  ASSERT_EQ(PrintTextWindowString(w, "\\nC", 1), 1);
  EXPECT_EQ(Glyphs(w), (std::vector<Placed>{{0, 'A', 202, 50}, {1, 'B', 214, 50}, {20, 'C', 208, 80}}));

  d.flags = kTextWindowCentreBlock;
  d.id = 2;
  CTextWindow* v = Make(d);
  // One used row of three: k 2, down ((30 - 24) x 1 + 2 x 24) / 2 = 27.
  ASSERT_EQ(PrintTextWindowString(v, "A", 1), 1);
  EXPECT_EQ(Glyphs(v), (std::vector<Placed>{{0, 'A', 100, 77}}));
  // An empty print still centres the block again, and must not move it down a second time.
  ASSERT_EQ(PrintTextWindowString(v, "", 1), 0);
  EXPECT_EQ(Glyphs(v), (std::vector<Placed>{{0, 'A', 100, 77}}));
}

// A text printed in parts, each print final (a message and its
// continuation), lands where the whole text printed at once would.
TEST_F(Layout, CentringAPrintInPartsEqualsCentringTheWholeText) {
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<std::string> parts;
  };
  const std::string ruby = "\\{" + Repeat(kHan, 2) + "|ab}";
  const Case cases[] = {
      {"rows", kTextWindowCentreRows, {"AB", "CD"}},
      {"rows, three parts", kTextWindowCentreRows, {"A", "B", "CDE"}},
      {"block", kTextWindowCentreBlock, {"A", "\\nB"}},
      {"rows and block", kTextWindowCentreRows | kTextWindowCentreBlock, {"AB", "\\nC", "D"}},
      {"rows with ruby", kTextWindowCentreRows | kTextWindowCentreBlock, {"AB", ruby, "C"}},
      {"an empty final print", kTextWindowCentreRows | kTextWindowCentreBlock, {"AB", ""}},
  };
  // Ruby sprites are kept apart from the cell glyphs that Glyphs returns, so their places are
  // compared separately.
  auto rubyPlaces = [](const CTextWindow* w) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (TextSprite* g : w->ruby) {
      if (!g) break;
      int32_t x, y;
      GetTextSpritePosition(g, &x, &y);
      out.push_back({x, y});
    }
    return out;
  };
  for (const Case& c : cases) {
    TextWindowDesc d = StandardDesc(1);
    d.flags = c.flags;
    d.rubyOn = 1;
    d.rubySize = 12;
    d.rubyOffset = 14;
    CTextWindow* inParts = Make(d);
    // A different id lets both windows live at once, with the same geometry and so comparable
    // positions.
    d.id = 2;
    CTextWindow* atOnce = Make(d);
    std::string whole;
    for (const std::string& part : c.parts) {
      // The last argument marks every part as final, so centring runs after each part and not just
      // at the end.
      PrintTextWindowString(inParts, part.c_str(), 1);
      whole += part;
    }
    PrintTextWindowString(atOnce, whole.c_str(), 1);
    // Two empty windows would also compare equal.
    EXPECT_FALSE(Glyphs(atOnce).empty()) << c.what;
    EXPECT_EQ(Glyphs(inParts), Glyphs(atOnce)) << c.what;
    EXPECT_EQ(rubyPlaces(inParts), rubyPlaces(atOnce)) << c.what;
    DestroyAllTextWindows();
  }
}

TEST_F(Layout, FullWindowsRefuseMore) {
  TextWindowDesc d = StandardDesc();
  // With a half pitch of 12 this leaves two columns and one row, room for a single wide character.
  d.w = d.h = d.size = 24;
  CTextWindow* w = Make(d);
  ASSERT_EQ(w->cols, 2);
  ASSERT_EQ(w->rows, 1);
  EXPECT_EQ(PrintTextWindowString(w, kHan, 1), 1);
  EXPECT_EQ(PrintTextWindowString(w, "A", 1), 0);
  EXPECT_EQ(PrintTextWindowString(w, kHan, 1), 0);
  EXPECT_EQ(Glyphs(w).size(), 1u);

  CTextWindow* s = Make(StandardDesc(2));
  TextWindowNewLine(s);
  TextWindowNewLine(s);
  TextWindowNewLine(s);
  // Three new lines in a window of three rows put the cursor at 60, one past the last cell; a
  // print there places nothing and returns 0.
  EXPECT_EQ(GetTextWindowCursor(s), s->cells);
  EXPECT_EQ(PrintTextWindowString(s, "A", 1), 0);
}

TEST_F(Layout, WindowGeometryAndTable) {
  TextWindowDesc d = StandardDesc();
  // Each tuple spoils one value: a zero or negative pitch, a zero line pitch, or a glyph size one
  // above the width of 240.
  for (const auto& [pitch, linePitch, size] : {std::tuple{0, 30, 24}, {24, 0, 24}, {-24, 30, 24}, {24, 30, 241}}) {
    d.pitch = pitch;
    d.linePitch = linePitch;
    d.size = size;
    EXPECT_EQ(CreateTextWindow(d, 0), -1) << pitch << " " << linePitch << " " << size;
  }
  // The same id takes the slot of the window it replaces.
  Make(StandardDesc(1));
  Make(StandardDesc(2));
  CTextWindow* again = Make(StandardDesc(1));
  EXPECT_EQ(g_TextWindows[0], again);
  EXPECT_EQ(g_TextWindowCount, 2);
  for (int32_t id = 3; id <= kMaxLiveTextWindows; ++id) ASSERT_EQ(CreateTextWindow(StandardDesc(id), 0), id);
  EXPECT_EQ(CreateTextWindow(StandardDesc(500), 0), -1);
  // A full table refuses even an id it already holds, so replacing a window needs a free slot.
  EXPECT_EQ(CreateTextWindow(StandardDesc(1), 0), -1);
  DestroyTextWindow(FindTextWindow(1));
  EXPECT_EQ(FindTextWindow(1), nullptr);
  // Destroying a window closes the gap, so slot numbers change and must not be kept in place of
  // ids.
  EXPECT_EQ(g_TextWindows[0]->id, 2);
}

TEST_F(Layout, BackspaceRemovesWholeCharacters) {
  CTextWindow* w = Make(StandardDesc());
  ASSERT_EQ(PrintTextWindowString(w, "A\xB0\xA1", 1), 2);
  // The cursor goes from 3 to 1, as the double-byte character gives up both its cells at once.
  EXPECT_EQ(TextWindowBackspace(w), 1);
  EXPECT_EQ(GetTextWindowCursor(w), 1);
  EXPECT_EQ(Glyphs(w), (std::vector<Placed>{At(0, 'A')}));
  // The reveal's glyph count has to fall together with the cells.
  EXPECT_EQ(w->reveal->glyphCount, 1);
  EXPECT_EQ(TextWindowBackspace(w), 1);
  // At the start there is nothing to remove, yet the call still returns 1; 0 is the answer for a
  // null window.
  EXPECT_EQ(TextWindowBackspace(w), 1);
  EXPECT_EQ(GetTextWindowCursor(w), 0);
  EXPECT_TRUE(Glyphs(w).empty());
}

// The cursor the script sets: column and row are 16-bit and held to the
// grid's edges, so a print there lands at the next row's start or nowhere.
TEST_F(Layout, TheCursorIsSetInsideTheGrid) {
  struct Case {
    int32_t column, row;
    int32_t cursor;
    std::vector<Placed> glyphs;
  };
  // The cursor is row * 20 + column, after each is cut to its low 16 bits and held to 20 columns
  // and 3 rows. So 0x10005 is column 5, column 30 in row 1 gives 20 + 20 = 40, and -1 turns into
  // 65535 and then 20. Row 9 becomes 3, which gives 60, past the last cell, so nothing is printed.
  const Case cases[] = {
      {5, 1, 25, {At(25, 'A')}},
      {0, 0, 0, {At(0, 'A')}},
      {17, 2, 57, {At(57, 'A')}},
      {0x10005, 0x20001, 25, {At(25, 'A')}},
      {30, 1, 40, {At(40, 'A')}},
      {-1, 0, 20, {At(20, 'A')}},
      {0, 9, 60, {}},
  };
  for (const Case& c : cases) {
    CTextWindow* w = Make(StandardDesc());
    EXPECT_EQ(SetTextWindowCursor(w, c.column, c.row), 1);
    EXPECT_EQ(GetTextWindowCursor(w), c.cursor) << c.column << ", " << c.row;
    EXPECT_EQ(PrintTextWindowString(w, "A", 1), c.glyphs.empty() ? 0 : 1) << c.column << ", " << c.row;
    EXPECT_EQ(Glyphs(w), c.glyphs) << c.column << ", " << c.row;
    DestroyAllTextWindows();
  }
  EXPECT_EQ(SetTextWindowCursor(nullptr, 0, 0), 0);
  EXPECT_EQ(GetTextWindowCursor(nullptr), -1);
}

// Backspace steps over empty cells one at a time and stays at the start.
TEST_F(Layout, BackspaceOverEmptyCellsAndAtTheStart) {
  CTextWindow* w = Make(StandardDesc());
  EXPECT_EQ(TextWindowBackspace(w), 1);
  EXPECT_EQ(GetTextWindowCursor(w), 0);
  ASSERT_EQ(PrintTextWindowString(w, "AB.", 1), 3);
  TextWindowNewLine(w);
  TextWindowNewLine(w);
  TextWindowNewLine(w);
  ASSERT_EQ(GetTextWindowCursor(w), 60);
  EXPECT_EQ(TextWindowBackspace(w), 1);
  EXPECT_EQ(GetTextWindowCursor(w), 59);
  // Moving the cursor leaves the glyphs in place, so the next backspace finds the full stop in
  // cell 2.
  SetTextWindowCursor(w, 3, 0);
  EXPECT_EQ(TextWindowBackspace(w), 1);
  EXPECT_EQ(GetTextWindowCursor(w), 2);
  EXPECT_EQ(Glyphs(w), (std::vector<Placed>{At(0, 'A'), At(1, 'B')}));
  EXPECT_EQ(TextWindowBackspace(w), 1);
  EXPECT_EQ(GetTextWindowCursor(w), 1);
  EXPECT_EQ(Glyphs(w), (std::vector<Placed>{At(0, 'A')}));
  EXPECT_EQ(w->text[0], 'A');
  // The text byte is cleared along with the glyph; otherwise the cell would still hold its B.
  EXPECT_EQ(w->text[1], 0);
  EXPECT_EQ(TextWindowBackspace(nullptr), 0);
}

// The script's colours lose their top byte: alpha is the window's own.
TEST_F(Layout, WindowColoursKeepTheirLowTwentyFourBits) {
  CTextWindow* w = Make(StandardDesc());
  const uint32_t text[4] = {0xFF123456, 0x80ABCDEF, 0x00000001, 0x7F000000};
  const uint32_t shadow[4] = {0xFFFFFFFF, 0x01020304, 0, 0xFF00FF00};
  SetTextWindowColor(w, text);
  SetTextWindowShadowColor(w, shadow);
  ASSERT_EQ(PrintTextWindowString(w, "A", 1), 1);
  uint32_t colours[4];
  GetTextSpriteColors(w->glyphs[0], colours);
  const uint32_t expected[4] = {0x123456, 0xABCDEF, 0x000001, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(colours[i], expected[i]) << i;
  const uint32_t expectedShadow[4] = {0xFFFFFF, 0x020304, 0, 0x00FF00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w->shadowColours[i], expectedShadow[i]) << i;
  // A null colour array leaves the window's colours as they were.
  SetTextWindowColor(w, nullptr);
  EXPECT_EQ(w->textColours[0], 0x123456u);
}

TEST_F(Layout, AlphaAndMovesReachEveryGlyph) {
  CTextWindow* w = Make(StandardDesc());
  ASSERT_EQ(PrintTextWindowString(w, "AB", 1), 2);
  AddTextWindowAlpha(w, -200);
  EXPECT_EQ(GetTextWindowAlpha(w), 55);
  EXPECT_EQ(texttest::Alpha(w->glyphs[1]), 55u);
  AddTextWindowAlpha(w, -100);
  // The window keeps the plain sum, 55 - 100 = -45, while its glyphs are held at 0.
  EXPECT_EQ(GetTextWindowAlpha(w), -45);
  EXPECT_EQ(texttest::Alpha(w->glyphs[0]), 0u);
  MoveTextWindowBy(w, 5, -5);
  // The move is absolute, so the earlier shift by 5, -5 leaves no trace and B stands one half
  // pitch to the right of A.
  MoveTextWindowTo(w, 0, 0);
  EXPECT_EQ(Glyphs(w), (std::vector<Placed>{{0, 'A', 0, 0}, {1, 'B', 12, 0}}));
  SetTextWindowVisible(w, 0);
  EXPECT_EQ(w->glyphs[0]->visible, 0);
}

}  // namespace
