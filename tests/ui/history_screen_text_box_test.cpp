// The history text box on the device: where the name, the text and the ruby
// glyphs of an entry go, and what a damaged ruby block from a save leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_io.h"
#include "support/fake_glyph_source.h"
#include "support/renderer_fixture.h"
#include "support/script_harness.h"
#include "text/glyph_sprites.h"
#include "text/text_hooks.h"
#include "text/text_windows.h"
#include "ui/history_screen.h"
#include "ui/list_widget.h"

namespace {

class HistoryTextBox : public rendertest::Renderer {
 protected:
  void SetUp() override {
    rendertest::Renderer::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so without this check the
    // text system would be started on a renderer that did not come up.
    if (HasFatalFailure()) return;
    fakeglyphs::Install();
    RegisterTextHooks();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  void TearDown() override {
    // Shutdown runs in the reverse order of SetUp: the text system goes while its glyph source and
    // the renderer still exist.
    ShutdownTextSystem();
    fakeglyphs::Uninstall();
    rendertest::Renderer::TearDown();
  }
  // With these numbers a half-width glyph advances 16 pixels and a full-width one 32. A glyph can
  // start up to 400 - 32 = 368 from the left edge. Rows start at 0 and 36; a third at 72 would end
  // at 104, past the height of 100. The expected positions in the tests rest on this, so a change
  // here shifts them.
  static BacklogTextBoxDesc Desc() {
    BacklogTextBoxDesc d;
    d.x = 100;
    d.y = 200;
    d.w = 400;
    d.h = 100;
    d.namePitch = d.textPitch = 32;
    d.nameLinePitch = d.textLinePitch = 36;
    d.nameSize = d.textSize = 32;
    d.nameFont = d.textFont = 1;
    d.nameColour = 0xFF0000;
    d.textColour = 0xFFFFFF;
    return d;
  }
  // Reads glyphs from (inclusive) to (exclusive). In box->glyphs the name comes first, then the
  // text up to textEnd, then the ruby, so a test picks one part by its index range.
  static std::vector<std::pair<int32_t, int32_t>> Positions(const BacklogTextBox* box, int32_t from, int32_t to) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = from; i < to; ++i) {
      int32_t x = 0, y = 0;
      GetTextSpritePosition(box->glyphs[static_cast<size_t>(i)], &x, &y);
      out.push_back({x, y});
    }
    return out;
  }
  // A ruby block of one glyph per (code, position).
  static std::vector<uint8_t> RubyBlock(const std::vector<std::pair<uint16_t, int32_t>>& glyphs, uint32_t count,
                                        int32_t size, int32_t offset) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    // The count is written as given and not taken from the glyph list, so a test can claim more
    // glyphs than the block holds.
    w.U32(count);
    w.I32(size);
    w.I32(1);
    w.I32(offset);
    // Each glyph takes 24 bytes: two 16-bit words, a 32-bit position and four 32-bit colour words.
    for (const auto& g : glyphs) {
      w.U16(g.first);
      w.U16(0);
      w.I32(g.second);
      for (int i = 0; i < 4; ++i) w.U32(0xFFFFFF);
    }
    w.Zeros(24);
    return out;
  }
};

