/*
 * Lays strings out on a grid of half-width cells and keeps one sprite per character. A print walks
 * the string, resolves its backslash codes and hands each character to the single-byte or two-byte
 * placement, which applies the line-breaking rules, creates the sprite, stores the bytes,
 * registers the glyph with the window's reveal and advances the cursor. A two-byte character takes
 * two cells, and its sprite belongs to the first. Live windows stand in one table, packed from the
 * front. InitTextSystem must succeed before a window can be created or found.
 */
#include "text/text_windows.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/font_data_files.h"
#include "base/glyph_fonts.h"
#include "core/capacities.h"
#include "core/multibyte.h"
#include "graphics/render_state.h"
#include "system_data/settings.h"
#include "text/text_reveal.h"
#include "text/text_sprites_soft.h"
#include "vm/variable_banks.h"

// Live windows fill the front without gaps: creation takes the first empty slot and destruction
// closes the hole. Searches rely on this and stop at g_TextWindowCount.
CTextWindow* g_TextWindows[kTextWindowSlots];
int32_t g_TextWindowCount = 0;
int g_TextSystemReady = 0;

namespace {

bool g_HaveFontData = false;

bool Ready(const CTextWindow* w) { return g_TextSystemReady && w; }

// Closing punctuation that may stand in the last two columns instead of moving to the next row.
bool IsHangingByte(uint8_t b) {
  switch (b) {
    case '!':
    case ')':
    case ',':
    case '.':
    case '>':
    case '?':
    case ']':
    case '}': return true;
    default: return false;
  }
}

// The closing punctuation of the Shift-JIS set, which may enter the last two
// cells; with the GB2312 lead-byte test no printed code reaches it.
bool MayHangWide(const CTextWindow* w, uint16_t code) {
  // Codes hold the first byte in the low half, so 0x4181 is the byte 0x81 followed by 0x41.
  switch (code) {
    case 0x4181:
    case 0x4281:
    case 0x4581:
    case 0x4881:
    case 0x4981:
    case 0x6A81:
    case 0x7681:
    case 0x7881:
    case 0x7A81: return true;
    case 0x6381:
    case 0x5C81:
    case 0xAA84:
      // These characters hang only as the second of a pair: for 0x6381 the two cells before the
      // cursor must hold 0x81 and 0x63.
      return w->cursor >= 2 && w->text[w->cursor - 2] == (code & 0xFF) && w->text[w->cursor - 1] == (code >> 8);
    default: return false;
  }
}

// The cursor stands in the last two columns, where the line-breaking rules
// apply. A row's first column never breaks: moving on would gain nothing,
// and a window two cells wide still takes its one full-width character.
bool BreaksHere(const CTextWindow* w) {
  if (w->flags & kTextWindowNoLineRules) return false;
  // With 40 columns, columns 38 and 39 break. With two columns only column 1 does, since column 0
  // is exempt.
  const int32_t column = w->cursor % w->cols;
  return column != 0 && column >= w->cols - 2;
}

// The glyph leaves the reveal before it is destroyed, so the reveal keeps no pointer to a dead
// sprite. The text byte is left for the caller to overwrite or clear.
void DropGlyph(CTextWindow* w, int32_t cell) {
  TextSprite*& g = w->glyphs[cell];
  if (!g) return;
  if (w->reveal) w->reveal->RemoveGlyph(g);
  DestroyTextSprite(g);
  g = nullptr;
}

// Does not tell the reveal: FreeTextWindow empties the reveal beforehand and ClearTextWindow
// resets it afterwards. A new caller has to do one or the other.
void DropAllGlyphs(CTextWindow* w) {
  for (TextSprite*& g : w->glyphs) {
    DestroyTextSprite(g);
    g = nullptr;
  }
  for (TextSprite*& g : w->ruby) {
    DestroyTextSprite(g);
    g = nullptr;
  }
}

// The cell must already be empty, which the callers ensure with DropGlyph; otherwise the old
// sprite's only pointer in the grid would be overwritten.
void PlaceGlyph(CTextWindow* w, TextSprite* g, int32_t cell) {
  SetTextSpritePosition(g, TextCellX(w, cell), TextCellY(w, cell));
  w->glyphs[cell] = g;
  if (w->reveal) w->reveal->AddGlyph(g);
}

// Text glyphs are reached only up to the cursor, while ruby is covered in full, because its slots
// do not correspond to text cells.
void ApplyAlpha(CTextWindow* w) {
  const uint32_t a = static_cast<uint32_t>(w->alpha);
  for (int32_t k = 0; k < w->cursor && k < w->cells; ++k) {
    if (w->glyphs[k]) SetTextSpriteAlpha(w->glyphs[k], a, a, a, a);
  }
  for (TextSprite* g : w->ruby) {
    if (g) SetTextSpriteAlpha(g, a, a, a, a);
  }
}

int32_t ClampAlpha(int32_t a) { return a < 0 ? 0 : (a > 255 ? 255 : a); }

// Decimal digits at p, saturating; *n gets the bytes read.
uint32_t ReadDecimal(const char* p, int* n) {
  // Clamping after each digit keeps v * 10 + 9 well inside 64 bits however long the run of digits
  // is. With no digit the result is 0 and *n is 0.
  uint64_t v = 0;
  int i = 0;
  while (p[i] >= '0' && p[i] <= '9') {
    v = v * 10 + static_cast<uint64_t>(p[i] - '0');
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
    ++i;
  }
  *n = i;
  return static_cast<uint32_t>(v);
}

// Takes hex digits as long as they last and keeps the low 32 bits, so 123456789 yields 0x23456789.
// Text that follows a colour code and starts with a digit or a letter from a to f is read as part
// of the number.
uint32_t ReadHex(const char* p, int* n) {
  uint32_t v = 0;
  int i = 0;
  for (;; ++i) {
    const char c = p[i];
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else
      break;
    v = (v << 4) | d;
  }
  *n = i;
  return v;
}

// Wraps at 16 bits: 5 gives 0xFF05, while 256 gives 0, which the two-byte placement stores as two
// empty cells.
uint16_t SpecialCode(uint32_t n) { return static_cast<uint16_t>((0xFF00u + n) & 0xFFFFu); }

// The GB2312 codes of the full-width digits and minus (first byte low).
uint16_t FullWidthDigit(int d) { return static_cast<uint16_t>(0xA3 | ((0xB0 + d) << 8)); }
constexpr uint16_t kFullWidthMinus = 0xADA3;

int PutDigit(CTextWindow* w, int d, const uint32_t* colours, int fullWidth) {
  return fullWidth ? PutTextWindowWideChar(w, FullWidthDigit(d), colours)
                   : PutTextWindowChar(w, static_cast<uint8_t>('0' + d), colours);
}

int PutMinus(CTextWindow* w, const uint32_t* colours, int fullWidth) {
  return fullWidth ? PutTextWindowWideChar(w, kFullWidthMinus, colours) : PutTextWindowChar(w, '-', colours);
}

// Prints bytes as characters only: the player name keeps any backslash it
// holds as text, so a name cannot call itself.
int PrintPlainText(CTextWindow* w, const char* text, size_t capacity, const uint32_t* colours) {
  // Returns 0 as soon as a character finds no room, even if earlier ones were placed. The capacity
  // bounds the walk, so the array need not end in a zero byte.
  int count = 0;
  size_t i = 0;
  while (i < capacity && text[i]) {
    const size_t left = capacity - i;
    if (left >= 2 && IsLeadByteAt(text + i, left)) {
      const uint16_t code =
          static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | (static_cast<uint8_t>(text[i + 1]) << 8));
      if (!PutTextWindowWideChar(w, code, colours)) return 0;
      ++count;
      // The second byte was the terminator; stepping over both would carry on reading behind the
      // end of the text.
      if (text[i + 1] == 0) break;
      i += 2;
    } else {
      if (!PutTextWindowChar(w, static_cast<uint8_t>(text[i]), colours)) return 0;
      ++count;
      ++i;
    }
  }
  return count;
}

