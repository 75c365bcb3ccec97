/*
 * Lays out the entries of the message history and shows them as a scrolling page of lines, newest
 * at the bottom. MeasureBacklogEntry walks an entry's text only to find its height, while
 * LayoutBacklogEntry makes glyph sprites in a text box. OpenBacklogScreen prepares the shared
 * screen state, and UpdateBacklogScreen then moves, builds or frees the slots of g_BacklogLines
 * for a scroll value. Buttons are reached through g_BacklogButtonHooks, so lines have none until
 * the hooks are registered. Layout words, settings and button definitions must be set before lines
 * are built from them.
 */
#include "ui/history_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/glyph_fonts.h"
#include "base/layer_priorities.h"
#include "core/byte_io.h"
#include "core/multibyte.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "system_data/voice_table.h"
#include "text/glyph_sprites.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "vm/scenario.h"

int32_t g_BacklogLayout[kBacklogLayoutWords];
int32_t g_BacklogScreenSettings[kBacklogScreenSettingsWords];
int32_t g_BacklogRubyStyle[4];
BacklogFrameImage g_BacklogFrameImage;
BacklogButtonDef g_BacklogButtonDefs[kBacklogButtonDefs];
// The slots of the lines on the page. A slot is free while inUse is 0, and FreeLine returns it to
// that state.
BacklogLine g_BacklogLines[kBacklogScreenLines];
BacklogButtonHooks g_BacklogButtonHooks = {};

namespace {

constexpr int32_t kDefaultLayout[20] = {0,  1260, 32,       36,       32, 1,  0xFFFFFF, 0x80FFFF, 32, 32,
                                        32, 1,    0xFFFFFF, 0x80FFFF, 10, 10, 10,       10,       0,  0};
// At scroll value 0 the newest entry's bottom edge is placed here.
constexpr int32_t kPageBottom = 655;
// Filling the page stops with the line whose top reaches this y.
constexpr int32_t kPageTop = 65;
constexpr int32_t kHeightBeyondEntries = 130;
constexpr int32_t kTextBoxHeight = 382;
constexpr uint32_t kShadowColour = 0x000000;
// The brackets around a name, as the double-byte codes of the line-breaking table.
constexpr uint16_t kOpenBracket = 0x7981;
constexpr uint16_t kCloseBracket = 0x7A81;
constexpr uint32_t kRubyHeaderBytes = BacklogSnapshot::kRubyHeaderBytes;
constexpr uint32_t kRubyEntryBytes = BacklogSnapshot::kRubyEntryBytes;

// One screen exists at a time. The frames are object ids, 0 for none; selectedEntry is an entry's
// sequence number, -1 for none.
struct ScreenState {
  bool open = false;
  int32_t level = 0;
  float leftX = 0.0f;
  int32_t frameA = 0, frameB = 0;
  int32_t selectedEntry = -1;
  int32_t selectedData = 0;
};
ScreenState g_Screen;

int32_t Layout(int word) { return g_BacklogLayout[word]; }
uint32_t LayoutBits(int word) { return static_cast<uint32_t>(g_BacklogLayout[word]); }

void CopyName(char (&dst)[kBacklogNameBytes], const char* src) {
  if (src == nullptr) {
    dst[0] = 0;
    return;
  }
  CopyTextBounded(dst, sizeof dst, src);
}

// One character of a text: its code (first byte low) and whether it takes a
// full-width cell. A blank cell has code 0.
struct TextChar {
  uint16_t code;
  bool wide;
  int32_t cell;  // first cell of the character in the text
};

// The characters of cell bytes; blank cells only when they are kept.
std::vector<TextChar> CharsOf(const uint8_t* bytes, int32_t n, bool keepBlanks) {
  std::vector<TextChar> out;
  if (bytes == nullptr || n <= 0) return out;
  // Example with the bytes 41 00 81 79: 0x41 at cell 0, a blank at cell 1 if blanks are kept, and
  // the wide 0x7981 at cell 2. The cell is the byte offset, so dropping blanks does not renumber
  // what follows.
  for (int32_t k = 0; k < n;) {
    const uint8_t b = bytes[k];
    if (b == 0) {
      if (keepBlanks) out.push_back({0, false, k});
      ++k;
      continue;
    }
    // A lead byte needs its second byte inside the range; one that ends the text becomes a narrow
    // character, so nothing past n is read.
    const bool wide = k + 1 < n && IsLeadByteAt(reinterpret_cast<const char*>(bytes + k), static_cast<size_t>(n - k));
    const uint16_t code = wide ? static_cast<uint16_t>(b | (bytes[k + 1] << 8)) : b;
    out.push_back({code, wide, k});
    k += wide ? 2 : 1;
  }
  return out;
}

// How one kind of glyphs flows: pitch, row pitch and the right limit.
struct Flow {
  // The step of a narrow character; a wide one takes two.
  float half = 0.0f;
  int32_t linePitch = 0;
  float limit = 0.0f;
  // Where a wrapped row begins: 0 unless the text starts at a given point.
  float rowStartX = 0.0f;
};

// The cursor of a walk: where the next glyph goes.
struct Pen {
  float x = 0.0f;
  int32_t y = 0;
};

// Advances the pen over one character, wrapping first when it would start
// past the limit (the last x where a glyph of the size fits); returns where
// the character starts.
Pen Advance(Pen& pen, const Flow& f, bool wide) {
  const float step = wide ? 2.0f * f.half : f.half;
  // The test is on where a character starts. With half 16 and limit 100, wide characters stand at
  // 0, 32, 64 and 96; the next would start at 128 and goes to a new row. A character already at
  // the row start never wraps, so a limit that is too small cannot push the first one down.
  if (pen.x > f.rowStartX && pen.x > f.limit) {
    pen.x = f.rowStartX;
    pen.y += f.linePitch;
  }
  Pen at = pen;
  pen.x += step;
  return at;
}

struct NameLayout {
  uint32_t flags = 0;
  int32_t pitch = 0, linePitch = 0;
  int32_t x = 0, y = 0;  // start under kStartsAtGivenPoint
};

// The pen where the name starts; false for a centred name in a field of 0.
bool NameStart(const NameLayout& n, int32_t halfCells, Pen* pen) {
  *pen = Pen{};
  // A given point wins over centring; without either the name starts at 0, 0.
  if (n.flags & kStartsAtGivenPoint) {
    pen->x = static_cast<float>(n.x);
    pen->y = n.y;
    return true;
  }
  if (n.flags & kNameCentred) {
    const int32_t field = static_cast<int32_t>(n.flags & kNameFieldMask);
    if (field == 0) return false;
    // The cell count is rounded up to even. In a field of 100 with pitch 20, 5 half cells count as
    // 6, so the name starts at 50 - 3 * 20 * 0.5 = 20. A name wider than its field starts at 0.
    const int32_t even = (halfCells + 1) / 2 * 2;
    pen->x = static_cast<float>(field / 2) - static_cast<float>(even / 2) * static_cast<float>(n.pitch) * 0.5f;
    if (pen->x < 0.0f) pen->x = 0.0f;
  }
  return true;
}

int32_t HalfCellsOf(const std::vector<TextChar>& chars) {
  int32_t n = 0;
  for (const TextChar& c : chars) n += c.wide ? 2 : 1;
  return n;
}

// Where the text starts after the name ended at namePen (hadName: any name).
Pen TextStart(uint32_t nameFlags, uint32_t textFlags, int32_t textPitch, int32_t nameLinePitch, int32_t textX,
              int32_t textY, bool hadName, Pen namePen) {
  Pen pen;
  // The cases in order: a fixed point; an x given in the text flags, on the name's last row; a row
  // of its own below the name; else behind the name.
  if (textFlags & kStartsAtGivenPoint) {
    pen.x = static_cast<float>(textX);
    pen.y = textY;
    return pen;
  }
  pen.y = hadName ? namePen.y : 0;
  const uint32_t given = textFlags & kNameFieldMask;
  const uint32_t field = nameFlags & kNameFieldMask;
  if (given != 0) {
    pen.x = static_cast<float>(given);
  } else if (hadName && field == kNameOnOwnRow) {
    pen.x = 0.0f;
    pen.y += nameLinePitch;
  } else if (hadName) {
    // The field is the least x for the text: a name ending at 96 in a field of 160 puts the text
    // at 160, one ending at 200 puts it at 200.
    pen.x = std::max(namePen.x, field != kNameOnOwnRow ? static_cast<float>(field) : 0.0f);
  }
  // Added on top of an x given in the flags as well, since only the fixed point returns early.
  if (!hadName && (textFlags & kTextIndentWithoutName)) pen.x += static_cast<float>(textPitch);
  return pen;
}

// Walks the text from the pen; in kept-columns mode a row also ends where the
// message window's row ended. Calls place(char, pen) for each character that
// starts on a row inside maxY; returns the y of the last row.
template <typename Place>
int32_t WalkText(const std::vector<TextChar>& chars, const Flow& f, bool keepColumns, int32_t columns, Pen pen,
                 int32_t maxY, Place&& place) {
  int32_t lastY = pen.y;
  for (size_t i = 0; i < chars.size(); ++i) {
    const TextChar& c = chars[i];
    // With 40 columns, the characters at cells 40 and 80 open new rows. This is why blanks are
    // kept in this mode: a blank can be the character that stands at the row's first cell. The
    // first character is excluded because the pen already stands at its start.
    if (keepColumns && columns > 0 && i > 0 && c.cell % columns == 0 && c.cell != 0) {
      pen.x = f.rowStartX;
      pen.y += f.linePitch;
    }
    const Pen at = Advance(pen, f, c.wide);
    // The y is tested after wrapping, so a row that does not fit is neither placed nor counted in
    // lastY.
    if (at.y > maxY) break;
    lastY = at.y;
    // A blank has moved the pen and counts for lastY, but gets no glyph.
    if (c.code != 0) place(c, at);
  }
  return lastY;
}

// rowStartX stays 0, so a name that wraps continues at the left edge even when it began further
// in.
Flow NameFlow(const NameLayout& n, float limit) {
  Flow f;
  f.half = static_cast<float>(n.pitch) * 0.5f;
  f.linePitch = n.linePitch;
  f.limit = limit;
  return f;
}

}  // namespace