using Positions_ = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(HistoryTextBox, NameInBracketsThenTheTextWrappedAtTheRightLimit) {
  testing_support::ScriptHarness h;
  // The bracket flag adds two glyphs that are not in the name's bytes, which is why three letters
  // become five name glyphs below.
  BacklogTextBoxDesc d = Desc();
  d.nameFlags = kNameBrackets;
  BacklogTextBox* box = CreateBacklogTextBox(d);
  ASSERT_NE(box, nullptr);
  const uint8_t name[] = {'A', 'k', 'i'};
  std::vector<uint8_t> text(50, 'x');  // 16 pixels each; a glyph starts at x 368 at most
  const int32_t used = LayoutBacklogEntry(box, 3, name, 50, text.data(), nullptr, 0, nullptr, 0);
  // Brackets are full-width: the name runs 0, 32, 48, 64, then the bracket.
  ASSERT_EQ(box->nameGlyphs, 5);
  EXPECT_EQ(Positions(box, 0, 5), (Positions_{{100, 200}, {132, 200}, {148, 200}, {164, 200}, {180, 200}}));
  // The text goes on after the name; rows of the box below its bottom stay out.
  const Positions_ text0 = Positions(box, 5, 6);
  // The closing bracket stands at 180 and is 32 wide, so the text starts at 180 + 32 = 212.
  EXPECT_EQ(text0[0], (std::pair<int32_t, int32_t>{212, 200}));
  // textEnd is an index into the whole glyph list, name included, so the name's glyphs are taken
  // off to count the text alone. Of the 50 characters 41 are placed and the other 9 get no sprite.
  const int32_t glyphs = box->textEnd - box->nameGlyphs;
  const Positions_ all = Positions(box, 5, box->textEnd);
  EXPECT_EQ(all.back().second, 236) << "two rows fit a box of 100";
  EXPECT_EQ(glyphs, 17 + 24) << "the first row from 112 to 368, the second from 0; no third";
  // The height used is the top of the last row, 36, plus the glyph size, 32; the line pitch after
  // the last row is not counted.
  EXPECT_EQ(used, 36 + 32);
  // Recolouring the label: name and text apart.
  SetBacklogTextBoxColors(box, 0x00FF00, 0x0000FF);
  // The comparisons mask off the top byte, so they check the colour and leave the fourth channel
  // open.
  uint32_t c[4] = {};
  GetTextSpriteColors(box->glyphs[0], c);
  EXPECT_EQ(c[0] & 0xFFFFFF, 0x00FF00u);
  GetTextSpriteColors(box->glyphs[5], c);
  EXPECT_EQ(c[0] & 0xFFFFFF, 0x0000FFu);
  // The move is relative and shifts sprites that are already placed, with no new layout: 100 + 10
  // and 200 - 20.
  MoveBacklogTextBoxBy(box, 10, -20);
  EXPECT_EQ(Positions(box, 0, 1), (Positions_{{110, 180}}));
  FreeBacklogTextBox(box);
}