// The two counts give the text's width: singles are half-width characters, fulls full-width ones.
// The zeroed buffer and the limits in CopyRubyPart leave at least one zero byte after the text.
struct RubyText {
  char bytes[kRubyWorkBytes] = {};
  int32_t singles = 0, fulls = 0;
};

// Copies up to the end byte; -1 when the text ends first or overflows the
// work area, else the bytes read.
int CopyRubyPart(const char* p, char end, bool baseBreaksOnEnd, RubyText* out) {
  int i = 0;
  size_t n = 0;
  while (true) {
    const char c = p[i];
    if (c == 0) return -1;
    // The count includes the end byte, so the caller can continue right behind it.
    if (c == end) return i + 1;
    if (baseBreaksOnEnd && c == '}') return -1;
    const uint16_t two = static_cast<uint16_t>(static_cast<uint8_t>(c) | (static_cast<uint8_t>(p[i + 1]) << 8));
    // Both bytes are taken together, so a second byte that happens to equal the end character does
    // not end the part.
    if (IsLeadByte(two)) {
      if (p[i + 1] == 0 || n + 2 >= kRubyWorkBytes) return -1;
      out->bytes[n++] = c;
      out->bytes[n++] = p[i + 1];
      ++out->fulls;
      i += 2;
    } else if (c == '\\' && (p[i + 1] == 'G' || p[i + 1] == 'S' || p[i + 1] == 'g' || p[i + 1] == 's')) {
      int digits = 0;
      const uint16_t code = SpecialCode(ReadDecimal(p + i + 2, &digits));
      if (n + 2 >= kRubyWorkBytes) return -1;
      out->bytes[n++] = static_cast<char>(code & 0xFF);
      out->bytes[n++] = static_cast<char>(code >> 8);
      ++out->fulls;
      i += 2 + digits;
    } else {
      if (n + 1 >= kRubyWorkBytes) return -1;
      out->bytes[n++] = c;
      ++out->singles;
      ++i;
    }
  }
}

// Looks only at the first cell holding text. If that cell has no sprite, as in a text-only window,
// the answer is -1 and no ruby is placed.
int32_t FirstGlyphCell(const CTextWindow* w, int32_t from) {
  for (int32_t k = from < 0 ? 0 : from; k < w->cells; ++k) {
    if (w->text[k] != 0) return w->glyphs[k] ? k : -1;
  }
  return -1;
}

