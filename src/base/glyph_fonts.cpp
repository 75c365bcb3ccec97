/*
 * Opens fonts through a replaceable table of functions and draws character codes into width x
 * height coverage cells. RasterizeGlyph takes the font selected in a context and asks the glyph
 * cache first; on a miss it converts the code to Unicode, fetches the grey bitmap, fits it into
 * the cell and stores the result. Contexts only point at fonts and do not free them. The default
 * font and its context are kept together in g_DefaultGlyphFont and are released together.
 */
#include "base/glyph_fonts.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/glyph_cache.h"
#include "platform/codepage.h"
#include "platform/glyph_raster.h"

DefaultGlyphFont g_DefaultGlyphFont;

namespace {

const GlyphSource kPlatformSource = {&platform::OpenFont, &platform::CloseFont, &platform::GetFontMetrics,
                                     &platform::GetGlyphGrey8};
const GlyphSource* g_GlyphSource = &kPlatformSource;

struct FaceRow {
  const char* nameBytes;  // as the game passes them to the system
  platform::CodePage codePage;
  bool fixedPitch;
  bool serif;
  bool alwaysBold;
};

// Faces 1 to 6: the two gothic and two mincho faces in Shift-JIS bytes, and
// the GBK name of the hei face twice.
const FaceRow kFaces[6] = {
    {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", platform::CodePage::kCp932, true, false, false},
    {"\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", platform::CodePage::kCp932, false, false, false},
    {"\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", platform::CodePage::kCp932, true, true, false},
    {"\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9", platform::CodePage::kCp932, false, true, false},
    {"\xBA\xDA\xCC\xE5", platform::CodePage::kCp936, false, false, true},
    {"\xBA\xDA\xCC\xE5", platform::CodePage::kCp936, false, false, true},
};

}  // namespace

void UseGlyphSource(const GlyphSource* source) {
  g_GlyphSource = source ? source : &kPlatformSource;
  // The cache key does not name the source, so cells drawn by the previous one would otherwise
  // still be returned.
  ClearGlyphCache();
}

bool DescribeGameFont(int32_t fontType, int32_t size, platform::FontRequest* out, char* faceUtf8, size_t faceBytes) {
  const uint32_t face = static_cast<uint32_t>(fontType) & 0xFFFF;
  if (face < 1 || face > 6 || !out || !faceUtf8 || faceBytes == 0) return false;
  const FaceRow& row = kFaces[face - 1];
  const std::string name = platform::MultibyteToUtf8(row.nameBytes, row.codePage);
  std::strncpy(faceUtf8, name.c_str(), faceBytes - 1);
  faceUtf8[faceBytes - 1] = '\0';
  out->faceName = faceUtf8;
  out->pixelHeight = size;
  // Type 0x10003 is face 3 with the bold bit, so its weight is 700; faces 5 and 6 get 700 without
  // the bit too.
  out->weight = (row.alwaysBold || (fontType & kFontTypeBold)) ? 700 : 400;
  out->italic = (fontType & kFontTypeItalic) != 0;
  out->fixedPitch = row.fixedPitch;
  out->serif = row.serif;
  return true;
}

GameFont* CreateGameFont(int32_t fontType, int32_t size) {
  platform::FontRequest request;
  char face[64];
  if (size <= 0) return nullptr;
  if (!DescribeGameFont(fontType, size, &request, face, sizeof face)) {
    // No face of that number: the system draws with its default face, the
    // plain sans family, whatever the style bits say.
    request = platform::FontRequest{};
    request.pixelHeight = size;
  }
  platform::FontFace* handle = g_GlyphSource->openFont(request);
  if (!handle) return nullptr;
  GameFont* font = new GameFont;
  font->face = handle;
  font->source = g_GlyphSource;
  font->fontType = fontType;
  font->size = size;
  platform::FontMetrics metrics;
  // If the metrics cannot be had, the font is still returned and its ascent stays 0.
  if (g_GlyphSource->fontMetrics(handle, &metrics)) font->ascent = metrics.ascent;
  return font;
}

void DeleteGameFont(GameFont* font) {
  if (!font) return;
  font->source->closeFont(font->face);
  delete font;
}

GlyphContext* CreateGlyphContext() { return new GlyphContext; }

void DeleteGlyphContext(GlyphContext* dc) { delete dc; }

GameFont* SelectGlyphFont(GlyphContext* dc, GameFont* font) {
  if (!dc) return nullptr;
  GameFont* before = dc->font;
  dc->font = font;
  return before;
}

int SetDefaultGlyphFont(int32_t fontType, int32_t size) {
  GameFont* font = CreateGameFont(fontType, size);
  if (!font) return 0;
  if (!g_DefaultGlyphFont.dc) g_DefaultGlyphFont.dc = CreateGlyphContext();
  // Selecting the new font before deleting the old one keeps the context from pointing at a freed
  // font. When creation fails, the return above leaves the old default in place.
  SelectGlyphFont(g_DefaultGlyphFont.dc, font);
  DeleteGameFont(g_DefaultGlyphFont.font);
  g_DefaultGlyphFont.font = font;
  g_DefaultGlyphFont.size = size;
  return 1;
}

int FreeDefaultGlyphFont() {
  DeleteGlyphContext(g_DefaultGlyphFont.dc);
  DeleteGameFont(g_DefaultGlyphFont.font);
  // Dropping the freed pointers lets this be called again, or before a default was ever set.
  g_DefaultGlyphFont = DefaultGlyphFont{};
  return 1;
}

char32_t GlyphCodeToUnicode(uint16_t code) {
  if (code < 0x100) return code < 0x80 ? code : 0;  // other single bytes have no glyph
  // The system takes the character with its bytes swapped: first byte high.
  const uint16_t swapped = static_cast<uint16_t>((code << 8) | (code >> 8));
  // The GBK bytes BA DA arrive as 0xDABA, first byte low, and are passed on as 0xBADA.
  return platform::CharCodeToUtf32(swapped, platform::CodePage::kCp936);
}

void RasterizeGlyph(int doubleByte, int32_t height, int32_t width, uint16_t code, uint8_t* buffer, GlyphContext* dc) {
  if (!buffer || height <= 0 || width <= 0) return;
  // Cleared before the font is checked, so a context without a font yields a blank cell, not old
  // contents.
  std::memset(buffer, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
  GameFont* font = dc ? dc->font : nullptr;
  if (!font || !font->face) return;
  const GlyphCacheKey key{font->fontType, font->size, code, doubleByte ? 1 : 0, width, height};
  if (LookupCachedGlyph(key, buffer)) return;
  const char32_t ch = GlyphCodeToUnicode(doubleByte ? code : static_cast<uint16_t>(code & 0xFF));
  platform::GlyphMetrics m;
  const uint32_t size = g_GlyphSource->glyphGrey8(font->face, ch, &m, nullptr, 0);
  // The call without a buffer only asked for the size. A character with nothing to draw is cached
  // as a blank cell, which saves asking again.
  if (size == 0 || m.blackBoxX == 0) {
    StoreCachedGlyph(key, buffer);
    return;
  }
  std::vector<uint8_t> bits(size + 4, 0);
  const uint32_t got = g_GlyphSource->glyphGrey8(font->face, ch, &m, bits.data(), bits.size());
  const int32_t rowBytes = static_cast<int32_t>(platform::GreyRowBytes(m.blackBoxX));
  // Nothing is cached here, so the next request for this glyph tries again.
  if (got == 0 || got > bits.size() || rowBytes <= 0) return;
  int32_t rows = static_cast<int32_t>(got / static_cast<uint32_t>(rowBytes));
  // Rows from the top of the black box; a bitmap short of rows sits lower.
  int32_t top = font->ascent - m.originY;
  if (rows < static_cast<int32_t>(m.blackBoxY)) top += static_cast<int32_t>(m.blackBoxY) - rows;
  if (top < 0) top = 0;
  if (rows > height) rows = height;
  // A bitmap that would pass the bottom is moved up, not cut: with height 16, top 2 and 16 rows,
  // top becomes 0.
  if (top + rows > height) top = height - rows;
  int32_t left = m.originX;
  int32_t cols = static_cast<int32_t>(m.blackBoxX);
  int32_t skipCols = 0;
  if (cols > width) cols = width;
  if (left + cols > width) left = width - cols;
  // Columns left of the cell are skipped: originX -2 with 10 columns gives skipCols 2, cols 8 and
  // left 0.
  if (left < 0) {
    skipCols = -left;
    cols += left;
    left = 0;
  }
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* src = bits.data() + static_cast<size_t>(y) * rowBytes + skipCols;
    uint8_t* dst = buffer + static_cast<size_t>(top + y) * width + left;
    for (int32_t x = 0; x < cols; ++x) {
      const uint8_t v = src[x];
      // Levels are scaled by 4, so 63 becomes 252; 64 would give 256, which does not fit a byte,
      // hence the cap at 255.
      dst[x] = v >= 64 ? 255 : static_cast<uint8_t>(v * 4);
    }
  }
  StoreCachedGlyph(key, buffer);
}

void ResetGlyphFonts() {
  FreeDefaultGlyphFont();
  UseGlyphSource(nullptr);
}