// --- settings -----------------------------------------------------------------

void ResetBacklogLayout() {
  // Writes only the first 20 layout words; the words after them keep their values.
  std::copy(std::begin(kDefaultLayout), std::end(kDefaultLayout), g_BacklogLayout);
  std::fill(std::begin(g_BacklogRubyStyle), std::end(g_BacklogRubyStyle), 0);
}

void SetBacklogRubyStyle(const CTextWindow* w) {
  // A window without ruby leaves the kept style as it was.
  if (w == nullptr || !w->rubyOn) return;
  // The words are in the order of a ruby block's header, with the count's place unused. BuildLine
  // takes a nonzero size in word 1 as the sign that a style was kept.
  g_BacklogRubyStyle[0] = 0;
  g_BacklogRubyStyle[1] = w->rubySize;
  g_BacklogRubyStyle[2] = w->fontType;
  g_BacklogRubyStyle[3] = w->rubyOffset;
}

void SetBacklogFrameImage(const char* name, int32_t mode, float x, float y) {
  // Reset first, so a null or empty name removes the frame image.
  g_BacklogFrameImage = BacklogFrameImage{};
  if (name == nullptr || *name == 0) return;
  CopyName(g_BacklogFrameImage.name, name);
  g_BacklogFrameImage.mode = mode;
  g_BacklogFrameImage.x = x;
  g_BacklogFrameImage.y = y;
}

void ClearBacklogButtons() {
  for (BacklogButtonDef& d : g_BacklogButtonDefs) d = BacklogButtonDef{};
}

int AddBacklogButton(int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags, const char* image,
                     const char* disabledImage, int32_t data) {
  // Takes the first free definition and answers 0 when all are in use. Lines already on the page
  // keep their buttons; the new one appears on lines built later.
  for (BacklogButtonDef& d : g_BacklogButtonDefs) {
    if (d.inUse) continue;
    d = BacklogButtonDef{};
    d.inUse = 1;
    d.x = x;
    d.y = y;
    d.w = w;
    d.h = h;
    d.flags = flags;
    CopyName(d.image, image);
    CopyName(d.disabledImage, disabledImage);
    d.data = data;
    return 1;
  }
  return 0;
}

