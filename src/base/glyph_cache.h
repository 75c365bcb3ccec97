// A bounded cache of rasterised cells, shared by every caller of the glyph
// rasteriser (text windows and the image worker), so that a character drawn
// once at a size and font type is not rasterised again.
#pragma once

#include <cstddef>
#include <cstdint>

struct GlyphCacheKey {
  int32_t fontType;
  int32_t fontSize;
  uint16_t code;
  int32_t doubleByte;
  int32_t width, height;
};

constexpr size_t kGlyphCacheEntries = 4096;

// Copies a cached cell into buffer (width x height bytes); false when absent.
bool LookupCachedGlyph(const GlyphCacheKey& key, uint8_t* buffer);
void StoreCachedGlyph(const GlyphCacheKey& key, const uint8_t* buffer);
void ClearGlyphCache();
size_t GlyphCacheSize();
