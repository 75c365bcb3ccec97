// A glyph source with fixed metrics in place of the system's fonts: every
// character but the space is a solid block one pixel in from its cell, the
// ascent is 7/8 of the size. Fonts are counted so that tests see leaks.
#pragma once

#include "base/glyph_fonts.h"

namespace fakeglyphs {

// Installs the fake source (UseGlyphSource); Uninstall puts the system's back.
void Install();
void Uninstall();
int OpenFonts();
int Rasterised();  // outlines asked for with a buffer

// The coverage every covered pixel of a fake glyph gets.
constexpr int kLevel = 64;

}  // namespace fakeglyphs
