/*
 * Draws text as one quad per character, cut from shared 256 x 256 atlases of coverage bitmaps.
 * Creating a sprite finds or fills an atlas cell, which the sprite then holds by reference count
 * until a collection pass frees it. The general sprite calls go to software glyphs in software
 * mode and otherwise work on the sprite table kept here. Filling a cell changes only the CPU
 * pixels and marks the atlas dirty; the next draw uploads it, then batches outlines and faces by
 * texture. InitTextSpritesD3D has to run before a device sprite can be made.
 */
#include "text/glyph_sprites.h"

#include <cstring>
#include <vector>

#include "base/font_data_files.h"
#include "base/glyph_fonts.h"
#include "core/multibyte.h"
#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "graphics/render_state.h"
#include "graphics/screen_map.h"
#include "platform/gl_device.h"
#include "system_data/settings.h"
#include "text/text_sprites_soft.h"

namespace gpu = platform::gpu;

// A null slot is empty. The draw passes walk the table upwards, so the slot also decides which of
// two overlapping sprites lies on top.
TextSpriteD3D* g_TextSpritesD3D[kTextSpriteSlots];
GlyphAtlas g_GlyphAtlases[kGlyphAtlasCount];
int g_TextSpritesReady = 0;

namespace {

// A free atlas has no cell size yet; a dirty one has pixels newer than its texture.
constexpr int32_t kAtlasFree = 0, kAtlasClean = 1, kAtlasDirty = 2;
constexpr uint32_t kDrawModeGlyph = 0x20000;
constexpr uint32_t kDrawModeOutline = 0x358100;
constexpr int kAtlasPixels = kGlyphAtlasSize * kGlyphAtlasSize;

// One past the last slot in use: every slot from here on is empty, so the
// walks of each frame stop at the text actually shown, not the table's end.
int g_TextSpriteEnd = 0;

uint32_t RenderMode() { return GraphicsBackendOf(g_RenderBackend); }
bool SoftMode() { return IsSoftwareMode(g_RenderBackend); }

// The software glyph behind a facade pointer, or null. The facade hands out
// software glyphs under the facade's type; they are only ever read as what
// they are.
TextSpriteSoft* Soft(const TextSprite* glyph) {
  if (!SoftMode() || !IsTextSpriteSoft(glyph)) return nullptr;
  return reinterpret_cast<TextSpriteSoft*>(const_cast<TextSprite*>(glyph));
}

// Compares addresses without reading through them, so a pointer that is not in the table is turned
// down before anything is written to it.
bool InActiveTable(const TextSprite* glyph) {
  if (!glyph) return false;
  for (int i = 0; i < g_TextSpriteEnd; ++i) {
    if (g_TextSpritesD3D[i] == glyph) return true;
  }
  return false;
}

// A single-byte cell is half as wide as it is high, rounded up: size 25 gives 13, while a
// double-byte cell gets the full 25.
int32_t CellWidthFor(bool doubleByte, int32_t size) { return doubleByte ? size : (size + 1) / 2; }

// Gives the atlas a new cell size and throws its entries away. No sprite may still hold a cell in
// it, which is why PickCell passes only atlases that are free or have a used count of 0.
void SetUpAtlas(GlyphAtlas& a, bool doubleByte, int32_t size) {
  a.doubleByte = doubleByte ? 1 : 0;
  a.h = size;
  a.w = CellWidthFor(doubleByte, size);
  // Cells lie w + 4 pixels apart, but the division uses w + 6, which leaves room at the edge. For
  // w = 28 this gives 256 / 34 = 7 columns, taking 7 * 32 = 224 pixels.
  a.gridCols = kGlyphAtlasSize / (a.w + 6);
  a.gridRows = kGlyphAtlasSize / (a.h + 6);
  a.capacity = a.gridCols * a.gridRows;
  delete[] a.entries;
  // The trailing parentheses zero the entries, and PickCell takes code 0 as the mark of a cell
  // that was never filled.
  a.entries = a.capacity > 0 ? new GlyphAtlasEntry[a.capacity]() : nullptr;
  // FillCell writes only the bitmap area, so remains of the earlier cell size would otherwise show
  // in the margins.
  std::memset(a.pixels, 0, sizeof(uint32_t) * kAtlasPixels);
  a.used = 0;
  // The texture still has its old content here; filling the first cell marks the atlas dirty.
  a.state = kAtlasClean;
}

// Writes the coverage bitmap (w x h, null: transparent) into the cell.
void FillCell(GlyphAtlas& a, int cell, const uint8_t* bitmap) {
  const int col = cell % a.gridCols, row = cell / a.gridCols;
  // Each bitmap sits 2 pixels inside its cell, so neighbours are 4 transparent pixels apart. For w
  // = 14, column 3 starts at 3 * 18 + 2 = 56.
  const int x0 = col * (a.w + 4) + 2, y0 = row * (a.h + 4) + 2;
  for (int y = 0; y < a.h; ++y) {
    uint32_t* dst = a.pixels + (y0 + y) * kGlyphAtlasSize + x0;
    for (int x = 0; x < a.w; ++x) {
      const uint32_t c = bitmap ? bitmap[y * a.w + x] : 0;
      // Coverage becomes alpha over white, so the texel has no colour of its own: 128 gives
      // 0x80FFFFFF.
      dst[x] = (c << 24) | 0xFFFFFFu;
    }
  }
  a.state = kAtlasDirty;
}

// The result of a cell search. The atlas stays -1 when no cell can be had, and shared tells
// TakeCell that the bitmap is already in place.
struct CellPick {
  int atlas = -1;
  int cell = -1;
  bool shared = false;
};

// Finds a shared cell or a cell to fill for (code, font type) in an atlas of
// the key; re-keys a free or unused atlas when none has room.
CellPick PickCell(uint16_t code, int32_t fontType, int32_t size) {
  const bool doubleByte = code > 0xFF;
  // The order of preference is a cell with this glyph, a cell never used, a cell nobody holds any
  // more, and last a re-keyed atlas. The first find of each fallback is only remembered, since a
  // later atlas may still have the glyph itself.
  CellPick unused, expired;
  for (int i = 0; i < kGlyphAtlasCount; ++i) {
    GlyphAtlas& a = g_GlyphAtlases[i];
    if (a.state == kAtlasFree || a.doubleByte != (doubleByte ? 1 : 0) || a.h != size) continue;
    for (int n = 0; n < a.capacity; ++n) {
      const GlyphAtlasEntry& e = a.entries[n];
      // The reference count is not tested, so a glyph whose sprites are all gone is taken up again
      // without being rasterized.
      if (e.code == code && e.fontType == fontType && e.code != 0) return CellPick{i, n, true};
      if (e.code == 0 && e.refCount < 1 && unused.atlas < 0) unused = CellPick{i, n, false};
      if (e.code != 0 && e.refCount < 1 && expired.atlas < 0) expired = CellPick{i, n, false};
    }
  }
  if (unused.atlas >= 0) return unused;
  // The cell's former character is lost, but with a count of 0 no sprite draws from it.
  if (expired.atlas >= 0) return expired;
  int pick = -1;
  for (int i = 0; i < kGlyphAtlasCount && pick < 0; ++i) {
    if (g_GlyphAtlases[i].state == kAtlasFree && g_GlyphAtlases[i].pixels) pick = i;
  }
  // An atlas of another size or width is given up only when no free one is left, because its
  // cached glyphs go with it.
  for (int i = 0; i < kGlyphAtlasCount && pick < 0; ++i) {
    if (g_GlyphAtlases[i].used == 0 && g_GlyphAtlases[i].pixels) pick = i;
  }
  if (pick < 0) return CellPick{};
  SetUpAtlas(g_GlyphAtlases[pick], doubleByte, size);
  // Sizes whose cell does not fit the atlas have no grid at all.
  if (g_GlyphAtlases[pick].capacity <= 0) {
    g_GlyphAtlases[pick].state = kAtlasFree;
    return CellPick{};
  }
  return CellPick{pick, 0, false};
}

// Takes a cell; the bitmap comes from fill(buffer) only when the cell is new.
template <typename Fill>
int TakeCell(uint16_t code, int32_t fontType, int32_t size, int* cell, Fill fill) {
  // Sizes of 0 and below have to stop here: a size of -6, for example, would make the row divisor
  // h + 6 zero in SetUpAtlas.
  if (size <= 0 || size > kMaxGlyphSize) return -1;
  CellPick p = PickCell(code, fontType, size);
  if (p.atlas < 0) return -1;
  GlyphAtlas& a = g_GlyphAtlases[p.atlas];
  GlyphAtlasEntry& e = a.entries[p.cell];
  // An expired cell still has its old key, so the key is replaced and the count restarted before
  // the new bitmap goes in.
  if (!p.shared) {
    e.code = code;
    e.fontType = fontType;
    e.refCount = 0;
    fill(a, p.cell);
  }
  ++e.refCount;
  // This counts references, not cells: three sprites of the same character add 3. PickCell may
  // re-key the atlas once it is back at 0.
  ++a.used;
  *cell = p.cell;
  return p.atlas;
}

// A sprite stores its atlas but not its cell, so the cell is looked up again by code and font
// type. The entry keeps its key and bitmap at count 0, ready to be shared again.
void ReleaseCell(const TextSpriteD3D* g) {
  if (g->atlas < 0 || g->atlas >= kGlyphAtlasCount) return;
  GlyphAtlas& a = g_GlyphAtlases[g->atlas];
  // The atlas must still have the sprite's width class and size; otherwise the count of an
  // unrelated glyph could be lowered.
  if (a.state == kAtlasFree || a.doubleByte != (g->code > 0xFF ? 1 : 0) || a.h != g->sizeUsed) return;
  for (int n = 0; n < a.capacity; ++n) {
    GlyphAtlasEntry& e = a.entries[n];
    if (e.code == g->code && e.fontType == g->fontType && e.refCount > 0) {
      --e.refCount;
      if (a.used > 0) --a.used;
      return;
    }
  }
}

// Uploads whole atlases through the one staging texture, so many new glyphs between two draws cost
// one upload per atlas.
void UploadDirtyAtlases() {
  for (GlyphAtlas& a : g_GlyphAtlases) {
    // An atlas without a texture stays dirty, and its pixels go up once a texture exists.
    if (a.state != kAtlasDirty || !a.texture) continue;
    if (WriteStaging256Pixels(a.pixels, 0, 0, kGlyphAtlasSize, kGlyphAtlasSize, kGlyphAtlasSize * 4)) {
      UpdateFromStaging256(a.texture);
    }
    a.state = kAtlasClean;
  }
}

bool IsDrawn(const TextSpriteD3D* g, int layerValue, int selector) {
  if (!g || !g->visible || g->cornerAlphas == 0 || g->layerValue != layerValue) return false;
  // Between a device reset's release and its restore there is nothing to draw from.
  if (!g_GlyphAtlases[g->atlas].texture) return false;
  // Selector 0 shows the text as it was before the coming collection pass, with deleted sprites
  // still there and new ones missing. Other values show it as it will be afterwards.
  return selector ? (g->state & kTextSpriteDeleted) == 0 : (g->state & kTextSpriteNew) == 0;
}

// Corner 0 is the top byte and corner 3 the lowest, so 0xFF804000 gives 0xFF, 0x80, 0x40 and 0x00.
uint8_t CornerAlpha(uint32_t alphas, int corner) { return static_cast<uint8_t>(alphas >> (24 - 8 * corner)); }

// The four corners, top-left, top-right, bottom-left, bottom-right, in the
// order a triangle list of two triangles uses them.
constexpr int kListOrder[6] = {0, 1, 2, 2, 1, 3};

// Bit 0 of the corner picks the right edge and bit 1 the bottom edge, so corner 2 is bottom-left.
// The half pixel taken off lines texels up with pixels, following the Direct3D 9 rule for
// pre-transformed vertices.
void CornerPoint(const TextSpriteD3D* g, int corner, int map, float* x, float* y) {
  *x = static_cast<float>((corner & 1) ? g->right : g->left) - 0.5f;
  *y = static_cast<float>((corner & 2) ? g->bottom : g->top) - 0.5f;
  if (map) MapPointToScreen(x, y);
}

// Both batches live from init to shutdown, so their buffers keep their capacity from one draw to
// the next.
std::vector<ScreenVertex>* g_GlyphVertices = nullptr;
std::vector<ScreenVertex4>* g_OutlineVertices = nullptr;

void FlushGlyphs(DisplayTexture* texture) {
  std::vector<ScreenVertex>& v = *g_GlyphVertices;
  // The first texture change of a pass comes here with a null texture and an empty batch, and must
  // do nothing.
  if (v.empty()) return;
  BindTexture(texture);
  gpu::DrawPrimitiveUP(gpu::kTriangleList, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(ScreenVertex));
  v.clear();
}

void FlushOutlines(DisplayTexture* texture) {
  std::vector<ScreenVertex4>& v = *g_OutlineVertices;
  if (v.empty()) return;
  // The outline takes four shifted samples of the same atlas, so every stage needs the same
  // texture.
  for (int s = 0; s < 4; ++s) gpu::SetTexture(s, texture);
  gpu::DrawPrimitiveUP(gpu::kTriangleList, static_cast<uint32_t>(v.size() / 3), v.data(), sizeof(ScreenVertex4));
  v.clear();
}

void AddGlyphQuad(const TextSpriteD3D* g, int map, bool plain) {
  for (int k : kListOrder) {
    ScreenVertex v{};
    CornerPoint(g, k, map, &v.x, &v.y);
    v.rhw = 1.0f;
    const uint32_t a = static_cast<uint32_t>(CornerAlpha(g->cornerAlphas, k)) << 24;
    // Plain text drops the corner colours but keeps the corner alphas, so fades still work.
    v.diffuse = plain ? (a | 0xFFFFFFu) : (a | g->textColours[k]);
    v.u = g->uv[k & 1];
    // k & 2 is 0 or 2, which picks index 4 for the top edge or 6 for the bottom edge.
    v.v = g->uv[4 + (k & 2)];
    g_GlyphVertices->push_back(v);
  }
}

// One outline quad with the four stages' coordinates shifted by (du, dv)
// times the signs of each stage.
void AddOutlineQuad(const TextSpriteD3D* g, int map, const float (*shift)[2]) {
  for (int k : kListOrder) {
    ScreenVertex4 v{};
    CornerPoint(g, k, map, &v.x, &v.y);
    v.rhw = 1.0f;
    v.diffuse = (static_cast<uint32_t>(CornerAlpha(g->cornerAlphas, k)) << 24) | g->shadowColours[k];
    const float u = g->uv[k & 1], t = g->uv[4 + (k & 2)];
    // The eight floats are written through one pointer, so the four coordinate pairs of
    // ScreenVertex4 must stay adjacent, starting at u0.
    float* pairs = &v.u0;
    for (int s = 0; s < 4; ++s) {
      pairs[2 * s] = u + shift[s][0];
      pairs[2 * s + 1] = t + shift[s][1];
    }
    g_OutlineVertices->push_back(v);
  }
}

// The cell is released before the delete because the release reads its key from the sprite.
// Afterwards the end mark drops past all trailing empty slots, not just this one.
void FreeSprite(int slot) {
  TextSpriteD3D* g = g_TextSpritesD3D[slot];
  if (!g) return;
  ReleaseCell(g);
  delete g;
  g_TextSpritesD3D[slot] = nullptr;
  while (g_TextSpriteEnd > 0 && !g_TextSpritesD3D[g_TextSpriteEnd - 1]) --g_TextSpriteEnd;
}

}  // namespace