// --- measuring ------------------------------------------------------------------

int32_t MeasureBacklogEntry(const CTextWindow* nameWindow, const CTextWindow* textWindow, int32_t columns) {
  // Repeats the layout rules of LayoutBacklogEntry on the windows' contents without making glyphs.
  // A change to the flow on one side has to be made on the other, or lines get a height that does
  // not match their text.
  const uint32_t nameFlags = LayoutBits(kLayoutNameFlags), textFlags = LayoutBits(kLayoutTextFlags);
  const bool keep = (textFlags & kTextKeepColumns) != 0;
  // The same widths that DescFromLayout takes off the box, so the limits below match those of the
  // drawn text.
  const int32_t sides = Layout(kLayoutMarginLeft) + Layout(kLayoutMarginRight) + Layout(kLayoutLeftX);
  NameLayout n{nameFlags, Layout(kLayoutNamePitch), Layout(kLayoutNameLinePitch), Layout(kLayoutNameX),
               Layout(kLayoutNameY)};

  Pen namePen;
  bool hadName = false;
  if (nameWindow != nullptr) {
    // The cursor marks how far the window is filled; clamping keeps the read inside its cells.
    const int32_t used = std::clamp(nameWindow->cursor, 0, nameWindow->cells);
    const std::vector<TextChar> name = CharsOf(nameWindow->text.data(), used, false);
    if (!name.empty()) {
      hadName = true;
      // The two brackets are wide characters, so they add 4 half cells.
      const int32_t halfCells = HalfCellsOf(name) + ((nameFlags & kNameBrackets) ? 4 : 0);
      // A centred name with a field of 0 has no start, and the whole entry measures 0.
      if (!NameStart(n, halfCells, &namePen)) return 0;
      const Flow f = NameFlow(n, static_cast<float>(Layout(kLayoutWidth) - Layout(kLayoutNameSize) - sides));
      // Only the pen's final place matters here, so a wide character is walked as two narrow
      // steps.
      for (int32_t k = 0; k < halfCells; ++k) Advance(namePen, f, false);
    }
  }
  Flow f;
  f.half = static_cast<float>(Layout(kLayoutTextPitch)) * 0.5f;
  f.linePitch = Layout(kLayoutTextLinePitch);
  f.limit = static_cast<float>(Layout(kLayoutWidth) - Layout(kLayoutTextSize) - sides);
  Pen pen = TextStart(nameFlags, textFlags, Layout(kLayoutTextPitch), Layout(kLayoutNameLinePitch),
                      Layout(kLayoutTextX), Layout(kLayoutTextY), hadName, namePen);
  if (textFlags & kStartsAtGivenPoint) f.rowStartX = static_cast<float>(Layout(kLayoutTextX));
  int32_t lastY = pen.y;
  if (textWindow != nullptr) {
    const int32_t used = std::clamp(textWindow->cursor, 0, textWindow->cells);
    const std::vector<TextChar> text = CharsOf(textWindow->text.data(), used, keep);
    // There is no lower limit here: the height must cover all rows, even those a text box would
    // cut off.
    lastY =
        WalkText(text, f, keep, columns > 0 ? columns : textWindow->cols, pen, INT32_MAX, [](const TextChar&, Pen) {});
  }
  // lastY is the top of the last row, so one glyph height is added: margins of 10 and 10, size 32
  // and a last row at y 36 give 88.
  return Layout(kLayoutMarginTop) + Layout(kLayoutMarginBottom) + Layout(kLayoutTextSize) + lastY;
}

// --- the history text box ---------------------------------------------------------

BacklogTextBox* CreateBacklogTextBox(const BacklogTextBoxDesc& d) {
  // The pitches are divisors below and must be positive; a glyph wider than the box could not be
  // placed at all.
  if (d.namePitch <= 0 || d.nameLinePitch <= 0 || d.textPitch <= 0 || d.textLinePitch <= 0 || d.w <= 0 || d.h <= 0 ||
      d.nameSize < 0 || d.textSize < 0 || d.nameSize > d.w || d.textSize > d.w) {
    return nullptr;
  }
  auto cellsOf = [&](int32_t size, int32_t pitch, int32_t linePitch) {
    // Rows times half cells per row. For h 382, size 32 and line pitch 36 there are 350 / 36 + 1 =
    // 10 rows; a width of 1240 with pitch 32 gives 2 * 37 + 2 = 76 cells, 760 in all.
    const int64_t rows = std::max<int64_t>(0, (d.h - size) / linePitch + 1);
    return rows * (2 * ((d.w - size) / pitch) + 2);
  };
  const int64_t nameCells = cellsOf(d.nameSize, d.namePitch, d.nameLinePitch);
  const int64_t textCells = cellsOf(d.textSize, d.textPitch, d.textLinePitch);
  // Name, text and ruby share one glyph list, and AddGlyph stops at this number. With 760 cells
  // for both name and text it is 760 + 1 + 1520 = 2281.
  const int64_t capacity = std::max(nameCells, textCells) + 1 + 2 * textCells;
  if (capacity > kMaxTextWindowCells) return nullptr;
  BacklogTextBox* box = new BacklogTextBox;
  box->d = d;
  box->capacity = static_cast<int32_t>(capacity);
  box->nameFont = CreateGameFont(d.nameFont, d.nameSize);
  box->textFont = CreateGameFont(d.textFont, d.textSize);
  box->dc = CreateGlyphContext();
  box->nameHalfPitch = static_cast<float>(d.namePitch) * 0.5f;
  box->textHalfPitch = static_cast<float>(d.textPitch) * 0.5f;
  // Only a first reservation; the list still grows up to the capacity.
  box->glyphs.reserve(static_cast<size_t>(std::min<int64_t>(capacity, 1024)));
  return box;
}

void ClearBacklogTextBox(BacklogTextBox* box) {
  if (box == nullptr) return;
  for (TextSprite* g : box->glyphs) DestroyTextSprite(g);
  box->glyphs.clear();
  // Both marks index the glyph list, so they must fall to 0 with it, or recolouring would reach
  // past its end.
  box->nameGlyphs = box->textEnd = 0;
}

