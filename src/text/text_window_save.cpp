// The text-window block of a save: every window of layer value 0 with its
// text and the colours of each glyph. Ruby, the cursor, the mark, the alpha
// and the reveal are not kept.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/multibyte.h"
#include "text/text_windows.h"

namespace {

struct SavedWindow {
  int32_t visible, id, fontType;
  uint32_t flags;
  int32_t cols, rows, w, h;
  uint32_t textColours[4], shadowColours[4];
  float halfPitch;
  int32_t linePitch, x, y, size, cursor, rubySize, rubyOffset;
  uint8_t rubyOn;
  std::vector<uint8_t> text;
  std::vector<uint8_t> present;
  std::vector<uint32_t> colours;  // 4 per cell
};

// The field order here is the block's layout, and ReadWindow follows it step for step. A cell with
// no glyph still writes a full record, flag 0 and four zero colours, so the records stay of equal
// length.
void WriteWindow(ByteWriter& out, const CTextWindow* w) {
  out.I32(w->visible);
  out.I32(w->id);
  out.I32(w->fontType);
  out.U32(w->flags);
  out.I32(w->cols);
  out.I32(w->rows);
  out.I32(w->w);
  out.I32(w->h);
  for (uint32_t c : w->textColours) out.U32(c);
  for (uint32_t c : w->shadowColours) out.U32(c);
  out.F32(w->halfPitch);
  out.I32(w->linePitch);
  out.I32(w->x);
  out.I32(w->y);
  out.I32(w->size);
  out.I32(w->cursor);
  out.I32(w->rubySize);
  out.I32(w->rubyOffset);
  out.U8(w->rubyOn);
  out.Zeros(3);
  out.Raw(w->text.data(), static_cast<size_t>(w->cells));
  for (int32_t k = 0; k < w->cells; ++k) {
    TextSprite* g = w->glyphs[k];
    uint32_t colours[4] = {};
    if (g) GetTextSpriteColors(g, colours);
    out.U32(g ? 1u : 0u);
    for (uint32_t c : colours) out.U32(c);
  }
}

// On false the record is left part-filled and must not be used. The vectors are resized for each
// window, so one record can be read into again.
bool ReadWindow(ByteReader& in, SavedWindow* s) {
  if (!in.I32(s->visible) || !in.I32(s->id) || !in.I32(s->fontType) || !in.U32(s->flags) || !in.I32(s->cols) ||
      !in.I32(s->rows) || !in.I32(s->w) || !in.I32(s->h)) {
    return false;
  }
  for (uint32_t& c : s->textColours) {
    if (!in.U32(c)) return false;
  }
  for (uint32_t& c : s->shadowColours) {
    if (!in.U32(c)) return false;
  }
  if (!in.F32(s->halfPitch) || !in.I32(s->linePitch) || !in.I32(s->x) || !in.I32(s->y) || !in.I32(s->size) ||
      !in.I32(s->cursor) || !in.I32(s->rubySize) || !in.I32(s->rubyOffset) || !in.U8(s->rubyOn) || !in.Skip(3)) {
    return false;
  }
  // The grid must be the one the window's geometry gives, or the cell
  // records would not line up with the cells.
  if (!std::isfinite(s->halfPitch) || s->halfPitch < 0.5f || s->halfPitch > 1e6f) return false;
  // NewTextWindow keeps half the pitch as a float, so doubling gives it back: 25 is kept as 12.5
  // and returns 25. The range check above keeps the cast within int32_t.
  const int32_t pitch = static_cast<int32_t>(s->halfPitch * 2);
  if (pitch <= 0 || s->linePitch <= 0 || s->size < 0 || s->size > s->w || s->size > s->h) return false;
  // The same sums as in NewTextWindow. The comparison with the stored 32-bit counts comes before
  // the product, so cols * rows is formed only from values whose product fits 64 bits.
  const int64_t cols = 2 * (static_cast<int64_t>(s->w - s->size) / pitch) + 2;
  const int64_t rows = static_cast<int64_t>(s->h - s->size) / s->linePitch + 1;
  if (cols != s->cols || rows != s->rows || cols * rows > kMaxTextWindowCells) return false;
  const size_t cells = static_cast<size_t>(cols * rows);
  // Checked before the vectors grow, so a cell count larger than the block costs no memory.
  // Dividing the remainder avoids multiplying the count, and the reads below go unchecked on the
  // strength of this test.
  if (!in.Has(cells) || (in.Remaining() - cells) / TextWindowSaveBlock::kCellRecordBytes < cells) return false;
  s->text.resize(cells);
  in.Bytes(s->text.data(), cells);
  s->present.resize(cells);
  s->colours.resize(cells * 4);
  for (size_t k = 0; k < cells; ++k) {
    uint32_t present = 0;
    in.U32(present);
    s->present[k] = present == 1 ? 1 : 0;
    for (int i = 0; i < 4; ++i) in.U32(s->colours[k * 4 + i]);
  }
  return true;
}

void RestoreWindow(const SavedWindow& s) {
  TextWindowDesc d;
  d.fontType = s.fontType;
  d.id = s.id;
  d.x = s.x;
  d.y = s.y;
  d.w = s.w;
  d.h = s.h;
  d.pitch = static_cast<int32_t>(s.halfPitch * 2);
  d.linePitch = s.linePitch;
  d.size = s.size;
  d.flags = s.flags;
  std::memcpy(d.textColours, s.textColours, sizeof d.textColours);
  std::memcpy(d.shadowColours, s.shadowColours, sizeof d.shadowColours);
  const int32_t id = CreateTextWindow(d, 0);
  // -1 reports a failed creation, yet a saved window may have the id -1 itself; then the lookup
  // decides.
  CTextWindow* w = id == -1 && s.id != -1 ? nullptr : FindTextWindow(id);
  if (!w) return;
  if (s.rubyOn) EnableTextWindowRuby(w, s.rubySize, s.rubyOffset);
  for (int32_t row = 0; row < s.rows; ++row) {
    for (int32_t col = 0; col < s.cols; ++col) {
      const size_t k = static_cast<size_t>(row) * s.cols + col;
      if (!s.present[k]) continue;
      // The cursor is set for each glyph, since blanks are skipped and line breaks move it. Cell
      // order matters: MayHangWide lets some characters into the last columns only when the same
      // character already stands before them.
      SetTextWindowCursor(w, col, row);
      const uint32_t* colours = &s.colours[k * 4];
      const size_t left = s.text.size() - k;
      if (IsLeadByteAt(reinterpret_cast<const char*>(&s.text[k]), left) && left >= 2) {
        PutTextWindowWideChar(w, static_cast<uint16_t>(s.text[k] | (s.text[k + 1] << 8)), colours);
      } else {
        // Single bytes go through the single-byte placement, so closing
        // punctuation stays in the hanging cells where it was.
        PutTextWindowChar(w, s.text[k], colours);
      }
    }
  }
  // Positions are not in the block, so centred lines are worked out again from the cells.
  if (s.flags != 0) CenterTextWindowLines(w);
  SetTextWindowVisible(w, s.visible);
}

}  // namespace