// --- facade ---------------------------------------------------------------

TextSprite* CreateTextSprite(uint16_t code, const uint32_t* textColours, const uint32_t* shadowColours,
                             GlyphContext* dc, int32_t size, int32_t fontType, int32_t layerValue) {
  if (SoftMode()) {
    // The software glyph leaves under the device type; the other calls here recognise it through
    // Soft. Outline colours and font type have no use in this mode.
    return reinterpret_cast<TextSprite*>(CreateTextSpriteSoft(code, textColours, dc, size, layerValue));
  }
  if (!g_TextSpritesReady || RenderMode() != kGraphicsModeDevice) return nullptr;
  return CreateTextSpriteD3D(code, textColours, shadowColours, dc, size, fontType, layerValue);
}

// Only marks the sprite. It stays in its slot and can still be drawn with selector 0 until
// FreeDeletedTextSprites runs.
void DestroyTextSprite(TextSprite* glyph) {
  if (TextSpriteSoft* g = Soft(glyph)) {
    g->state |= kTextSpriteDeleted;
    return;
  }
  if (!g_TextSpritesReady || !InActiveTable(glyph)) return;
  glyph->state |= kTextSpriteDeleted;
}

void SetTextSpritePosition(TextSprite* glyph, int32_t x, int32_t y) {
  if (TextSpriteSoft* g = Soft(glyph)) {
    SetTextSpriteSoftPosition(g, x, y);
    return;
  }
  if (!g_TextSpritesReady || !glyph) return;
  // Positions name the glyph's own corner, while the quad also covers the 2-pixel margin. With x =
  // 100 and a cell width of 28, the quad runs from 98 to 130.
  glyph->left = x - 2;
  glyph->top = y - 2;
  glyph->right = x + glyph->cellWidth + 2;
  glyph->bottom = y + glyph->size + 2;
}