void FreeBacklogTextBox(BacklogTextBox* box) {
  if (box == nullptr) return;
  ClearBacklogTextBox(box);
  // The context lets go of its font before it and the two fonts are deleted.
  if (box->dc != nullptr) SelectGlyphFont(box->dc, nullptr);
  DeleteGlyphContext(box->dc);
  DeleteGameFont(box->nameFont);
  DeleteGameFont(box->textFont);
  delete box;
}

void MoveBacklogTextBoxTo(BacklogTextBox* box, int32_t x, int32_t y) {
  if (box == nullptr) return;
  MoveBacklogTextBoxBy(box, x - box->d.x, y - box->d.y);
}

void MoveBacklogTextBoxBy(BacklogTextBox* box, int32_t dx, int32_t dy) {
  if (box == nullptr) return;
  // The box position moves along with the glyphs, since AddGlyph and the ruby placement count from
  // it.
  box->d.x += dx;
  box->d.y += dy;
  for (TextSprite* g : box->glyphs) MoveTextSprite(g, dx, dy);
}

void SetBacklogTextBoxColors(BacklogTextBox* box, uint32_t nameColour, uint32_t textColour) {
  if (box == nullptr) return;
  const uint32_t name[4] = {nameColour, nameColour, nameColour, nameColour};
  const uint32_t text[4] = {textColour, textColour, textColour, textColour};
  // The list is ordered name, text, ruby. The marks split it, and the glyphs from textEnd on are
  // ruby, which keep their own colours.
  for (int32_t i = 0; i < box->nameGlyphs; ++i) SetTextSpriteColors(box->glyphs[static_cast<size_t>(i)], name);
  for (int32_t i = box->nameGlyphs; i < box->textEnd; ++i)
    SetTextSpriteColors(box->glyphs[static_cast<size_t>(i)], text);
}

namespace {

bool AddGlyph(BacklogTextBox* box, uint16_t code, uint32_t colour, const uint32_t* colours4, int32_t size,
              int32_t fontType, float x, int32_t y) {
  // x and y count from the box corner. False means the box is full or no sprite was made; the list
  // is then unchanged, so callers must not take its last glyph for the new one.
  if (static_cast<int32_t>(box->glyphs.size()) >= box->capacity) return false;
  uint32_t colours[4] = {colour, colour, colour, colour};
  if (colours4 != nullptr) std::memcpy(colours, colours4, sizeof colours);
  const uint32_t shadow[4] = {kShadowColour, kShadowColour, kShadowColour, kShadowColour};
  TextSprite* g = CreateTextSprite(code, colours, shadow, box->dc, size, fontType, box->d.layerValue);
  if (g == nullptr) return false;
  SetTextSpritePosition(g, box->d.x + static_cast<int32_t>(x), box->d.y + y);
  box->glyphs.push_back(g);
  return true;
}

// The position runs along the text in units of 100 for a narrow character and 200 for a wide one.
struct RubyGlyph {
  uint16_t code;
  int32_t position;
  uint32_t colours[4];
};

// The ruby entries of a block whose count fits what is there.
bool ReadRubyBlock(const uint8_t* block, size_t bytes, int32_t* style, std::vector<RubyGlyph>* out) {
  if (block == nullptr || bytes < kRubyHeaderBytes) return false;
  ByteReader r(block, bytes);
  uint32_t count = 0;
  if (!r.U32(count) || !r.I32(style[1]) || !r.I32(style[2]) || !r.I32(style[3])) return false;
  // The count comes from the data, so it is checked against the bytes present before memory is
  // taken for it. Dividing the bytes, not multiplying the count, keeps the test free of overflow.
  if (count > (bytes - kRubyHeaderBytes) / kRubyEntryBytes) return false;
  style[0] = static_cast<int32_t>(count);
  out->resize(count);
  for (RubyGlyph& g : *out) {
    uint16_t pad = 0;
    r.U16(g.code);
    r.U16(pad);
    r.I32(g.position);
    for (uint32_t& c : g.colours) r.U32(c);
  }
  return true;
}

}  // namespace

