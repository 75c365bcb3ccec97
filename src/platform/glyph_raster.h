// Glyph outlines in the form the engine's text code expects from the
// system: 8-bit grey bitmaps of 65 levels (0 to 64), rows padded to 4 bytes,
// with the black box, the origin (left bearing, top above the baseline) and
// the advance; fonts chosen by face name with weight, slant and pitch hints.
// Every function is safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct FontFace;  // one font at one pixel size

struct FontRequest {
  const char* faceName = nullptr;  // UTF-8; null or empty: the fallback family only
  int pixelHeight = 0;             // character height (em) in pixels
  int weight = 400;                // 400 regular, 700 bold
  bool italic = false;
  bool fixedPitch = false;  // as the face table says; every face gets half-em letters
  bool serif = false;       // fall back to a serif family instead of sans
};

struct GlyphMetrics {
  uint32_t blackBoxX = 0, blackBoxY = 0;  // bitmap width and height
  int32_t originX = 0, originY = 0;       // left bearing; top above the baseline
  int32_t advanceX = 0;                   // pen advance in pixels
};

struct FontMetrics {
  int32_t ascent = 0, descent = 0, height = 0;
};

// A font through fontconfig (the face, then CJK fallbacks); null when no font
// file can be opened at all.
FontFace* OpenFont(const FontRequest& request);
// A font file opened directly (tests and overrides).
FontFace* OpenFontFile(const char* path, int index, const FontRequest& request);
void CloseFont(FontFace* face);

bool GetFontMetrics(FontFace* face, FontMetrics* out);

// Row bytes of a grey bitmap of the given width.
inline uint32_t GreyRowBytes(uint32_t width) { return (width + 3) & ~3u; }

// The outline of one Unicode character as a grey bitmap of levels 0 to 64.
// Returns the bitmap's size in bytes (row bytes x rows), 0 for a character
// with no outline (a space, a missing glyph). With a buffer of at least that
// size the bitmap is written, top row first; a smaller buffer gets only the
// metrics. `metrics` may be null.
uint32_t GetGlyphGrey8(FontFace* face, char32_t ch, GlyphMetrics* metrics, uint8_t* buffer, size_t bufferSize);

// Plain 8-bit coverage straight from the rasteriser (0 to 255, rows of the
// bitmap width), for comparing costs; returns the byte count.
uint32_t RenderGlyphCoverage(FontFace* face, char32_t ch, uint8_t* buffer, size_t bufferSize);

// Closes the font library and the cached matches (process end, tests).
void ShutdownGlyphRaster();

}  // namespace platform