void MoveTextSprite(TextSprite* glyph, int32_t dx, int32_t dy) {
  if (TextSpriteSoft* g = Soft(glyph)) {
    MoveTextSpriteSoft(g, dx, dy);
    return;
  }
  if (!g_TextSpritesReady) return;
  MoveTextSpriteD3D(glyph, dx, dy);
}

// Takes the margin off again. If there is no glyph or the back-end is not ready, x and y keep
// their old values, so callers should preset them.
void GetTextSpritePosition(const TextSprite* glyph, int32_t* x, int32_t* y) {
  if (const TextSpriteSoft* g = Soft(glyph)) {
    if (x) *x = g->x1;
    if (y) *y = g->y1;
    return;
  }
  if (!g_TextSpritesReady || !glyph) return;
  if (x) *x = glyph->left + 2;
  if (y) *y = glyph->top + 2;
}

void SetTextSpriteColors(TextSprite* glyph, const uint32_t* colours) {
  if (TextSpriteSoft* g = Soft(glyph)) {
    if (colours) std::memcpy(g->textColours, colours, sizeof g->textColours);
    return;
  }
  if (!g_TextSpritesReady || !glyph || !colours) return;
  std::memcpy(glyph->textColours, colours, sizeof glyph->textColours);
}

void GetTextSpriteColors(const TextSprite* glyph, uint32_t* colours) {
  if (const TextSpriteSoft* g = Soft(glyph)) {
    if (colours) std::memcpy(colours, g->textColours, sizeof g->textColours);
    return;
  }
  if (!g_TextSpritesReady || !glyph || !colours) return;
  std::memcpy(colours, glyph->textColours, sizeof glyph->textColours);
}