// Spreads the ruby evenly over the base text that has just been printed. It needs the cursor still
// standing behind the base, and it skips the ruby when the base has no glyph to measure from.
void PlaceRuby(CTextWindow* w, int32_t startCell, int32_t noted, const RubyText& base, const RubyText& rubyText) {
  const int32_t first = FirstGlyphCell(w, startCell);
  if (first < 0) return;
  const int32_t pitch = static_cast<int32_t>(w->halfPitch * 2);
  const int32_t b = (base.singles + 1) / 2 + base.fulls;
  const int32_t r = (rubyText.singles + 1) / 2 + rubyText.fulls;
  if (r == 0) return;
  // Widths count in full-width places, an odd single rounded up. Three full-width base characters
  // at pitch 26 with two ruby characters give a step of 78 / 2 = 39. With size 24 and ruby size
  // 12, the first ruby then starts (24 - 12 - 26 + 39) / 2 = 12 right of the base glyph.
  const int32_t step = b * pitch / r;
  int32_t gx = 0, gy = 0;
  GetTextSpritePosition(w->glyphs[first], &gx, &gy);
  int32_t x = gx + (w->size - w->rubySize - pitch + step) / 2;
  int32_t y = gy - w->rubyOffset;
  int32_t limit = kScreenWidth, t = 0;
  const int32_t lastCell = w->cursor > 0 ? w->cursor - 1 : 0;
  // The base ran on into a later row, so the ruby has to wrap as well. If no glyph starts in the
  // second-last column, the row was broken two cells early: of 40 columns 38 count, and at half
  // pitch 13 the row is 494 wide instead of 520.
  if (lastCell / w->cols > first / w->cols) {
    const int32_t edge = (first / w->cols) * w->cols + w->cols - 2;
    const int32_t m = (edge >= 0 && edge < w->cells && !w->glyphs[edge]) ? w->cols - 2 : w->cols;
    t = static_cast<int32_t>(static_cast<float>(m) * w->halfPitch);
    limit = t - (step - w->rubySize) / 2 + w->x;
  }
  SelectGlyphFont(w->dc, w->rubyFont);
  const char* p = rubyText.bytes;
  bool firstRuby = true;
  size_t slot = 0;
  while (*p) {
    while (slot < w->ruby.size() && w->ruby[slot]) ++slot;
    // Ruby slots are shared by the whole window and filled in order; when none is free, the
    // remaining ruby is left out.
    if (slot >= w->ruby.size()) break;
    uint16_t code;
    if (IsLeadByteAt(p, std::strlen(p))) {
      code = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
      p += 2;
    } else {
      code = static_cast<uint8_t>(p[0]);
      p += 1;
    }
    TextSprite* g =
        CreateTextSprite(code, w->textColours, w->shadowColours, w->dc, w->rubySize, w->rubySize, w->layerValue);
    if (g) {
      SetTextSpritePosition(g, x, y);
      w->ruby[slot] = g;
      // The offset from the window's corner before any centring. CenterTextWindowLines starts from
      // it each time, so repeated centring does not add up, and moving the window leaves it valid.
      w->rubyHome[slot] = {x - w->x, y - w->y};
      if (w->reveal) w->reveal->AddRuby(g, firstRuby, noted);
      firstRuby = false;
    }
    if (!*p) break;
    x += step;
    // Past the row's end the ruby drops one line and goes back by the row's width, keeping its
    // spacing across the break.
    if (x >= limit) {
      y += w->linePitch;
      x -= t;
    }
  }
  // The window has a single glyph context, so the text font must be selected again before the next
  // ordinary character is drawn.
  SelectGlyphFont(w->dc, w->font);
}

}  // namespace

// The column is multiplied before the fraction is cut, so rounding does not build up: at half
// pitch 12.5 the columns 0 to 3 start at 0, 12, 25 and 37.
int32_t TextCellX(const CTextWindow* w, int32_t cell) {
  return w->x + static_cast<int32_t>(w->halfPitch * static_cast<float>(cell % w->cols));
}

int32_t TextCellY(const CTextWindow* w, int32_t cell) { return w->y + (cell / w->cols) * w->linePitch; }

// --- the system -----------------------------------------------------------

int InitTextSystem() {
  if (g_TextSystemReady) ShutdownTextSystem();
  for (CTextWindow*& slot : g_TextWindows) slot = nullptr;
  g_TextWindowCount = 0;
  const uint32_t mode = GraphicsBackendOf(g_RenderBackend);
  // An unknown mode leaves the system not ready, and window creation then returns -1.
  if (mode > kGraphicsModeSoftwareAlt) return 0;
  if (mode == kGraphicsModeDevice) InitTextSpritesD3D();
  if (IsSoftwareMode(mode)) InitTextSpritesSoft();
  LoadFontDataFiles();
  g_HaveFontData = HasFontDataFiles();
  g_TextSystemReady = 1;
  return 1;
}

// Windows go first, while the ready flag is still set: DestroyAllTextWindows does nothing without
// it, and the glyphs have to be released before their back-ends shut down.
void ShutdownTextSystem() {
  if (!g_TextSystemReady) return;
  DestroyAllTextWindows();
  ShutdownTextSpritesD3D();
  ShutdownTextSpritesSoft();
  FreeDefaultGlyphFont();
  FreeFontDataFiles();
  g_HaveFontData = false;
  g_TextWindowCount = 0;
  g_TextSystemReady = 0;
}