int32_t LayoutBacklogEntry(BacklogTextBox* box, int32_t nameLength, const uint8_t* name, int32_t textLength,
                           const uint8_t* text, const uint8_t* rubyBlock, size_t rubyBytes, const int32_t* rubyStyle,
                           int32_t columns) {
  if (box == nullptr) return 0;
  // A box can be laid out again; the earlier glyphs go first.
  ClearBacklogTextBox(box);
  const BacklogTextBoxDesc& d = box->d;
  const bool keep = (d.textFlags & kTextKeepColumns) != 0;
  // The lowest y at which a glyph still fits into the box.
  const int32_t maxNameY = d.h - d.nameSize;
  const int32_t maxTextY = d.h - d.textSize;

  // The name.
  Pen namePen;
  bool hadName = false;
  std::vector<TextChar> nameChars = CharsOf(name, nameLength, false);
  if (!nameChars.empty()) {
    const bool brackets = (d.nameFlags & kNameBrackets) != 0;
    if (brackets) {
      // Added before the width is counted, so centring includes the brackets.
      nameChars.insert(nameChars.begin(), TextChar{kOpenBracket, true, 0});
      nameChars.push_back(TextChar{kCloseBracket, true, 0});
    }
    NameLayout n{d.nameFlags, d.namePitch, d.nameLinePitch, d.nameX, d.nameY};
    // A centred name with a field of 0 is left out, and the text then starts as if there were no
    // name.
    if (NameStart(n, HalfCellsOf(nameChars), &namePen)) {
      hadName = true;
      const Flow f = NameFlow(n, static_cast<float>(d.w - d.nameSize));
      SelectGlyphFont(box->dc, box->nameFont);
      for (const TextChar& c : nameChars) {
        const Pen at = Advance(namePen, f, c.wide);
        if (at.y > maxNameY) break;
        AddGlyph(box, c.code, d.nameColour, nullptr, d.nameSize, d.nameFont, at.x, at.y);
      }
    }
  }
  // Taken between the two passes: everything before this mark is the name.
  box->nameGlyphs = static_cast<int32_t>(box->glyphs.size());

  // The text.
  Flow f;
  f.half = box->textHalfPitch;
  f.linePitch = d.textLinePitch;
  f.limit = static_cast<float>(d.w - d.textSize);
  if (d.textFlags & kStartsAtGivenPoint) f.rowStartX = static_cast<float>(d.textX);
  const Pen start =
      TextStart(d.nameFlags, d.textFlags, d.textPitch, d.nameLinePitch, d.textX, d.textY, hadName, namePen);
  SelectGlyphFont(box->dc, box->textFont);
  struct Placed {
    int32_t glyph;
    bool wide;
  };
  std::vector<Placed> placed;
  const int32_t lastY =
      WalkText(CharsOf(text, textLength, keep), f, keep, columns, start, maxTextY, [&](const TextChar& c, Pen at) {
        // Only characters that got a glyph are noted, so ruby positions are counted over these
        // alone and the stored index always names a real sprite.
        if (AddGlyph(box, c.code, d.textColour, nullptr, d.textSize, d.textFont, at.x, at.y)) {
          placed.push_back({static_cast<int32_t>(box->glyphs.size()) - 1, c.wide});
        }
      });
  box->textEnd = static_cast<int32_t>(box->glyphs.size());

  // The ruby: each over the text glyph its position falls in.
  int32_t style[4] = {};
  std::vector<RubyGlyph> ruby;
  if (ReadRubyBlock(rubyBlock, rubyBytes, style, &ruby) && !ruby.empty()) {
    // A caller's style replaces the block's size, font and offset words; the count stays the
    // block's.
    if (rubyStyle != nullptr) {
      style[1] = rubyStyle[1];
      style[2] = rubyStyle[2];
      style[3] = rubyStyle[3];
    }
    GameFont* rubyFont = CreateGameFont(d.textFont, style[1]);
    SelectGlyphFont(box->dc, rubyFont);
    // Example with two wide characters, half pitch 16 and ruby size 12: position 250 falls in the
    // second one, which covers 200 to 399. The ruby's x is that glyph's x plus 16 * 50 / 100 = 8,
    // less half the size, 6. A position past the last glyph is dropped.
    for (const RubyGlyph& r : ruby) {
      int32_t running = 0;
      for (const Placed& p : placed) {
        const int32_t width = p.wide ? 200 : 100;
        if (r.position >= running && r.position < running + width) {
          int32_t gx = 0, gy = 0;
          GetTextSpritePosition(box->glyphs[static_cast<size_t>(p.glyph)], &gx, &gy);
          const float x = static_cast<float>(gx - d.x) +
                          std::trunc(box->textHalfPitch * static_cast<float>(r.position - running) / 100.0f) -
                          static_cast<float>(style[1] / 2);
          // AddGlyph adds the box position again, so it is taken off here. style[3] is the
          // distance the ruby is raised above its glyph's top.
          AddGlyph(box, r.code, 0, r.colours, style[1], d.textFont, x, gy - d.y - style[3]);
          break;
        }
        running += width;
      }
    }
    // The context must hold another font before the ruby font is deleted.
    SelectGlyphFont(box->dc, box->textFont);
    DeleteGameFont(rubyFont);
  }
  // The height used, from the box top to the bottom of the last row.
  return lastY + d.textSize;
}

// --- the screen -------------------------------------------------------------------