void SetTextSpriteVisible(TextSprite* glyph, int32_t visible) {
  if (TextSpriteSoft* g = Soft(glyph)) {
    g->visible = visible;
    return;
  }
  if (!g_TextSpritesReady || !glyph) return;
  glyph->visible = visible;
}

void SetTextSpriteAlpha(TextSprite* glyph, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  // Without the limit, a value such as 256 would spill into the byte of the neighbouring corner.
  auto clamp = [](uint32_t a) { return a > 255 ? 255u : a; };
  if (TextSpriteSoft* g = Soft(glyph)) {
    g->cornerAlphas = (clamp(a0) << 24) | (clamp(a1) << 16) | (clamp(a2) << 8) | clamp(a3);
    return;
  }
  if (!g_TextSpritesReady || !glyph) return;
  glyph->cornerAlphas = (clamp(a0) << 24) | (clamp(a1) << 16) | (clamp(a2) << 8) | clamp(a3);
}

// Ends the difference between the two selectors: deleted sprites are freed and the others lose
// their new mark. Pointers to the deleted sprites are invalid from here on.
void FreeDeletedTextSprites() {
  FreeDeletedTextSpritesSoft();
  if (!g_TextSpritesReady) return;
  // The end mark is read again on each turn, as FreeSprite can lower it during the walk.
  for (int i = 0; i < g_TextSpriteEnd; ++i) {
    TextSpriteD3D* g = g_TextSpritesD3D[i];
    if (!g) continue;
    if (g->state & kTextSpriteDeleted) {
      FreeSprite(i);
    } else {
      g->state &= ~kTextSpriteNew;
    }
  }
}

