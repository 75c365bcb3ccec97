// Fonts of the six font types, the glyph contexts that hold a selected font,
// the default measuring font and the glyph rasteriser that turns a character
// code into a coverage bitmap. Safe to call from the image worker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
struct FontFace;
struct FontRequest;
struct GlyphMetrics;
struct FontMetrics;
}  // namespace platform

// Font type (style word): face in the low 16 bits, bit 16 bold, bit 17 italic.
constexpr uint32_t kFontTypeBold = 0x10000;
constexpr uint32_t kFontTypeItalic = 0x20000;
constexpr int kMaxGlyphSize = 256;
// The sizes a glyph can be drawn at; the default glyph font a save carries
// is held to them.
constexpr bool IsGlyphFontSizeInRange(int32_t size) { return size >= 1 && size <= kMaxGlyphSize; }

struct GlyphSource;

struct GameFont {
  platform::FontFace* face = nullptr;
  // What opened the face, and so closes it: tests swap the source while
  // fonts opened before are still alive.
  const GlyphSource* source = nullptr;
  int32_t fontType = 0;
  int32_t size = 0;
  int32_t ascent = 0;
};

// What a glyph is drawn through: the font selected into it (may be null, as
// a context whose font could not be made draws nothing).
struct GlyphContext {
  GameFont* font = nullptr;
};

struct DefaultGlyphFont {
  GameFont* font = nullptr;
  GlyphContext* dc = nullptr;
  int32_t size = 0;
};
extern DefaultGlyphFont g_DefaultGlyphFont;

// Where outlines come from: the platform's rasteriser, or a fake with fixed
// metrics that tests put in its place (UseGlyphSource).
struct GlyphSource {
  platform::FontFace* (*openFont)(const platform::FontRequest& request);
  void (*closeFont)(platform::FontFace* face);
  bool (*fontMetrics)(platform::FontFace* face, platform::FontMetrics* out);
  uint32_t (*glyphGrey8)(platform::FontFace* face, char32_t ch, platform::GlyphMetrics* metrics, uint8_t* buffer,
                         size_t bufferSize);
};
// Null puts the platform's rasteriser back. Clears the glyph cache.
void UseGlyphSource(const GlyphSource* source);

// The font request of a font type at a size; false for a face outside 1-6.
bool DescribeGameFont(int32_t fontType, int32_t size, platform::FontRequest* out, char* faceUtf8, size_t faceBytes);
// A face outside 1-6 gets the default sans face; null for a size of 0 or
// less or when no font can be opened.
GameFont* CreateGameFont(int32_t fontType, int32_t size);
void DeleteGameFont(GameFont* font);

GlyphContext* CreateGlyphContext();
void DeleteGlyphContext(GlyphContext* dc);
// Selects a font (null allowed); returns the one selected before.
GameFont* SelectGlyphFont(GlyphContext* dc, GameFont* font);

int SetDefaultGlyphFont(int32_t fontType, int32_t size);
int FreeDefaultGlyphFont();

// Fills buffer (width x height bytes) with the coverage (0-255) of the code
// drawn through the context's font, clipped into the cell.
void RasterizeGlyph(int doubleByte, int32_t height, int32_t width, uint16_t code, uint8_t* buffer, GlyphContext* dc);

// The Unicode character of a code (double-byte: first byte low), 0 for none.
char32_t GlyphCodeToUnicode(uint16_t code);

// Puts the fonts, the source and the cache back to their start state.
void ResetGlyphFonts();