// Where the name and the text start under each placement flag: a name
// field, a row of its own, a centred name, given points, an indent without a
// name, and rows that keep the message window's columns.
TEST_F(HistoryTextBox, EachPlacementPutsTheNameAndTheTextInTheirPlace) {
  testing_support::ScriptHarness h;
  // Besides its flags, nameFlags carries the width of the name field in pixels, and textFlags the
  // column where the text starts: 200 puts the text at 100 + 200 = 300, and 80 puts it at 180 even
  // when the name field is 200 wide. The members name_ and text_ are the expected screen
  // positions, and used is the bottom of the lowest row measured from the top of the box.
  struct Case {
    const char* what;
    uint32_t nameFlags, textFlags;
    int32_t nameX, nameY, textX, textY;
    std::string name, text;
    int32_t columns;
    Positions_ name_, text_;
    int32_t used;
  };
  // The length is given because a string built from the bare literal would end at the zero byte.
  // That byte is a blank: it takes a half cell but gets no sprite.
  const std::string blanked("ab\0cd", 5);
  // Centring counts the name in whole cells: "Ab" is 32 wide and starts at (200 - 32) / 2 = 84,
  // while "Abc" counts as 64 and starts at 68, not 76. A name wider than its field starts at the
  // left edge and pushes the text along; with no field at all it is not placed. Keeping 3 columns
  // breaks "ab", blank, "cd" after the blank, so "cd" opens the second row; with a count of 0 all
  // five cells stay on one row.
  const Case cases[] = {
      {"after the name", 0, 0, 0, 0, 0, 0, "Ab", "xy", 0, {{100, 200}, {116, 200}}, {{132, 200}, {148, 200}}, 32},
      {"a name field", 200, 0, 0, 0, 0, 0, "Ab", "xy", 0, {{100, 200}, {116, 200}}, {{300, 200}, {316, 200}}, 32},
      {"a row of its own",
       kNameOnOwnRow,
       0,
       0,
       0,
       0,
       0,
       "Ab",
       "xy",
       0,
       {{100, 200}, {116, 200}},
       {{100, 236}, {116, 236}},
       68},
      {"a text column", 200, 80, 0, 0, 0, 0, "Ab", "xy", 0, {{100, 200}, {116, 200}}, {{180, 200}, {196, 200}}, 32},
      {"no name, indented", 0, kTextIndentWithoutName, 0, 0, 0, 0, "", "xy", 0, {}, {{132, 200}, {148, 200}}, 32},
      {"no name", 0, 0, 0, 0, 0, 0, "", "xy", 0, {}, {{100, 200}, {116, 200}}, 32},
      {"a name, no indent",
       0,
       kTextIndentWithoutName,
       0,
       0,
       0,
       0,
       "Ab",
       "xy",
       0,
       {{100, 200}, {116, 200}},
       {{132, 200}, {148, 200}},
       32},
      {"the name at its point",
       kStartsAtGivenPoint,
       0,
       50,
       10,
       0,
       0,
       "Ab",
       "xy",
       0,
       {{150, 210}, {166, 210}},
       {{182, 210}, {198, 210}},
       42},
      {"the text at its point",
       0,
       kStartsAtGivenPoint,
       0,
       0,
       40,
       50,
       "Ab",
       "xy",
       0,
       {{100, 200}, {116, 200}},
       {{140, 250}, {156, 250}},
       82},
      {"a centred name",
       kNameCentred | 200,
       0,
       0,
       0,
       0,
       0,
       "Ab",
       "xy",
       0,
       {{184, 200}, {200, 200}},
       {{300, 200}, {316, 200}},
       32},
      {"a centred odd name",
       kNameCentred | 200,
       0,
       0,
       0,
       0,
       0,
       "Abc",
       "x",
       0,
       {{168, 200}, {184, 200}, {200, 200}},
       {{300, 200}},
       32},
      {"a centred name wider than its field",
       kNameCentred | 20,
       0,
       0,
       0,
       0,
       0,
       "Ab",
       "x",
       0,
       {{100, 200}, {116, 200}},
       {{132, 200}},
       32},
      {"a centred name in no field", kNameCentred, 0, 0, 0, 0, 0, "Ab", "x", 0, {}, {{100, 200}}, 32},
      {"kept columns",
       0,
       kTextKeepColumns,
       0,
       0,
       0,
       0,
       "",
       blanked,
       3,
       {},
       {{100, 200}, {116, 200}, {100, 236}, {116, 236}},
       68},
      {"kept columns without a count",
       0,
       kTextKeepColumns,
       0,
       0,
       0,
       0,
       "",
       blanked,
       0,
       {},
       {{100, 200}, {116, 200}, {148, 200}, {164, 200}},
       32},
  };
  for (const Case& c : cases) {
    // Each case gets its own description and box, so no flag or glyph of the case before can carry
    // over.
    BacklogTextBoxDesc d = Desc();
    d.nameFlags = c.nameFlags;
    d.textFlags = c.textFlags;
    d.nameX = c.nameX;
    d.nameY = c.nameY;
    d.textX = c.textX;
    d.textY = c.textY;
    BacklogTextBox* box = CreateBacklogTextBox(d);
    ASSERT_NE(box, nullptr) << c.what;
    // Both lengths are passed explicitly, so the zero byte inside the kept-columns text reaches
    // the layout.
    const int32_t used =
        LayoutBacklogEntry(box, static_cast<int32_t>(c.name.size()), reinterpret_cast<const uint8_t*>(c.name.data()),
                           static_cast<int32_t>(c.text.size()), reinterpret_cast<const uint8_t*>(c.text.data()),
                           nullptr, 0, nullptr, c.columns);
    EXPECT_EQ(Positions(box, 0, box->nameGlyphs), c.name_) << c.what;
    EXPECT_EQ(Positions(box, box->nameGlyphs, box->textEnd), c.text_) << c.what;
    EXPECT_EQ(used, c.used) << c.what;
    FreeBacklogTextBox(box);
  }
}