int GetTextSpriteWidthClass(const TextSprite* glyph) {
  if (const TextSpriteSoft* g = Soft(glyph)) return IsLeadByte(g->code) ? 2 : 1;
  if (!g_TextSpritesReady || !glyph) return 0;
  return IsLeadByte(glyph->code) ? 2 : 1;
}

// --- device back-end ------------------------------------------------------

int InitTextSpritesD3D() {
  // A repeated call starts from nothing, so sprites made earlier are freed and their pointers must
  // not be used again.
  if (g_TextSpritesReady) ShutdownTextSpritesD3D();
  for (TextSpriteD3D*& slot : g_TextSpritesD3D) slot = nullptr;
  g_TextSpriteEnd = 0;
  for (GlyphAtlas& a : g_GlyphAtlases) {
    a = GlyphAtlas{};
    // Without a device (a headless run) the atlases keep their pixels only.
    if (g_D3DDevice) a.texture = CreateSquareTexture(kGlyphAtlasSize, 0);
    // Not zeroed here: an atlas is cleared when it is set up for a size.
    a.pixels = new uint32_t[kAtlasPixels];
  }
  if (!g_GlyphVertices) g_GlyphVertices = new std::vector<ScreenVertex>();
  if (!g_OutlineVertices) g_OutlineVertices = new std::vector<ScreenVertex4>();
  g_TextSpritesReady = 1;
  return 1;
}