// --- windows --------------------------------------------------------------

CTextWindow* NewTextWindow(const TextWindowDesc& d, int32_t layerValue) {
  // These checks keep both divisors positive and both differences non-negative, so a window has at
  // least two columns and one row.
  if (d.size > d.w || d.size > d.h || d.size < 0 || d.pitch <= 0 || d.linePitch <= 0) return nullptr;
  // A full-width place is two cells: width 400, size 20 and pitch 20 give 2 * 19 + 2 = 40 columns.
  // Height 100 at line pitch 30 gives 80 / 30 + 1 = 3 rows. The sums are 64-bit so the limit test
  // sees the true product.
  const int64_t cols = 2 * (static_cast<int64_t>(d.w - d.size) / d.pitch) + 2;
  const int64_t rows = static_cast<int64_t>(d.h - d.size) / d.linePitch + 1;
  if (cols * rows > kMaxTextWindowCells) return nullptr;
  CTextWindow* w = nullptr;
  try {
    w = new CTextWindow;
    w->cols = static_cast<int32_t>(cols);
    w->rows = static_cast<int32_t>(rows);
    w->cells = w->cols * w->rows;
    w->text.assign(static_cast<size_t>(w->cells) * 2, 0);
    w->glyphs.assign(static_cast<size_t>(w->cells), nullptr);
    w->ruby.assign(static_cast<size_t>(w->cells), nullptr);
    w->rubyHome.assign(static_cast<size_t>(w->cells), CTextWindow::RubyHome{});
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "text window %d: no memory for %lld cells\n", d.id, static_cast<long long>(cols * rows));
    delete w;
    return nullptr;
  }
  w->visible = 1;
  w->fontType = d.fontType;
  w->font = CreateGameFont(d.fontType, d.size);
  w->dc = CreateGlyphContext();
  SelectGlyphFont(w->dc, w->font);
  std::memcpy(w->textColours, d.textColours, sizeof w->textColours);
  std::memcpy(w->shadowColours, d.shadowColours, sizeof w->shadowColours);
  // Kept as a float because an odd pitch has no whole half.
  w->halfPitch = static_cast<float>(d.pitch) * 0.5f;
  w->linePitch = d.linePitch;
  w->x = d.x;
  w->y = d.y;
  w->w = d.w;
  w->h = d.h;
  w->size = d.size;
  w->id = d.id;
  w->layerValue = layerValue;
  w->flags = d.flags;
  w->requestedAlpha = w->alpha = 255;
  w->rubyOn = d.rubyOn;
  if (d.rubyOn) {
    w->rubySize = d.rubySize;
    w->rubyOffset = d.rubyOffset;
    w->rubyFont = CreateGameFont(d.fontType, d.rubySize);
  }
  // Without memory for the reveal the window shows its text at once.
  try {
    // Code that uses the reveal tests it for null, so dropping it here costs only the gradual
    // display.
    w->reveal = new CTextReveal;
    w->reveal->InitTextReveal(w);
    w->reveal->SetUp(w->cells);
    w->reveal->LoadTiming();
  } catch (const std::bad_alloc&) {
    delete w->reveal;
    w->reveal = nullptr;
  }
  return w;
}

// The new window is built before the table is searched, so when building fails an existing window
// with the same id survives. Otherwise that window is freed and the new one takes over its slot.
// At the live limit even a replacement is refused.
int32_t CreateTextWindow(const TextWindowDesc& desc, int32_t layerValue) {
  if (!g_TextSystemReady || g_TextWindowCount >= kMaxLiveTextWindows) return -1;
  CTextWindow* w = NewTextWindow(desc, layerValue);
  if (!w) return -1;
  for (int i = 0; i < kTextWindowSlots - 1; ++i) {
    CTextWindow*& slot = g_TextWindows[i];
    if (slot && slot->id == desc.id) {
      FreeTextWindow(slot);
      slot = w;
      return desc.id;
    }
    if (!slot) {
      slot = w;
      ++g_TextWindowCount;
      return desc.id;
    }
  }
  FreeTextWindow(w);
  return -1;
}

CTextWindow* FindTextWindow(int32_t id) {
  if (!g_TextSystemReady) return nullptr;
  for (int i = 0; i < g_TextWindowCount && i < kTextWindowSlots; ++i) {
    if (g_TextWindows[i] && g_TextWindows[i]->id == id) return g_TextWindows[i];
  }
  return nullptr;
}

// Does not touch the table; the caller must clear, replace or close the slot. Reveal entries go
// before the glyphs they refer to, and the context before the fonts selected into it.
void FreeTextWindow(CTextWindow* w) {
  if (!w) return;
  if (w->reveal) {
    w->reveal->FreeTextRevealEntries();
    delete w->reveal;
  }
  DropAllGlyphs(w);
  DeleteGlyphContext(w->dc);
  DeleteGameFont(w->font);
  DeleteGameFont(w->rubyFont);
  delete w;
}