// With a null out nothing is written and the byte count is returned, so a caller can ask for the
// size first. Both loops must pick the same windows, or the count at the head would disagree with
// the records.
uint32_t SaveTextWindows(ByteWriter* out) {
  uint32_t count = 0;
  uint64_t size = TextWindowSaveBlock::kCountBytes;
  for (int i = 0; i < g_TextWindowCount && i < kTextWindowSlots; ++i) {
    const CTextWindow* w = g_TextWindows[i];
    if (!w || w->layerValue != 0) continue;
    ++count;
    size += TextWindowSaveBlock::WindowBytes(w->cells);
  }
  if (!out) return static_cast<uint32_t>(size);
  const size_t before = out->Size();
  out->Reserve(static_cast<size_t>(size));
  out->U32(count);
  for (int i = 0; i < g_TextWindowCount && i < kTextWindowSlots; ++i) {
    const CTextWindow* w = g_TextWindows[i];
    if (w && w->layerValue == 0) WriteWindow(*out, w);
  }
  return static_cast<uint32_t>(out->Size() - before);
}

int CheckTextWindows(ByteReader& block) {
  uint32_t count;
  if (!block.U32(count) || count > static_cast<uint32_t>(kMaxLiveTextWindows)) return 0;
  SavedWindow s;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadWindow(block, &s)) return 0;
  }
  return 1;
}

// Every record is read and checked before the first window is created, so a bad block returns 0
// with the live windows as they were.
int LoadTextWindows(ByteReader& block) {
  uint32_t count;
  if (!block.U32(count) || count > static_cast<uint32_t>(kMaxLiveTextWindows)) return 0;
  std::vector<SavedWindow> windows(count);
  for (SavedWindow& s : windows) {
    if (!ReadWindow(block, &s)) return 0;
  }
  for (const SavedWindow& s : windows) RestoreWindow(s);
  return 1;
}