void ShutdownTextSpritesD3D() {
  if (!g_TextSpritesReady) return;
  // Sprites go before the atlases, because releasing a cell writes to the atlas entries deleted
  // below.
  for (int i = 0; i < kTextSpriteSlots; ++i) FreeSprite(i);
  FreeDefaultGlyphFont();
  for (GlyphAtlas& a : g_GlyphAtlases) {
    ReleaseDisplayTexture(a.texture);
    delete[] a.entries;
    delete[] a.pixels;
    a = GlyphAtlas{};
  }
  delete g_GlyphVertices;
  g_GlyphVertices = nullptr;
  delete g_OutlineVertices;
  g_OutlineVertices = nullptr;
  g_TextSpritesReady = 0;
}

// Uses the lowest empty slot. Deleted sprites occupy theirs until the collection pass, so 1024
// live and deleted sprites together make this return null.
TextSpriteD3D* CreateTextSpriteD3D(uint16_t code, const uint32_t* textColours, const uint32_t* shadowColours,
                                   GlyphContext* dc, int32_t size, int32_t fontType, int32_t layerValue) {
  if (!g_TextSpritesReady) return nullptr;
  for (int i = 0; i < kTextSpriteSlots; ++i) {
    if (g_TextSpritesD3D[i]) continue;
    TextSpriteD3D* g = BuildTextSpriteD3D(code, textColours, shadowColours, dc, size, fontType, layerValue);
    g_TextSpritesD3D[i] = g;
    // A failed build leaves the slot empty and the end mark where it was.
    if (g && i >= g_TextSpriteEnd) g_TextSpriteEnd = i + 1;
    return g;
  }
  return nullptr;
}

