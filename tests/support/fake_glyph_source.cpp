/*
 * Supplies a table of glyph callbacks that draw solid blocks, so text layout can be tested with
 * known numbers. Install hands the table to UseGlyphSource, and the callbacks share two counters
 * that tests read back.
 */
#include "support/fake_glyph_source.h"

#include <cstring>

#include "platform/glyph_raster.h"

namespace fakeglyphs {

namespace {

struct FakeFace {
  int size;
};

int g_Open = 0;
int g_Rasterised = 0;

platform::FontFace* Open(const platform::FontRequest& r) {
  if (r.pixelHeight <= 0) return nullptr;
  ++g_Open;
  return reinterpret_cast<platform::FontFace*>(new FakeFace{r.pixelHeight});
}

void Close(platform::FontFace* f) {
  if (!f) return;
  --g_Open;
  delete reinterpret_cast<FakeFace*>(f);
}

bool Metrics(platform::FontFace* f, platform::FontMetrics* out) {
  const int size = reinterpret_cast<FakeFace*>(f)->size;
  out->ascent = size * 7 / 8;
  out->descent = size - out->ascent;
  out->height = size;
  return true;
}

uint32_t Grey8(platform::FontFace* f, char32_t ch, platform::GlyphMetrics* m, uint8_t* buffer, size_t n) {
  if (m) *m = platform::GlyphMetrics{};
  if (ch == 0 || ch == U' ') return 0;
  const int size = reinterpret_cast<FakeFace*>(f)->size;
  // Characters below 0x80 take half a cell, rounded up. At size 24 they are 12 - 2 = 10 wide and
  // others 22, all with 22 rows; a size of 2 or less leaves no block.
  const int width = (ch < 0x80 ? (size + 1) / 2 : size) - 2;
  const int rows = size - 2;
  if (width <= 0 || rows <= 0) return 0;
  const uint32_t rowBytes = platform::GreyRowBytes(static_cast<uint32_t>(width));
  const uint32_t bytes = rowBytes * static_cast<uint32_t>(rows);
  if (m) {
    m->blackBoxX = static_cast<uint32_t>(width);
    m->blackBoxY = static_cast<uint32_t>(rows);
    m->originX = 1;
    m->originY = size * 7 / 8 - 1;
    m->advanceX = width + 2;
  }
  // A call without a large enough buffer only learns the size in bytes and is not counted as
  // rasterised.
  if (buffer && n >= bytes) {
    ++g_Rasterised;
    std::memset(buffer, 0, bytes);
    for (int y = 0; y < rows; ++y) std::memset(buffer + y * rowBytes, kLevel, static_cast<size_t>(width));
  }
  return bytes;
}

const GlyphSource kFake = {&Open, &Close, &Metrics, &Grey8};

}  // namespace

void Install() {
  // g_Open is not reset, because fonts opened earlier still count down when closed.
  g_Rasterised = 0;
  UseGlyphSource(&kFake);
}
void Uninstall() { UseGlyphSource(nullptr); }
int OpenFonts() { return g_Open; }
int Rasterised() { return g_Rasterised; }

}  // namespace fakeglyphs