namespace {

// Each screen level gets its own band of priorities, and the page's frames and speaker pictures
// are placed relative to its base.
int32_t PriorityBase() { return g_Screen.level * kLevelPriorityStep; }

BacklogTextBoxDesc DescFromLayout() {
  BacklogTextBoxDesc d;
  // Must take off the same widths as MeasureBacklogEntry, or text would wrap differently from what
  // was measured.
  d.w = Layout(kLayoutWidth) - Layout(kLayoutMarginLeft) - Layout(kLayoutMarginRight) - Layout(kLayoutLeftX);
  d.h = kTextBoxHeight;
  d.textPitch = Layout(kLayoutTextPitch);
  d.textLinePitch = Layout(kLayoutTextLinePitch);
  d.textSize = Layout(kLayoutTextSize);
  d.textFont = Layout(kLayoutTextFont);
  d.textColour = LayoutBits(kLayoutTextColour);
  d.namePitch = Layout(kLayoutNamePitch);
  d.nameLinePitch = Layout(kLayoutNameLinePitch);
  d.nameSize = Layout(kLayoutNameSize);
  d.nameFont = Layout(kLayoutNameFont);
  d.nameColour = LayoutBits(kLayoutNameColour);
  d.nameFlags = LayoutBits(kLayoutNameFlags);
  d.textFlags = LayoutBits(kLayoutTextFlags);
  // Fixed height mode adds its flags to both words here without changing the stored layout.
  if (g_BacklogScreenSettings[kSettingsMode] == kFixedHeightMode) {
    d.nameFlags |= kFixedHeightFlags;
    d.textFlags |= kFixedHeightFlags;
  }
  d.nameX = Layout(kLayoutNameX);
  d.nameY = Layout(kLayoutNameY);
  d.textX = Layout(kLayoutTextX);
  d.textY = Layout(kLayoutTextY);
  d.layerValue = g_Screen.level;
  return d;
}

void MoveLayerBy(int32_t id, float dx, float dy) {
  if (id == 0) return;
  // Layers are kept by id and looked up at each use, so one that is already gone is skipped.
  if (GraphicObject* o = FindObjectById(id)) MoveObject(o, dx, dy, 0);
}

void DeleteLayer(int32_t id) {
  if (id == 0) return;
  if (GraphicObject* o = FindObjectById(id)) DeleteObject(o);
}

// Shifts all parts of a line by the same whole number of pixels, so they stay aligned; line.y has
// to follow, as the next update works out its distance from it.
void MoveLine(BacklogLine& line, CButton* group, int32_t dy) {
  if (dy == 0) return;
  MoveLayerBy(line.frameLayerId, 0.0f, static_cast<float>(dy));
  MoveLayerBy(line.speakerLayerA, 0.0f, static_cast<float>(dy));
  MoveLayerBy(line.speakerLayerB, 0.0f, static_cast<float>(dy));
  if (group != nullptr && g_BacklogButtonHooks.moveBy != nullptr) {
    for (int32_t i = 0; i < line.buttonCount; ++i) g_BacklogButtonHooks.moveBy(group, line.buttonIds[i], 0, dy);
  }
  MoveBacklogTextBoxBy(line.box, 0, dy);
  line.y += static_cast<float>(dy);
}

void FreeLine(BacklogLine& line, CButton* group) {
  // The buttons go before the text box, because a button's label points at it. With a null group
  // they are not touched, which suits a group that is already deleted.
  if (group != nullptr && g_BacklogButtonHooks.remove != nullptr) {
    for (int32_t i = 0; i < line.buttonCount; ++i) g_BacklogButtonHooks.remove(group, line.buttonIds[i]);
  }
  FreeBacklogTextBox(line.box);
  DeleteLayer(line.frameLayerId);
  DeleteLayer(line.speakerLayerA);
  DeleteLayer(line.speakerLayerB);
  // Emptying the record frees the slot and drops the ids and the box pointer, so a second call
  // finds nothing to delete.
  line = BacklogLine{};
}

// 1 when the entry's first voice is heard, plus 2 when it can be jumped back to.
int32_t AbilitiesOf(const BacklogEntry* e) {
  int32_t abilities = 0;
  if (e->voiceCount > 0 && LookupVoiceVolume(e->voiceNames[0], nullptr) != 0) abilities |= kBacklogVoiceAbility;
  if (!e->saveImage.empty()) abilities |= kBacklogJumpAbility;
  return abilities;
}

// Gives a button without a picture a layer, which its entry needs in any case; the layer is kept
// out of sight. 0 means none could be made.
int32_t PlaceholderLayer() {
  const uint32_t id = CreateColorScreenObject(DrawMode{}, 0, kBacklogPlaceholderPriority, 0);
  if (id == 0) return 0;
  SetObjectStateBits(FindObjectById(static_cast<int32_t>(id)), 0, kStateBitGroupShown);
  return static_cast<int32_t>(id);
}

void AddBacklogEntryButtons(CButton* group, int32_t abilities, BacklogLine& line) {
  if (group == nullptr || g_BacklogButtonHooks.add == nullptr) return;
  const int32_t left = static_cast<int32_t>(g_Screen.leftX), top = static_cast<int32_t>(line.y);
  for (const BacklogButtonDef& def : g_BacklogButtonDefs) {
    if (!def.inUse || line.buttonCount >= kBacklogLineButtons) continue;
    // One shared bit is enough, so a definition without any ability bits is always disabled.
    const bool enabled = (def.flags & abilities) != 0;
    BacklogButtonDesc desc;
    desc.picture = enabled ? def.image : def.disabledImage;
    if (desc.picture[0] == 0) {
      desc.picture = nullptr;
      desc.objectId = PlaceholderLayer();
    }
    // A disabled button has no hit rectangle and the id 0, but still takes a place on the line so
    // that its picture is shown and moves along.
    desc.noRect = enabled ? 0 : 1;
    desc.left = left + def.x;
    desc.top = top + def.y;
    // A width or height of 0 takes the line's: on a line at x 32 and 1200 wide, a button with x 10
    // and w 0 spans 42 to 1242.
    desc.right = desc.left + (def.w != 0 ? def.w : line.width);
    desc.bottom = desc.top + (def.h != 0 ? def.h : line.height);
    desc.id = enabled ? kBacklogEntryButtonId : 0;
    const int32_t index = g_BacklogButtonHooks.add(group, desc);
    if (index < 0) continue;
    // A voice button recolours the line's name and text while the pointer is on it, so the box is
    // handed over as its label.
    if ((def.flags & kBacklogVoiceAbility) && g_BacklogButtonHooks.setLabel != nullptr) {
      g_BacklogButtonHooks.setLabel(group, index, line.box, LayoutBits(kLayoutNameColour),
                                    LayoutBits(kLayoutNameHoverColour), LayoutBits(kLayoutTextColour),
                                    LayoutBits(kLayoutTextHoverColour));
    }
    // The index in the group, not the button's id word, is kept; SelectBacklogButton compares
    // against it.
    line.buttonIds[line.buttonCount] = index;
    line.buttonData[line.buttonCount] = def.data;
    ++line.buttonCount;
  }
}

int32_t SpeakerLayer(int32_t file, float left, float top) {
  if (file == 0) return 0;
  const char* name = GetFileNameEntry(file);
  if (name == nullptr) return 0;
  GraphicObject* o = CreateNamedObjectAt(name, kPositionFromDefinition, 0, PriorityBase() + kBacklogSpeakerPriority);
  if (o == nullptr) return 0;
  // The picture first takes the place its definition gives and is then shifted, so that place acts
  // as an offset from the line's corner.
  MoveObject(o, left, top, 0);
  return static_cast<int32_t>(o->id);
}

void BuildLine(BacklogLine& line, const BacklogEntry* e, float top, const BacklogTextBoxDesc& desc, CButton* group) {
  // Overwrites the slot without freeing anything, so it must be a free one.
  line = BacklogLine{};
  line.box = CreateBacklogTextBox(desc);
  BacklogSnapshotView v;
  // If the box or the snapshot cannot be had, the line is still built and keeps its height, only
  // without text.
  if (line.box != nullptr && ReadBacklogSnapshot(e->textSnapshot, &v)) {
    const uint8_t* ruby = nullptr;
    size_t rubyBytes = 0;
    // The offset comes from the stored data and is used only when it lies inside the snapshot;
    // ruby then runs to its end.
    if (v.rubyOffset > 0 && static_cast<size_t>(v.rubyOffset) < e->textSnapshot.size()) {
      ruby = e->textSnapshot.data() + v.rubyOffset;
      rubyBytes = e->textSnapshot.size() - static_cast<size_t>(v.rubyOffset);
    }
    // No name is passed on its own, so the text starts where an entry without a name would. A kept
    // ruby style overrides the one in the snapshot.
    LayoutBacklogEntry(line.box, 0, nullptr, v.textLength, v.text, ruby, rubyBytes,
                       g_BacklogRubyStyle[1] != 0 ? g_BacklogRubyStyle : nullptr, v.cols);
  }
  const float left = g_Screen.leftX;
  line.x = left;
  line.y = top;
  line.width = desc.w + Layout(kLayoutMarginLeft) + Layout(kLayoutMarginRight);
  line.height = e->height;
  if (g_BacklogFrameImage.name[0] != 0) {
    line.frameLayerId = CreateNamedObject(g_BacklogFrameImage.name, kPositionFromDefinition, 0, PriorityBase());
    if (GraphicObject* o = FindObjectById(line.frameLayerId)) {
      SetObjectStateBits(o, 1, kStateBitsDrawn);
      // Mode 1 hangs the frame from the entry's bottom edge, other modes from its top.
      const float base = g_BacklogFrameImage.mode == 1 ? top + static_cast<float>(e->height) : top;
      SetObjectPosition(o, g_BacklogFrameImage.x + left, base + g_BacklogFrameImage.y, 0);
    }
  }
  line.speakerLayerA = SpeakerLayer(e->speakerImageA, left, top);
  line.speakerLayerB = SpeakerLayer(e->speakerImageB, left, top);
  MoveBacklogTextBoxTo(line.box, static_cast<int32_t>(left) + Layout(kLayoutMarginLeft),
                       static_cast<int32_t>(top) + Layout(kLayoutMarginTop));
  // Comes after the box, position and size are set, since the buttons take their rectangles and
  // label from the line.
  AddBacklogEntryButtons(group, AbilitiesOf(e), line);
  line.sequence = e->sequence;
  line.inUse = 1;
}

BacklogLine* LineShowing(int32_t sequence) {
  for (BacklogLine& line : g_BacklogLines) {
    if (line.inUse && line.sequence == sequence) return &line;
  }
  return nullptr;
}

BacklogLine* FirstFreeLine() {
  for (BacklogLine& line : g_BacklogLines) {
    if (!line.inUse) return &line;
  }
  return nullptr;
}

void FreeAllLines(CButton* group) {
  for (BacklogLine& line : g_BacklogLines) {
    if (line.inUse || line.box != nullptr) FreeLine(line, group);
  }
}

int32_t MeasureForHistory(const CTextWindow* nameWindow, const CTextWindow* textWindow, int32_t columns) {
  // In fixed height mode each entry has the same height, whatever its text.
  if (g_BacklogScreenSettings[kSettingsMode] == kFixedHeightMode) return Layout(kLayoutFixedHeight);
  return MeasureBacklogEntry(nameWindow, textWindow, columns);
}

}  // namespace