int FindGlyphAtlasCell(uint16_t code, int32_t fontType, int32_t size, GlyphContext* dc, int* cell) {
  return TakeCell(code, fontType, size, cell, [&](GlyphAtlas& a, int n) {
    // The buffer has one byte per pixel at the atlas's own cell size, the layout FillCell reads.
    std::vector<uint8_t> scratch(static_cast<size_t>(a.w) * a.h, 0);
    RasterizeGlyph(code > 0xFF, a.h, a.w, code, scratch.data(), dc);
    FillCell(a, n, scratch.data());
  });
}

int FindFontDataAtlasCell(uint16_t code, int32_t fontType, int32_t size, const uint8_t* bitmap, int* cell) {
  return TakeCell(code, fontType, size, cell, [&](GlyphAtlas& a, int n) { FillCell(a, n, bitmap); });
}

// Builds a sprite and takes its cell reference, but does not enter it in the table;
// CreateTextSpriteD3D does that.
TextSpriteD3D* BuildTextSpriteD3D(uint16_t code, const uint32_t* textColours, const uint32_t* shadowColours,
                                  GlyphContext* dc, int32_t size, int32_t fontType, int32_t layerValue) {
  if (!g_TextSpritesReady || size > kMaxGlyphSize) return nullptr;
  int atlas = -1, cell = 0;
  int32_t sizeUsed = size;
  if (IsFontDataChar(fontType, code)) {
    // Size 0 stands for the default font's size and has to be settled before the lookup, which
    // starts from it.
    if (size == 0) size = g_DefaultGlyphFont.size;
    sizeUsed = size;
    const uint8_t* bitmap = FindFontDataGlyph(fontType, code, &sizeUsed, nullptr, nullptr);
    // The prerendered size may differ from the one asked for: check it again.
    if (sizeUsed <= 0 || sizeUsed > kMaxGlyphSize) return nullptr;
    atlas = FindFontDataAtlasCell(code, fontType, sizeUsed, bitmap, &cell);
    // The size actually found replaces the requested one, so the cell width and quad match the
    // bitmap.
    size = sizeUsed;
  } else {
    // Without a context the default font supplies both context and size, and the size passed in is
    // ignored.
    if (!dc) {
      if (!g_DefaultGlyphFont.dc && !SetDefaultGlyphFont(1, 28)) return nullptr;
      dc = g_DefaultGlyphFont.dc;
      size = g_DefaultGlyphFont.size;
    }
    sizeUsed = size;
    atlas = FindGlyphAtlasCell(code, fontType, size, dc, &cell);
  }
  if (atlas < 0) return nullptr;
  const GlyphAtlas& a = g_GlyphAtlases[atlas];
  TextSpriteD3D* g = new TextSpriteD3D{};
  g->visible = 1;
  g->layerValue = layerValue;
  if (textColours) std::memcpy(g->textColours, textColours, sizeof g->textColours);
  if (shadowColours) std::memcpy(g->shadowColours, shadowColours, sizeof g->shadowColours);
  g->code = code;
  g->cellWidth = CellWidthFor(code > 0xFF, size);
  g->size = size;
  g->sizeUsed = sizeUsed;
  g->fontType = fontType;
  g->cornerAlphas = 0xFFFFFFFFu;
  g->outlineOffset = 1.5f;
  g->outlineOffset2 = 0.0f;
  // This is the quad of a glyph placed at 0, 0, margin included.
  g->left = -2;
  g->top = -2;
  g->right = a.w + 2;
  g->bottom = a.h + 2;
  g->atlas = atlas;
  const int col = cell % a.gridCols, row = cell / a.gridCols;
  // The texture area starts at the cell's edge, not at the bitmap, so it is w + 4 texels wide like
  // the quad and maps one to one. For w = 28, column 1 runs from 32 / 256 = 0.125 to 64 / 256 =
  // 0.25.
  const float uLeft = static_cast<float>(col * (a.w + 4)) / kGlyphAtlasSize;
  const float uRight = static_cast<float>(col * (a.w + 4) + a.w + 4) / kGlyphAtlasSize;
  const float vTop = static_cast<float>(row * (a.h + 4)) / kGlyphAtlasSize;
  const float vBottom = static_cast<float>(row * (a.h + 4) + a.h + 4) / kGlyphAtlasSize;
  const float uv[8] = {uLeft, uRight, uLeft, uRight, vTop, vTop, vBottom, vBottom};
  std::memcpy(g->uv, uv, sizeof uv);
  g->state = kTextSpriteNew;
  return g;
}