// The pointer is only compared until it is found in the table, so one that is no longer there is
// ignored.
void DestroyTextWindow(CTextWindow* w) {
  if (!Ready(w)) return;
  for (int i = 0; i < g_TextWindowCount && i < kTextWindowSlots; ++i) {
    if (g_TextWindows[i] != w) continue;
    FreeTextWindow(w);
    // Closing the gap keeps the windows packed, but later ones change index, so a loop that
    // destroys must not simply step on.
    for (int j = i; j + 1 < kTextWindowSlots; ++j) g_TextWindows[j] = g_TextWindows[j + 1];
    g_TextWindows[kTextWindowSlots - 1] = nullptr;
    --g_TextWindowCount;
    return;
  }
}

void DestroyAllTextWindows() {
  if (!g_TextSystemReady) return;
  while (g_TextWindowCount > 0 && g_TextWindows[0]) DestroyTextWindow(g_TextWindows[0]);
  g_TextWindowCount = 0;
}

// Empties text, glyphs and ruby and restarts the reveal. Position, colours, font, flags, alpha and
// visibility stay.
int ClearTextWindow(CTextWindow* w) {
  if (!Ready(w)) return 0;
  std::fill(w->text.begin(), w->text.end(), 0);
  DropAllGlyphs(w);
  w->cursor = 0;
  w->messageMark = 0;
  if (w->reveal) {
    w->reveal->Reset();
    w->reveal->LoadTiming();
  }
  return 1;
}

// --- placing characters ---------------------------------------------------

int PutTextWindowChar(CTextWindow* w, uint8_t byte, const uint32_t* colours) {
  // Returns 0 when the character was not placed, because the grid is full, the break finds no
  // further row, or the sprite cannot be created.
  if (!Ready(w) || w->cursor >= w->cells || w->cursor < 0) return 0;
  if (byte == 0) {
    w->text[w->cursor++] = 0;
    return 1;
  }
  if (BreaksHere(w) && !IsHangingByte(byte)) {
    // Goes to the start of the next row: with 40 columns, cursor 78 becomes 80. The cursor stays
    // moved even if the next test then refuses the character.
    w->cursor = (w->cursor / w->cols + 1) * w->cols;
    if (w->cursor >= w->cells - 1) return 0;
  }
  DropGlyph(w, w->cursor);
  if (w->flags & kTextWindowTextOnly) {
    w->text[w->cursor++] = byte;
    return 1;
  }
  TextSprite* g = CreateTextSprite(byte, colours, w->shadowColours, w->dc, w->size, w->fontType, w->layerValue);
  if (!g) return 0;
  // Text and cursor change only once the sprite exists, so a failed creation does not leave a byte
  // without its glyph.
  w->text[w->cursor] = byte;
  PlaceGlyph(w, g, w->cursor);
  ++w->cursor;
  return 1;
}

int PutTextWindowWideChar(CTextWindow* w, uint16_t code, const uint32_t* colours) {
  // Two cells are needed, so the last cell alone is already too little.
  if (!Ready(w) || w->cursor >= w->cells - 1 || w->cursor < 0) return 0;
  if (code == 0) {
    w->text[w->cursor] = 0;
    w->text[w->cursor + 1] = 0;
    w->cursor += 2;
    return 1;
  }
  if (BreaksHere(w) && !MayHangWide(w, code)) {
    // Adding 2 reaches the next row from either of the last two columns: with 40 columns, 78 and
    // 79 both become 80.
    w->cursor = (w->cursor + 2) / w->cols * w->cols;
    if (w->cursor >= w->cells - 1) return 0;
  }
  // The second cell may hold the glyph of an earlier single-byte character, which would otherwise
  // show through the new one.
  DropGlyph(w, w->cursor + 1);
  DropGlyph(w, w->cursor);
  if (w->flags & kTextWindowTextOnly) {
    w->text[w->cursor] = static_cast<uint8_t>(code);
    w->text[w->cursor + 1] = static_cast<uint8_t>(code >> 8);
    w->cursor += 2;
    return 1;
  }
  TextSprite* g = CreateTextSprite(code, colours, w->shadowColours, w->dc, w->size, w->fontType, w->layerValue);
  if (!g) return 0;
  w->text[w->cursor] = static_cast<uint8_t>(code);
  w->text[w->cursor + 1] = static_cast<uint8_t>(code >> 8);
  PlaceGlyph(w, g, w->cursor);
  w->cursor += 2;
  return 1;
}

int TextWindowBackspace(CTextWindow* w) {
  if (!Ready(w)) return 0;
  if (w->cursor <= 0) return 1;
  // SetTextWindowCursor can leave the cursor beyond the last cell; it is pulled back before it
  // indexes the text.
  if (w->cursor > w->cells) w->cursor = w->cells;
  --w->cursor;
  if (w->text[w->cursor] == 0) return 1;
  // A cell with text but no sprite is taken as the second half of a two-byte character. For one in
  // cells 4 and 5, the cursor goes from 6 to 5 and then to 4, where the glyph is.
  if (!w->glyphs[w->cursor] && w->cursor > 0 && w->text[w->cursor - 1] != 0) {
    --w->cursor;
    if (!w->glyphs[w->cursor]) {
      w->text[w->cursor] = 0;
      return 1;
    }
  }
  DropGlyph(w, w->cursor);
  w->text[w->cursor] = 0;
  return 1;
}