int32_t OpenBacklogScreen(CButton* buttons, int32_t level) {
  if (g_Screen.open) CloseBacklogScreen();
  // Lines are matched to entries by sequence number, so the entries are numbered before any line
  // is built.
  NumberBacklogEntries();
  // An empty history opens nothing and answers 0.
  if (ResetBacklogCursor() == nullptr) return 0;
  FreeAllLines(nullptr);
  // Also forgets the selection made on an earlier screen.
  g_Screen = ScreenState{};
  g_Screen.level = level;
  const int32_t base = level * kLevelPriorityStep;
  const int32_t frameA = g_BacklogScreenSettings[kSettingsFrameA];
  const int32_t frameB = g_BacklogScreenSettings[kSettingsFrameB];
  const char* nameA = frameA > 0 ? GetFileNameEntry(frameA) : nullptr;
  if (nameA != nullptr) {
    if (GraphicObject* o = CreateNamedObjectAt(nameA, kPositionFromDefinition, 0, base)) {
      g_Screen.frameA = static_cast<int32_t>(o->id);
    }
  } else {
    const int32_t opacity = std::clamp(g_BacklogScreenSettings[kSettingsOpacity], 0, 100);
    // The opacity goes into alpha and all three colours alike: 50 becomes 50 * 255 / 100 = 127,
    // giving 0x7F7F7F7F.
    const uint32_t grey = static_cast<uint32_t>(opacity * 255 / 100);
    const uint32_t argb = (grey << 24) | (grey << 16) | (grey << 8) | grey;
    g_Screen.frameA =
        static_cast<int32_t>(CreateColorScreenObject(DrawMode{}, argb, base + kBacklogColourFramePriority, 0));
  }
  const char* nameB = frameB > 0 ? GetFileNameEntry(frameB) : nullptr;
  if (nameB != nullptr) {
    if (GraphicObject* o = CreateNamedObjectAt(nameB, kPositionFromDefinition, 0, base + kBacklogFrameBPriority)) {
      g_Screen.frameB = static_cast<int32_t>(o->id);
    }
  }
  g_Screen.leftX = static_cast<float>(Layout(kLayoutLeftX));
  // Must be set before the update, which does nothing on a closed screen; leftX must be known too,
  // as new lines take it.
  g_Screen.open = true;
  UpdateBacklogScreen(0, buttons);
  return TotalBacklogHeight() + kHeightBeyondEntries;
}

void UpdateBacklogScreen(int32_t value, CButton* buttons) {
  if (value < 0 || !g_Screen.open) return;
  const BacklogTextBoxDesc desc = DescFromLayout();
  BacklogEntry* e = ResetBacklogCursor();
  int64_t skipped = 0;
  // Skips the newest entries that are scrolled off completely. With heights 100, 80 and 120 from
  // the newest and a value of 150, the first is skipped. The second then gets its bottom at 655 +
  // 50 = 705 and its top at 625, and the third starts at 505.
  while (e != nullptr && value >= skipped + e->height) {
    BacklogEntry* older = BacklogCursorOlder();
    if (older == nullptr) break;  // past the oldest: it stays the top line
    skipped += e->height;
    e = older;
  }
  bool touched[kBacklogScreenLines] = {};
  float bottom = static_cast<float>(kPageBottom + (value - skipped));
  for (; e != nullptr; e = BacklogCursorOlder()) {
    const float top = bottom - static_cast<float>(e->height);
    BacklogLine* line = LineShowing(e->sequence);
    if (line != nullptr) {
      // An entry already on the page keeps its slot and is only moved, which spares rebuilding its
      // glyphs and buttons.
      MoveLine(*line, buttons, static_cast<int32_t>(top) - static_cast<int32_t>(line->y));
    } else {
      line = FirstFreeLine();
      if (line == nullptr) break;
      BuildLine(*line, e, top, desc, buttons);
    }
    // Marks the slot as needed for this value; used slots without the mark are freed below.
    touched[line - g_BacklogLines] = true;
    bottom = top;
    if (top <= static_cast<float>(kPageTop)) break;
  }
  float topmost = static_cast<float>(kPageBottom);
  bool any = false;
  for (int i = 0; i < kBacklogScreenLines; ++i) {
    BacklogLine& line = g_BacklogLines[i];
    if (!line.inUse) continue;
    if (!touched[i]) {
      FreeLine(line, buttons);
      continue;
    }
    if (!any || line.y < topmost) topmost = line.y;
    any = true;
  }
  // The entries end before the page top, so all lines move up together until the topmost stands at
  // 65: from 300 that is a shift of -235.
  if (any && topmost > static_cast<float>(kPageTop)) {
    const int32_t dy = kPageTop - static_cast<int32_t>(std::trunc(topmost));
    for (BacklogLine& line : g_BacklogLines) {
      if (line.inUse) MoveLine(line, buttons, dy);
    }
  }
  // Buttons added to a group that is already shown stay hidden until this call, so it comes after
  // all lines are in place.
  if (buttons != nullptr && g_BacklogButtonHooks.refresh != nullptr) g_BacklogButtonHooks.refresh(buttons);
}