// A list entry labelled by a history text box lights both its name and its
// text while hovered, and puts both back when the hover leaves.
TEST_F(HistoryTextBox, AListEntryRecoloursItsHistoryTextBoxLabel) {
  testing_support::ScriptHarness h;
  BacklogTextBox* box = CreateBacklogTextBox(Desc());
  ASSERT_NE(box, nullptr);
  const uint8_t name[] = {'A'};
  const uint8_t text[] = {'x', 'y'};
  LayoutBacklogEntry(box, 1, name, 2, text, nullptr, 0, nullptr, 0);
  ASSERT_EQ(box->nameGlyphs, 1);
  ASSERT_EQ(box->textEnd, 3);
  CListWidget list;
  list.active = 1;
  ListEntry e;
  e.state = 1;
  e.labelKind = 2;
  e.labelBox = box;
  // The first colour pair belongs to the name and the second to the text. All four values differ,
  // so a swapped pair or a missed half would show.
  e.normalColour = 0x101010;
  e.hoverColour = 0x202020;
  e.normalColour2 = 0x303030;
  e.hoverColour2 = 0x404040;
  ASSERT_EQ(list.AddEntry(e), 0);
  // Glyph 0 is the name; glyphs 1 and 2 are the text. Reading the colour from the sprites shows
  // what the hover did to the label, not just what the entry stores.
  auto colour = [&](int i) {
    uint32_t c[4] = {};
    GetTextSpriteColors(box->glyphs[static_cast<size_t>(i)], c);
    return c[0] & 0xFFFFFF;
  };
  list.SetHover(0);
  EXPECT_EQ(colour(0), 0x202020u);
  EXPECT_EQ(colour(1), 0x404040u);
  // Index -1 means that no entry is hovered, and both halves of the label return to their normal
  // colours.
  list.SetHover(-1);
  EXPECT_EQ(colour(0), 0x101010u);
  EXPECT_EQ(colour(2), 0x303030u);
  FreeBacklogTextBox(box);
}

TEST_F(HistoryTextBox, RubyGoesOverTheGlyphItsPositionFallsIn) {
  testing_support::ScriptHarness h;
  BacklogTextBox* box = CreateBacklogTextBox(Desc());
  ASSERT_NE(box, nullptr);
  const uint8_t text[] = {'a', 'b', 'c', 'd'};
  // Positions in hundredths of a half cell: 150 is half-way into "b".
  const std::vector<uint8_t> ruby = RubyBlock({{'r', 0}, {'s', 150}, {'t', 900}}, 3, 16, 14);
  // Dividing by 100 picks the glyph and the remainder shifts the ruby within it. Position 150
  // gives glyph 1 and remainder 50, a shift of 16 * 50 / 100 = 8, so x is 116 + 8 - 8 = 116.
  // Position 900 would need glyph 9 of a text of four and is dropped.
  LayoutBacklogEntry(box, 0, nullptr, 4, text, ruby.data(), ruby.size(), nullptr, 0);
  ASSERT_EQ(box->textEnd, 4);
  ASSERT_EQ(box->glyphs.size(), 6u) << "the third ruby lies past the text";
  // x = glyph x + trunc(16 * remainder / 100) - size / 2; y = glyph y - offset.
  EXPECT_EQ(Positions(box, 4, 6), (Positions_{{100 - 8, 200 - 14}, {116 + 8 - 8, 200 - 14}}));
  // The screen's ruby style replaces the snapshot's own.
  const int32_t style[4] = {0, 20, 1, 30};
  LayoutBacklogEntry(box, 0, nullptr, 4, text, ruby.data(), ruby.size(), style, 0);
  EXPECT_EQ(Positions(box, 4, 5), (Positions_{{100 - 10, 200 - 30}}));
  // A count the block cannot hold places no ruby at all.
  const std::vector<uint8_t> damaged = RubyBlock({{'r', 0}}, 1000, 16, 14);
  LayoutBacklogEntry(box, 0, nullptr, 4, text, damaged.data(), damaged.size(), nullptr, 0);
  // The four text glyphs are still placed, and the ruby sprites of the layout before are gone: a
  // new layout replaces the old one.
  EXPECT_EQ(box->glyphs.size(), 4u);
  FreeBacklogTextBox(box);
}

