// A glyph source that outlines nothing, for targets that print text: the run
// costs the layout alone and never reaches the system's fonts.
#pragma once

#include "base/glyph_fonts.h"
#include "platform/glyph_raster.h"

inline int g_FuzzBlankFace;

inline const GlyphSource kFuzzBlankGlyphs = {
    [](const platform::FontRequest&) { return reinterpret_cast<platform::FontFace*>(&g_FuzzBlankFace); },
    [](platform::FontFace*) {},
    [](platform::FontFace*, platform::FontMetrics* out) {
      out->ascent = 10;
      return true;
    },
    [](platform::FontFace*, char32_t, platform::GlyphMetrics* m, uint8_t*, size_t) -> uint32_t {
      if (m) *m = platform::GlyphMetrics{};
      return 0;
    },
};