void DestroyTextSpriteD3D(TextSpriteD3D* glyph) { DestroyTextSprite(glyph); }

void MoveTextSpriteD3D(TextSpriteD3D* glyph, int32_t dx, int32_t dy) {
  if (!glyph) return;
  glyph->left += dx;
  glyph->right += dx;
  glyph->top += dy;
  glyph->bottom += dy;
}

void DrawTextSpritesD3D(int layerValue, int selector, int map) {
  if (!g_TextSpritesReady || !g_D3DDevice) return;
  UploadDirtyAtlases();
  const bool plain = (g_PConfigFlags & kPConfigPlainText) != 0;
  if (plain) {
    SetDrawMode(0);
  } else {
    SetDrawMode(kDrawModeGlyph);
    SetDrawMode(kDrawModeOutline);
    BindTexture(nullptr);
    DisplayTexture* current = nullptr;
    // All outlines are drawn before the first face, so no outline covers the face of a
    // neighbouring character.
    for (int i = 0; i < g_TextSpriteEnd; ++i) {
      const TextSpriteD3D* g = g_TextSpritesD3D[i];
      if (!IsDrawn(g, layerValue, selector)) continue;
      DisplayTexture* t = g_GlyphAtlases[g->atlas].texture;
      if (t != current) {
        // The waiting quads belong to the previous texture and must be drawn before it is
        // replaced.
        FlushOutlines(current);
        current = t;
      }
      // Offsets are given in texels: 1.5 becomes 1.5 / 256 in texture coordinates. The diagonal
      // offset starts at 0, which puts those four samples on the glyph itself.
      const float o2 = g->outlineOffset2 / kGlyphAtlasSize, o = g->outlineOffset / kGlyphAtlasSize;
      const float diag[4][2] = {{-o2, -o2}, {o2, -o2}, {-o2, o2}, {o2, o2}};
      const float axes[4][2] = {{o, 0}, {-o, 0}, {0, o}, {0, -o}};
      AddOutlineQuad(g, map, diag);
      AddOutlineQuad(g, map, axes);
    }
    FlushOutlines(current);
    // Clears the additional stages too, so that later draws do not go on sampling the atlas.
    for (int s = 0; s < 4; ++s) gpu::SetTexture(s, nullptr);
    SetDrawMode(kDrawModeGlyph);
  }
  DisplayTexture* current = nullptr;
  for (int i = 0; i < g_TextSpriteEnd; ++i) {
    const TextSpriteD3D* g = g_TextSpritesD3D[i];
    if (!IsDrawn(g, layerValue, selector)) continue;
    DisplayTexture* t = g_GlyphAtlases[g->atlas].texture;
    if (t != current) {
      FlushGlyphs(current);
      current = t;
    }
    AddGlyphQuad(g, map, plain);
  }
  FlushGlyphs(current);
}

// Pixels and entries stay, so sprites keep their cells while the textures are gone.
void ReleaseGlyphAtlasTextures() {
  for (GlyphAtlas& a : g_GlyphAtlases) {
    ReleaseDisplayTexture(a.texture);
    a.texture = nullptr;
  }
}

bool RestoreGlyphAtlasTextures() {
  if (!g_TextSpritesReady) return true;
  for (GlyphAtlas& a : g_GlyphAtlases) {
    // Existing textures are kept, so a call after a failure goes on with the missing ones.
    if (!a.texture) a.texture = CreateSquareTexture(kGlyphAtlasSize, 0);
    if (!a.texture) return false;
    // A new texture has none of the glyphs yet; the dirty mark makes the next draw upload them.
    if (a.state != kAtlasFree) a.state = kAtlasDirty;
  }
  return true;
}