void TextWindowNewLine(CTextWindow* w) {
  if (!Ready(w)) return;
  const int32_t next = (w->cursor / w->cols + 1) * w->cols;
  // From the last row the cursor goes to the cell count, where both placements refuse further
  // characters.
  w->cursor = next >= w->cells ? w->cells : next;
}

int32_t SetTextWindowCursor(CTextWindow* w, int32_t column, int32_t row) {
  if (!Ready(w)) return 0;
  // Only the low 16 bits count, so -1 becomes 65535 and is clamped to the far edge, not to 0. A
  // column equal to cols is allowed and means the first cell of the next row.
  int32_t c = column & 0xFFFF, r = row & 0xFFFF;
  if (c > w->cols) c = w->cols;
  if (r > w->rows) r = w->rows;
  w->cursor = r * w->cols + c;
  return 1;
}

int32_t GetTextWindowCursor(const CTextWindow* w) { return Ready(w) ? w->cursor : -1; }

void SetTextWindowFlags(CTextWindow* w, uint32_t flags) {
  if (Ready(w)) w->flags = flags;
}

uint32_t GetTextWindowFlags(const CTextWindow* w) { return Ready(w) ? w->flags : 0; }

int SetTextWindowFont(CTextWindow* w, int32_t fontType) {
  if (!Ready(w)) return 0;
  if (fontType == w->fontType) return 1;
  w->fontType = fontType;
  GameFont* font = CreateGameFont(fontType, w->size);
  // The new font is selected before the old one is deleted, so the context does not hold a deleted
  // font. Glyphs already placed are not redrawn.
  SelectGlyphFont(w->dc, font);
  DeleteGameFont(w->font);
  w->font = font;
  if (w->rubyOn) {
    DeleteGameFont(w->rubyFont);
    w->rubyFont = CreateGameFont(fontType, w->rubySize);
  }
  return 1;
}

int EnableTextWindowRuby(CTextWindow* w, int32_t rubySize, int32_t rubyOffset) {
  if (!Ready(w)) return 0;
  w->rubyOn = 1;
  w->rubySize = rubySize;
  w->rubyOffset = rubyOffset;
  DeleteGameFont(w->rubyFont);
  w->rubyFont = CreateGameFont(w->fontType, rubySize);
  return 1;
}

void SetTextWindowColor(CTextWindow* w, const uint32_t* colours) {
  if (!Ready(w) || !colours) return;
  // Affects later prints only; placed glyphs keep their colours. The top byte is masked off.
  for (int i = 0; i < 4; ++i) w->textColours[i] = colours[i] & 0xFFFFFFu;
}

void SetTextWindowShadowColor(CTextWindow* w, const uint32_t* colours) {
  if (!Ready(w) || !colours) return;
  for (int i = 0; i < 4; ++i) w->shadowColours[i] = colours[i] & 0xFFFFFFu;
}

void SetTextWindowVisible(CTextWindow* w, int32_t visible) {
  if (!Ready(w) || w->visible == visible) return;
  w->visible = visible;
  for (TextSprite* g : w->glyphs) SetTextSpriteVisible(g, visible);
  for (TextSprite* g : w->ruby) SetTextSpriteVisible(g, visible);
}

int32_t IsTextWindowVisible(const CTextWindow* w) { return Ready(w) ? w->visible : 0; }

void MoveTextWindowTo(CTextWindow* w, int32_t x, int32_t y) {
  if (!Ready(w)) return;
  MoveTextWindowBy(w, x - w->x, y - w->y);
}

void MoveTextWindowBy(CTextWindow* w, int32_t dx, int32_t dy) {
  if (!Ready(w)) return;
  w->x += dx;
  w->y += dy;
  // Sprites shift by the difference instead of being placed at their cells again, which preserves
  // centring and ruby offsets.
  for (TextSprite* g : w->glyphs) MoveTextSprite(g, dx, dy);
  for (TextSprite* g : w->ruby) MoveTextSprite(g, dx, dy);
}

void SetTextWindowAlpha(CTextWindow* w, int32_t alpha) {
  if (!Ready(w)) return;
  // The unclamped value is kept for AddTextWindowAlpha: adding 100 to 255 stores 355 and draws
  // 255, and taking 100 away again returns to 255 exactly.
  w->requestedAlpha = alpha;
  w->alpha = ClampAlpha(alpha);
  ApplyAlpha(w);
}

void AddTextWindowAlpha(CTextWindow* w, int32_t delta) {
  if (!Ready(w)) return;
  // Added as unsigned, since signed overflow would be undefined.
  SetTextWindowAlpha(w, static_cast<int32_t>(static_cast<uint32_t>(w->requestedAlpha) + static_cast<uint32_t>(delta)));
}

int32_t GetTextWindowAlpha(const CTextWindow* w) { return Ready(w) ? w->requestedAlpha : 0; }

void MarkTextWindowMessage(CTextWindow* w) {
  if (Ready(w)) w->messageMark = w->cursor;
}