void CloseBacklogScreen() {
  // The menu context deletes its group before closing: the buttons go with it.
  FreeAllLines(nullptr);
  DeleteLayer(g_Screen.frameA);
  DeleteLayer(g_Screen.frameB);
  // The selection outlives the screen, so it can still be asked for after closing.
  const int32_t entry = g_Screen.selectedEntry, data = g_Screen.selectedData;
  g_Screen = ScreenState{};
  g_Screen.selectedEntry = entry;
  g_Screen.selectedData = data;
}

int SelectBacklogButton(int32_t buttonId) {
  for (const BacklogLine& line : g_BacklogLines) {
    if (!line.inUse) continue;
    for (int32_t i = 0; i < line.buttonCount; ++i) {
      // The first match wins, and an unknown button leaves the earlier selection as it was.
      if (line.buttonIds[i] != buttonId) continue;
      g_Screen.selectedEntry = line.sequence;
      g_Screen.selectedData = line.buttonData[i];
      return 1;
    }
  }
  return 0;
}

int32_t GetSelectedBacklogEntry() { return g_Screen.selectedEntry; }
int32_t GetSelectedBacklogData() { return g_Screen.selectedData; }

namespace {

int32_t AddEntryButton(CButton* group, const BacklogButtonDesc& d) {
  ButtonDesc desc;
  desc.noRect = d.noRect;
  desc.picture = d.picture;
  desc.objectId = d.objectId;
  desc.left = d.left;
  desc.top = d.top;
  desc.right = d.right;
  desc.bottom = d.bottom;
  desc.value = d.value;
  desc.id = d.id;
  // Past the last index: the first free one.
  const int32_t index = group->AddButton(kMaxButtons, desc);
  // A picture stands where its button is on the line, wherever its own
  // definition puts it; a placeholder covers the screen and stays.
  if (d.picture != nullptr) SetObjectPosition(group->GetButtonLayer(index), d.left, d.top, 0);
  return index;
}

void RemoveEntryButton(CButton* group, int32_t index) { group->RemoveButton(index); }

// Only one button: an index past the last would move them all.
void MoveEntryButton(CButton* group, int32_t index, int32_t dx, int32_t dy) {
  if (index < 0 || index >= kMaxButtons) return;
  group->MoveButtonBy(index, dx, dy);
  // A disabled picture has no rectangle, but follows its line all the same.
  const ButtonEntry* e = group->Entry(index);
  if (e != nullptr && e->noRect && e->picture[0] != 0)
    MoveObject(e->layer, static_cast<float>(dx), static_cast<float>(dy), 0);
}

void LabelEntryButton(CButton* group, int32_t index, BacklogTextBox* box, uint32_t nameColour, uint32_t nameHover,
                      uint32_t textColour, uint32_t textHover) {
  group->SetButtonLabelBox(index, box, nameColour, nameHover, textColour, textHover);
}

void RefreshEntryButtons(CButton* group) { group->Refresh(); }

}  // namespace

void RegisterBacklogButtonHooks() {
  // The page checks each hook before calling it, so without this call lines are shown without
  // buttons.
  g_BacklogButtonHooks.add = &AddEntryButton;
  g_BacklogButtonHooks.remove = &RemoveEntryButton;
  g_BacklogButtonHooks.moveBy = &MoveEntryButton;
  g_BacklogButtonHooks.setLabel = &LabelEntryButton;
  g_BacklogButtonHooks.refresh = &RefreshEntryButtons;
}

void RegisterBacklogScreenHooks() {
  g_BacklogHooks.measureEntry = &MeasureForHistory;
  g_BacklogHooks.selectedEntry = &GetSelectedBacklogEntry;
}

void SetBacklogScreenSettings(const int32_t* words, int count) {
  // Extra words are dropped, and settings past count keep their values.
  for (int i = 0; i < count && i < kBacklogScreenSettingsWords; ++i) g_BacklogScreenSettings[i] = words[i];
}

void SetBacklogLayoutWords(int first, const int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    // Checked word by word, so a block that runs over the table is stored as far as it fits.
    if (first + i >= 0 && first + i < kBacklogLayoutWords) g_BacklogLayout[first + i] = words[i];
  }
}

void ResetBacklogScreenLayout() {
  FreeAllLines(nullptr);
  g_Screen = ScreenState{};
  // Cleared first, because the defaults fill only the first 20 words.
  std::fill(std::begin(g_BacklogLayout), std::end(g_BacklogLayout), 0);
  ResetBacklogLayout();
  std::fill(std::begin(g_BacklogScreenSettings), std::end(g_BacklogScreenSettings), 0);
  g_BacklogScreenSettings[kSettingsScrollBar] = -1;
  // OpenBacklogScreen looks up a frame name only for values above 0, so -1 means no picture and
  // frame A falls back to the plain colour.
  g_BacklogScreenSettings[kSettingsFrameA] = -1;
  g_BacklogScreenSettings[kSettingsFrameB] = -1;
  g_BacklogFrameImage = BacklogFrameImage{};
  ClearBacklogButtons();
}
