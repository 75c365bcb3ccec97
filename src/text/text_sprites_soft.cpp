/*
 * Keeps glyph sprites as bitmaps in memory and blends them into the software frame.
 * CreateTextSpriteSoft rasterizes a glyph into a free slot of a table that owns it, and
 * DrawTextSpritesSoft blends the matching slots of one layer. Moving a sprite recomputes its clip,
 * which the blend relies on to stay inside the frame. FreeDeletedTextSpritesSoft settles the new
 * and deleted flags that decide which pass draws a sprite.
 */
#include "text/text_sprites_soft.h"

#include <cstring>
#include <new>

#include "base/glyph_fonts.h"
#include "base/shared_routines.h"
#include "core/capacities.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/software_blend.h"
#include "graphics/software_renderer.h"
#include "text/glyph_sprites.h"

TextSpriteSoft* g_TextSpritesSoft[kTextSpriteSoftSlots];
int g_TextSpritesSoftReady = 0;

namespace {

void FreeSoft(int slot) {
  TextSpriteSoft* g = g_TextSpritesSoft[slot];
  if (!g) return;
  delete[] g->bitmap;
  delete g;
  g_TextSpritesSoft[slot] = nullptr;
}

// The smallest power of two from 4 to 256 that holds the size, so 28 gives 32; 0 when none does.
int SideFor(int32_t size) {
  for (int side = 4; side <= 256; side *= 2) {
    if (side >= size) return side;
  }
  return 0;
}

// The clip is in bitmap coordinates: a sprite of side 32 at x -10 gets columns 10 to 32. Off the
// screen it is all zero, which BlendTextSpriteSoft takes as nothing to draw.
void Reclip(TextSpriteSoft* g) {
  Rect in{};
  if (IntersectRects(Rect{g->x1, g->y1, g->x2, g->y2}, Rect{0, 0, kScreenWidth, kScreenHeight}, &in)) {
    g->clip[0] = in.left - g->x1;
    g->clip[1] = in.top - g->y1;
    g->clip[2] = in.right - g->x1;
    g->clip[3] = in.bottom - g->y1;
  } else {
    g->clip[0] = g->clip[1] = g->clip[2] = g->clip[3] = 0;
  }
}

// A non-zero selector leaves out deleted sprites and selector 0 leaves out new ones, so a replaced
// glyph and its successor are not drawn in the same pass.
bool Drawn(const TextSpriteSoft* g, int layerValue, int selector) {
  if (!g || !g->visible || g->cornerAlphas == 0 || g->layerValue != layerValue) return false;
  return selector ? (g->state & kTextSpriteDeleted) == 0 : (g->state & kTextSpriteNew) == 0;
}

}  // namespace

int InitTextSpritesSoft() {
  // The old sprites are freed first, since clearing the slots below would lose the only pointers
  // the table has to them.
  if (g_TextSpritesSoftReady) ShutdownTextSpritesSoft();
  for (TextSpriteSoft*& slot : g_TextSpritesSoft) slot = nullptr;
  g_TextSpritesSoftReady = 1;
  return 1;
}

void ShutdownTextSpritesSoft() {
  if (!g_TextSpritesSoftReady) return;
  for (int i = 0; i < kTextSpriteSoftSlots; ++i) FreeSoft(i);
  FreeDefaultGlyphFont();
  g_TextSpritesSoftReady = 0;
}

TextSpriteSoft* CreateTextSpriteSoft(uint16_t code, const uint32_t* textColours, GlyphContext* dc, int32_t size,
                                     int32_t layerValue) {
  if (!g_TextSpritesSoftReady) return nullptr;
  for (TextSpriteSoft*& slot : g_TextSpritesSoft) {
    if (slot) continue;
    // A failed build stores null, so the slot stays free.
    slot = BuildTextSpriteSoft(code, textColours, dc, size, layerValue);
    return slot;
  }
  return nullptr;
}