// Centring places every glyph afresh, at its cell's place plus the offset of
// its row and of the block, on the axes whose flag is set. So the glyphs of
// a second print centre with the first ones, just as one print of the whole
// text would, and centring twice moves nothing.
void CenterTextWindowLines(CTextWindow* w) {
  if (!Ready(w)) return;
  const bool rows = (w->flags & kTextWindowCentreRows) != 0;
  const bool block = (w->flags & kTextWindowCentreBlock) != 0;
  if (!rows && !block) return;
  std::vector<int32_t> rowDx(static_cast<size_t>(w->rows), 0);
  std::vector<uint8_t> rowHasGlyphs(static_cast<size_t>(w->rows), 0);
  int32_t firstCell = -1, lastCell = -1;
  for (int32_t row = 0; row < w->rows; ++row) {
    int32_t first = -1, last = -1;
    for (int32_t c = 0; c < w->cols; ++c) {
      if (w->glyphs[row * w->cols + c]) {
        if (first < 0) first = row * w->cols + c;
        last = row * w->cols + c;
      }
    }
    if (first < 0) continue;
    rowHasGlyphs[row] = 1;
    if (firstCell < 0) firstCell = first;
    lastCell = last;
    const int32_t n = last - first + 1;
    // Counted from first to last glyph cell, plus one glyph. Three full-width characters sit in
    // cells 0, 2 and 4, so n is 5; at half pitch 13 and size 24 the width is 52 + 24 = 76.
    const int32_t width = static_cast<int32_t>(static_cast<float>(n - 1) * w->halfPitch) + w->size;
    rowDx[row] = (w->w - width) / 2;
  }
  if (firstCell < 0) return;
  int32_t dy = 0;
  // Empty rows between the first and the last used row count as used.
  const int32_t used = lastCell / w->cols - firstCell / w->cols + 1;
  if (used != w->rows) {
    const int32_t k = w->rows - used;
    // With two free rows, line pitch 30 and size 20, the block moves down (10 * 1 + 2 * 20) / 2 =
    // 25.
    dy = ((w->linePitch - w->size) * (k - 1) + k * w->size) / 2;
  }
  for (int32_t cell = 0; cell < w->cells; ++cell) {
    TextSprite* g = w->glyphs[cell];
    if (!g) continue;
    int32_t x = 0, y = 0;
    // An axis whose flag is not set keeps the sprite's present coordinate.
    GetTextSpritePosition(g, &x, &y);
    if (rows) x = TextCellX(w, cell) + rowDx[cell / w->cols];
    if (block) y = TextCellY(w, cell) + dy;
    SetTextSpritePosition(g, x, y);
  }
  for (size_t i = 0; i < w->ruby.size(); ++i) {
    TextSprite* g = w->ruby[i];
    if (!g) continue;
    int32_t x = 0, y = 0;
    GetTextSpritePosition(g, &x, &y);
    const int32_t homeY = w->y + w->rubyHome[i].dy;
    if (rows) {
      // The row whose line the ruby stands above: strictly between the row
      // before's top and this row's top.
      x = w->x + w->rubyHome[i].dx;
      const int64_t above = static_cast<int64_t>(homeY) - w->y;
      // Division rounding down, then one row on. At line pitch 30 and ruby offset 10, ruby over
      // row 1 lies at 20 and gives row 1, and ruby over row 0 lies at -10 and gives row 0. Ruby
      // exactly level with a row's top fails the strict test and gets no row offset.
      const int64_t row = above >= 0 ? above / w->linePitch + 1 : -((-above + w->linePitch - 1) / w->linePitch) + 1;
      if (row >= 0 && row < w->rows && rowHasGlyphs[static_cast<size_t>(row)] && above > (row - 1) * w->linePitch &&
          above < row * w->linePitch) {
        x += rowDx[static_cast<size_t>(row)];
      }
    }
    if (block) y = homeY + dy;
    SetTextSpritePosition(g, x, y);
  }
}

// --- numbers --------------------------------------------------------------

int WriteNumberDigits(CTextWindow* w, int32_t value, const uint32_t* colours, int fullWidth) {
  if (!Ready(w)) return 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    if (!PutMinus(w, colours, fullWidth)) return 0;
    // Unsigned, so that the most negative value has its magnitude too.
    magnitude = 0u - magnitude;
  }
  // Zero needs its own case, as the loop below skips leading zeros and would print nothing.
  if (magnitude == 0) return PutDigit(w, 0, colours, fullWidth);
  bool started = false;
  for (uint32_t div = 1000000000u; div > 0; div /= 10) {
    const int d = static_cast<int>(magnitude / div % 10);
    if (d == 0 && !started) continue;
    started = true;
    if (!PutDigit(w, d, colours, fullWidth)) return 0;
  }
  return 1;
}

// The sign uses up one of the digits: -7 in 3 digits prints -07, and 1234 in 2 digits prints 34.
// Returns the characters placed, or 0 on failure, even if some were already printed.
int WritePaddedNumberDigits(CTextWindow* w, int32_t value, int32_t digits, const uint32_t* colours, int fullWidth) {
  if (!Ready(w)) return 0;
  int placed = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    if (digits < 2) return 0;
    if (!PutMinus(w, colours, fullWidth)) return 0;
    ++placed;
    --digits;
    magnitude = 0u - magnitude;
  }
  if (digits <= 0) return 0;
  // Places above the ninth are filled with 0, which keeps div at 100000000 or less.
  while (digits > 9) {
    if (!PutDigit(w, 0, colours, fullWidth)) return 0;
    ++placed;
    --digits;
  }
  uint32_t div = 1;
  for (int32_t i = 1; i < digits; ++i) div *= 10;
  // A value with more digits than asked shows its last ones.
  for (; div > 0; div /= 10) {
    if (!PutDigit(w, static_cast<int>(magnitude / div % 10), colours, fullWidth)) return 0;
    ++placed;
  }
  return placed;
}