TEST_F(HistoryTextBox, ABoxNeedsPitchesAndRoom) {
  testing_support::ScriptHarness h;
  BacklogTextBoxDesc d = Desc();
  d.textPitch = 0;
  EXPECT_EQ(CreateBacklogTextBox(d), nullptr);
  d = Desc();
  // A size of 500 is wider than the box's 400, so not even one glyph would fit in a row.
  d.nameSize = 500;
  EXPECT_EQ(CreateBacklogTextBox(d), nullptr);
  d = Desc();
  // Here 368 is the width less one glyph, and 368 / 32 rounds down to 11, which gives the 24
  // columns. The capacity comes to 48 + 1 + 96 = 145.
  BacklogTextBox* box = CreateBacklogTextBox(d);
  ASSERT_NE(box, nullptr);
  // Rows (100 - 32) / 36 + 1 = 2, columns 2 * (368 / 32) + 2 = 24: 48 cells.
  EXPECT_EQ(box->capacity, 48 + 1 + 2 * 48);
  FreeBacklogTextBox(box);
}

// Each bound at its edge: the last value a box takes and the first it refuses.
TEST_F(HistoryTextBox, ABoxTakesEachBoundUpToItsEdge) {
  testing_support::ScriptHarness h;
  struct Case {
    const char* what;
    void (*set)(BacklogTextBoxDesc&, int32_t);
    int32_t taken, refused;
  };
  // With both sizes at 0 a width or height of 1 can be taken; a size of 32 would make the box fail
  // for another reason than the bound being tried.
  auto small = [] {
    BacklogTextBoxDesc d = Desc();
    d.w = 40;
    d.h = 30;
    d.nameSize = d.textSize = 0;
    return d;
  };
  // Pitches, width and height must be at least 1, while a size may be 0 and may equal the width of
  // 40. The height does not limit the size: 40 is taken in a box 30 high.
  const Case cases[] = {
      {"name pitch", [](BacklogTextBoxDesc& d, int32_t v) { d.namePitch = v; }, 1, 0},
      {"name line pitch", [](BacklogTextBoxDesc& d, int32_t v) { d.nameLinePitch = v; }, 1, 0},
      {"text pitch", [](BacklogTextBoxDesc& d, int32_t v) { d.textPitch = v; }, 1, 0},
      {"text line pitch", [](BacklogTextBoxDesc& d, int32_t v) { d.textLinePitch = v; }, 1, 0},
      {"width", [](BacklogTextBoxDesc& d, int32_t v) { d.w = v; }, 1, 0},
      {"height", [](BacklogTextBoxDesc& d, int32_t v) { d.h = v; }, 1, 0},
      {"name size, small", [](BacklogTextBoxDesc& d, int32_t v) { d.nameSize = v; }, 0, -1},
      {"text size, small", [](BacklogTextBoxDesc& d, int32_t v) { d.textSize = v; }, 0, -1},
      {"name size against the width", [](BacklogTextBoxDesc& d, int32_t v) { d.nameSize = v; }, 40, 41},
      {"text size against the width", [](BacklogTextBoxDesc& d, int32_t v) { d.textSize = v; }, 40, 41},
  };
  for (const Case& c : cases) {
    BacklogTextBoxDesc d = small();
    c.set(d, c.taken);
    BacklogTextBox* box = CreateBacklogTextBox(d);
    EXPECT_NE(box, nullptr) << c.what << " " << c.taken;
    // EXPECT lets the loop go on after a failure, so the box is freed only if there is one.
    if (box != nullptr) FreeBacklogTextBox(box);
    d = small();
    c.set(d, c.refused);
    box = CreateBacklogTextBox(d);
    EXPECT_EQ(box, nullptr) << c.what << " " << c.refused;
    if (box != nullptr) FreeBacklogTextBox(box);
  }
}

}  // namespace