// Called directly, it gives a sprite that is in no slot: the draw and free passes do not see it,
// and the caller has to release it. Without a dc the default font is used and its size replaces
// the one passed in.
TextSpriteSoft* BuildTextSpriteSoft(uint16_t code, const uint32_t* textColours, GlyphContext* dc, int32_t size,
                                    int32_t layerValue) {
  if (!dc) {
    if (!g_DefaultGlyphFont.dc && !SetDefaultGlyphFont(1, 28)) return nullptr;
    dc = g_DefaultGlyphFont.dc;
    size = g_DefaultGlyphFont.size;
  }
  if (size <= 0 || size > 256) return nullptr;
  const int side = SideFor(size);
  if (side == 0) return nullptr;
  TextSpriteSoft* g = new (std::nothrow) TextSpriteSoft{};
  if (!g) return nullptr;
  g->bitmap = new (std::nothrow) uint8_t[static_cast<size_t>(side) * side * 4]();
  if (!g->bitmap) {
    delete g;
    return nullptr;
  }
  g->visible = 1;
  g->layerValue = layerValue;
  if (textColours) std::memcpy(g->textColours, textColours, sizeof g->textColours);
  g->code = code;
  g->side = side;
  g->size = size;
  g->cornerAlphas = 0xFFFFFFFFu;
  RasterizeGlyph(code > 0xFF, size, side, code, g->bitmap, dc);
  g->x1 = g->y1 = 0;
  g->x2 = g->y2 = side;
  Reclip(g);
  g->state = kTextSpriteNew;
  return g;
}

void BlendTextSpriteSoft(const TextSpriteSoft* g) {
  if (!g || !g_SoftwareFrame || !g_SoftwareFrame->pixels) return;
  if (g->clip[0] >= g->clip[2] || g->clip[1] >= g->clip[3]) return;
  const uint32_t a0 = g->cornerAlphas >> 24;
  const uint32_t colour = g->textColours[0];
  const int cr = static_cast<int>((colour >> 16) & 0xFF), cg = static_cast<int>((colour >> 8) & 0xFF),
            cb = static_cast<int>(colour & 0xFF);
  for (int y = g->clip[1]; y < g->clip[3]; ++y) {
    // x1 may be negative here; x starts at clip[0], so with x1 at -10 the first pixel written is
    // column 0.
    uint32_t* row = g_SoftwareFrame->pixels + static_cast<size_t>(g->y1 + y) * kScreenWidth + g->x1;
    const uint8_t* coverage = g->bitmap + static_cast<size_t>(y) * g->side;
    for (int x = g->clip[0]; x < g->clip[2]; ++x) {
      // Coverage 128 under a corner alpha of 128 gives 64. Only the top byte of cornerAlphas
      // counts, so the whole glyph has one alpha.
      const uint32_t a = coverage[x] * a0 / 255;
      if (a == 0) continue;
      const uint32_t d = row[x];
      const auto& on = g_SoftMultiplyTable[a];
      const auto& under = g_SoftMultiplyTable[255 - a];
      const uint32_t r = static_cast<uint32_t>(on[cr] + under[(d >> 16) & 0xFF]);
      const uint32_t gr = static_cast<uint32_t>(on[cg] + under[(d >> 8) & 0xFF]);
      const uint32_t b = static_cast<uint32_t>(on[cb] + under[d & 0xFF]);
      // The top byte takes the glyph's alpha and does not keep the one the frame had.
      row[x] = (a << 24) | (r << 16) | (gr << 8) | b;
    }
  }
}

void DrawTextSpritesSoft(int layerValue, int selector) {
  if (!g_TextSpritesSoftReady) return;
  // Slot order is drawing order: where two sprites overlap, the one in the later slot lies on top.
  for (const TextSpriteSoft* g : g_TextSpritesSoft) {
    if (Drawn(g, layerValue, selector)) BlendTextSpriteSoft(g);
  }
}

// Compares addresses without reading through the pointer, so a glyph of another kind can be
// passed.
bool IsTextSpriteSoft(const void* glyph) {
  if (!glyph || !g_TextSpritesSoftReady) return false;
  for (const TextSpriteSoft* slot : g_TextSpritesSoft) {
    if (slot == glyph) return true;
  }
  return false;
}

void SetTextSpriteSoftPosition(TextSpriteSoft* g, int32_t x, int32_t y) {
  if (!g) return;
  g->x1 = x;
  g->y1 = y;
  g->x2 = x + g->side;
  g->y2 = y + g->side;
  Reclip(g);
}

void MoveTextSpriteSoft(TextSpriteSoft* g, int32_t dx, int32_t dy) {
  if (!g) return;
  g->x1 += dx;
  g->x2 += dx;
  g->y1 += dy;
  g->y2 += dy;
  // The blend adds the clip to x1 and y1, so a stale clip would let it write outside the frame.
  Reclip(g);
}

void FreeDeletedTextSpritesSoft() {
  if (!g_TextSpritesSoftReady) return;
  for (int i = 0; i < kTextSpriteSoftSlots; ++i) {
    TextSpriteSoft* g = g_TextSpritesSoft[i];
    if (!g) continue;
    if (g->state & kTextSpriteDeleted) {
      FreeSoft(i);
    } else {
      // A surviving sprite is no longer new, so from now on both selectors draw it.
      g->state &= ~kTextSpriteNew;
    }
  }
}