int PrintTextWindowNumber(CTextWindow* w, int32_t value, int fullWidth) {
  if (!Ready(w)) return 0;
  return WriteNumberDigits(w, value, w->textColours, fullWidth);
}

int PrintTextWindowPaddedNumber(CTextWindow* w, int32_t value, int32_t digits, int fullWidth) {
  if (!Ready(w)) return 0;
  return WritePaddedNumberDigits(w, value, digits, w->textColours, fullWidth);
}

// --- printing -------------------------------------------------------------

int PrintTextWindowRuby(CTextWindow* w, const char* text, int* consumed) {
  // Both parts are parsed before anything is printed, so a malformed ruby leaves the window
  // unchanged. It answers -1, because 0 is a possible count.
  if (!Ready(w) || !text) return -1;
  const int32_t startCell = w->cursor;
  RubyText base, rubyText;
  const int baseBytes = CopyRubyPart(text, '|', true, &base);
  if (baseBytes < 0) return -1;
  const int rubyBytes = CopyRubyPart(text + baseBytes, '}', false, &rubyText);
  if (rubyBytes < 0) return -1;
  *consumed = baseBytes + rubyBytes;
  // Read before the base prints, so the ruby can be tied to the point in the reveal where its base
  // begins.
  const int32_t noted = w->reveal ? w->reveal->nextStart : 0;
  // Printed as not final, so centring and the reveal wait for the end of the surrounding string.
  // With ruby off, the base still appears.
  const int count = PrintTextWindowString(w, base.bytes, 0);
  if (w->rubyOn) PlaceRuby(w, startCell, noted, base, rubyText);
  return count;
}

// Returns the characters printed, or 0 once an ordinary character finds no room; that early return
// also skips the final centring and reveal. Colour codes change a local copy, so they last for
// this call only.
int PrintTextWindowString(CTextWindow* w, const char* text, int final) {
  if (!Ready(w) || !text) return 0;
  uint32_t colours[4];
  std::memcpy(colours, w->textColours, sizeof colours);
  int count = 0;
  const char* p = text;
  while (*p) {
    if (p[0] == '\\') {
      const char e = p[1];
      int n = 0;
      switch (e) {
        case 'C':
        case 'c': {
          const uint32_t v = ReadHex(p + 2, &n);
          for (uint32_t& c : colours) c = v;
          p += 2 + n;
          continue;
        }
        case 'F':
        case 'f': {
          // An upper-case F prints full-width digits, a lower-case one half-width digits. The
          // whole number adds one to the count.
          const uint32_t index = ReadDecimal(p + 2, &n);
          p += 2 + n;
          // A variable outside the bank prints nothing.
          if (index < static_cast<uint32_t>(kVariableBankSize) &&
              WriteNumberDigits(w, g_VarBank1[index], colours, e == 'F')) {
            ++count;
          }
          continue;
        }
        case 'G':
        case 'S':
        case 'g':
        case 's': {
          const uint16_t code = SpecialCode(ReadDecimal(p + 2, &n));
          p += 2 + n;
          // Unlike ordinary characters, one that cannot be placed is passed over and the print
          // goes on.
          if (PutTextWindowWideChar(w, code, colours)) ++count;
          continue;
        }
        case 'N':
        case 'n':
        case 'R':
        case 'r':
          TextWindowNewLine(w);
          p += 2;
          continue;
        case 'Y':
        case 'y':
          // The name is a print of its own, in the window's colours.
          count += PrintPlainText(w, g_PlayerName.currentName, sizeof g_PlayerName.currentName, w->textColours);
          p += 2;
          continue;
        case '\\':
          if (!PutTextWindowChar(w, '\\', colours)) return 0;
          p += 2;
          continue;
        case '{': {
          const int got = PrintTextWindowRuby(w, p + 2, &n);
          // A malformed ruby ends the whole print.
          if (got < 0) return 0;
          count += got;
          p += 2 + n;
          continue;
        }
        // An unknown code is not swallowed: the backslash falls through and prints as an ordinary
        // character.
        default: break;
      }
    }
    const uint16_t two = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
    if (IsLeadByte(two)) {
      if (!PutTextWindowWideChar(w, two, colours)) return 0;
      ++count;
      // A lead byte at the very end is placed alone and ends the text.
      if (p[1] == 0) break;
      p += 2;
    } else {
      if (!PutTextWindowChar(w, static_cast<uint8_t>(p[0]), colours)) return 0;
      ++count;
      p += 1;
    }
  }
  if (final) {
    // Centring comes first, so the glyphs have their final places when the reveal starts.
    if (w->flags & (kTextWindowCentreRows | kTextWindowCentreBlock)) CenterTextWindowLines(w);
    if ((w->flags & kTextWindowLoopReveal) && g_TextSpeed != 0) StartTextReveal(w);
  }
  return count;
}
