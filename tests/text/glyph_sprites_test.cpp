// Glyph sprites and their atlas cells, without a display.
#include <gtest/gtest.h>

#include <memory>

#include "base/font_data_files.h"
#include "base/glyph_fonts.h"
#include "support/font_data_writer.h"
#include "support/text_fixture.h"

namespace {

using texttest::StandardDesc;

class Sprites : public texttest::TextSystem {};

int AtlasRefs(const TextSprite* g, int* used) {
  const GlyphAtlas& a = g_GlyphAtlases[g->atlas];
  *used = a.used;
  for (int n = 0; n < a.capacity; ++n) {
    if (a.entries[n].code == g->code && a.entries[n].fontType == g->fontType) return a.entries[n].refCount;
  }
  return -1;
}

TEST_F(Sprites, SameCharacterSharesOneCellUntilTheLastGlyphGoes) {
  CTextWindow* a = Make(StandardDesc(1));
  CTextWindow* b = Make(StandardDesc(2));
  ASSERT_EQ(PrintTextWindowString(a, "\xB0\xA1", 1), 1);
  const int rasterised = fakeglyphs::Rasterised();
  ASSERT_EQ(PrintTextWindowString(b, "\xB0\xA1", 1), 1);
  EXPECT_EQ(fakeglyphs::Rasterised(), rasterised);
  TextSprite* ga = a->glyphs[0];
  TextSprite* gb = b->glyphs[0];
  EXPECT_EQ(ga->atlas, gb->atlas);
  EXPECT_EQ(ga->uv[0], gb->uv[0]);
  int used = 0;
  EXPECT_EQ(AtlasRefs(gb, &used), 2);
  DestroyTextWindow(a);
  FreeDeletedTextSprites();
  EXPECT_EQ(AtlasRefs(gb, &used), 1);
  EXPECT_EQ(used, 1);
}

TEST_F(Sprites, CoverageIsWhiteWithTheLevelAsAlpha) {
  CTextWindow* w = Make(StandardDesc());
  ASSERT_EQ(PrintTextWindowString(w, "A", 1), 1);
  const TextSprite* g = w->glyphs[0];
  const GlyphAtlas& a = g_GlyphAtlases[g->atlas];
  EXPECT_EQ(a.w, 12);
  EXPECT_EQ(a.h, 24);
  const int x0 = static_cast<int>(g->uv[0] * kGlyphAtlasSize), y0 = static_cast<int>(g->uv[4] * kGlyphAtlasSize);
  // A 2-pixel margin that is never written, then the cell whose fake glyph
  // covers rows and columns from 1.
  EXPECT_EQ(a.pixels[(y0 + 1) * kGlyphAtlasSize + x0 + 1], 0u);
  EXPECT_EQ(a.pixels[(y0 + 2) * kGlyphAtlasSize + x0 + 2], 0x00FFFFFFu);
  EXPECT_EQ(a.pixels[(y0 + 3) * kGlyphAtlasSize + x0 + 3], 0xFFFFFFFFu);
  EXPECT_EQ(a.pixels[(y0 + 2 + 22) * kGlyphAtlasSize + x0 + 5], 0xFFFFFFFFu);
  EXPECT_EQ(a.pixels[(y0 + 2 + 23) * kGlyphAtlasSize + x0 + 5], 0x00FFFFFFu);
}

// A font type whose face is outside the table still draws, with the
// default face, in every window that uses it.
TEST_F(Sprites, AFaceOutsideTheTableStillShowsItsGlyphs) {
  for (int32_t fontType : {0, 7, 0x20000}) {
    TextWindowDesc d = StandardDesc();
    d.fontType = fontType;
    CTextWindow* w = Make(d);
    ASSERT_NE(w->font, nullptr) << fontType;
    ASSERT_EQ(PrintTextWindowString(w, "A", 1), 1) << fontType;
    const TextSprite* g = w->glyphs[0];
    const GlyphAtlas& a = g_GlyphAtlases[g->atlas];
    const int x0 = static_cast<int>(g->uv[0] * kGlyphAtlasSize), y0 = static_cast<int>(g->uv[4] * kGlyphAtlasSize);
    EXPECT_EQ(a.pixels[(y0 + 3) * kGlyphAtlasSize + x0 + 3], 0xFFFFFFFFu) << fontType;
    DestroyAllTextWindows();
    FreeDeletedTextSprites();
  }
}

TEST_F(Sprites, SizesUpToTheAtlasLimit) {
  const uint32_t c[4] = {};
  GlyphContext* dc = CreateGlyphContext();
  SelectGlyphFont(dc, CreateGameFont(1, 200));
  EXPECT_NE(CreateTextSprite('A', c, c, dc, 200, 1, 0), nullptr);
  EXPECT_EQ(CreateTextSprite('A', c, c, dc, 257, 1, 0), nullptr);
  // A cell of 256 with its margins does not fit an atlas: refused, not written past it.
  EXPECT_EQ(CreateTextSprite(0xA1B0, c, c, dc, 256, 1, 0), nullptr);
  DeleteGameFont(SelectGlyphFont(dc, nullptr));
  DeleteGlyphContext(dc);
}

// Each size has an atlas of its own: with all of them taken a glyph of a new
// size gets none, until a size's last glyph goes and frees its atlas.
TEST_F(Sprites, ANewSizeWaitsForAnAtlasWhenEveryOneIsTaken) {
  const uint32_t c[4] = {};
  GlyphContext* dc = CreateGlyphContext();
  // Freed on every way out, so a failed assertion leaves no font open.
  const auto freeContext = [](GlyphContext* g) {
    DeleteGameFont(SelectGlyphFont(g, nullptr));
    DeleteGlyphContext(g);
  };
  const std::unique_ptr<GlyphContext, decltype(freeContext)> owned(dc, freeContext);
  auto glyphOfSize = [&](int32_t size) {
    if (GameFont* old = SelectGlyphFont(dc, CreateGameFont(1, size))) DeleteGameFont(old);
    return CreateTextSprite('A', c, c, dc, size, 1, 0);
  };
  TextSprite* glyphs[kGlyphAtlasCount] = {};
  for (int i = 0; i < kGlyphAtlasCount; ++i) {
    glyphs[i] = glyphOfSize(10 + i);
    ASSERT_NE(glyphs[i], nullptr) << i;
  }
  EXPECT_EQ(glyphOfSize(40), nullptr);
  const int freed = glyphs[3]->atlas;
  DestroyTextSprite(glyphs[3]);
  FreeDeletedTextSprites();
  // A size of 0 has nothing to show and must not take the freed atlas.
  EXPECT_EQ(glyphOfSize(0), nullptr);
  TextSprite* late = glyphOfSize(40);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->atlas, freed);
  EXPECT_EQ(g_GlyphAtlases[freed].h, 40);
}

TEST_F(Sprites, CollectionClearsTheNewBitAndFreesDeletedGlyphs) {
  const uint32_t c[4] = {};
  TextSprite* g = CreateTextSprite('A', c, c, nullptr, 24, 1, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->state, kTextSpriteNew);
  EXPECT_EQ(g_DefaultGlyphFont.size, 28);  // made for a glyph without a context
  FreeDeletedTextSprites();
  EXPECT_EQ(g->state, 0u);
  DestroyTextSprite(g);
  EXPECT_EQ(g->state, kTextSpriteDeleted);
  FreeDeletedTextSprites();
  for (TextSpriteD3D* slot : g_TextSpritesD3D) EXPECT_EQ(slot, nullptr);
}

TEST_F(Sprites, TheTableHoldsAThousandAndTwentyFourGlyphs) {
  const uint32_t c[4] = {};
  for (int i = 0; i < kTextSpriteSlots; ++i) ASSERT_NE(CreateTextSprite('A', c, c, nullptr, 24, 1, 0), nullptr) << i;
  EXPECT_EQ(CreateTextSprite('A', c, c, nullptr, 24, 1, 0), nullptr);
}

TEST_F(Sprites, AlphaClampsEachCorner) {
  const uint32_t c[4] = {};
  TextSprite* g = CreateTextSprite('A', c, c, nullptr, 24, 1, 0);
  SetTextSpriteAlpha(g, 300, 1, 0xFFFFFFFFu, 128);
  EXPECT_EQ(g->cornerAlphas, 0xFF01FF80u);
  EXPECT_EQ(GetTextSpriteWidthClass(g), 1);
}

uint32_t CellPixel(const TextSprite* g, int x, int y) {
  const GlyphAtlas& a = g_GlyphAtlases[g->atlas];
  const int x0 = static_cast<int>(g->uv[0] * kGlyphAtlasSize) + 2,
            y0 = static_cast<int>(g->uv[4] * kGlyphAtlasSize) + 2;
  return a.pixels[(y0 + y) * kGlyphAtlasSize + x0 + x];
}

CFontDataFile* FontFile(int32_t number, const std::vector<uint8_t>& bytes) {
  CFontDataFile* node = new CFontDataFile;
  node->number = number;
  node->image = bytes;
  ByteReader r(node->image);
  EXPECT_TRUE(ParseFontDataFile(r, node));
  return node;
}

TEST_F(Sprites, PrerenderedFontsServeTheirTypesAndTheSpecialCodesBySize) {
  AppendFontDataFile(FontFile(3, fontdata::Build(24, {{'A', 200}, {0xFF05, 50}})));
  AppendFontDataFile(FontFile(4, fontdata::Build(32, {{0xFF05, 100}})));
  const uint32_t c[4] = {};
  const int rasterised = fakeglyphs::Rasterised();
  TextSprite* special = CreateTextSprite(0xFF05, c, c, nullptr, 32, 1, 0);
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->sizeUsed, 32);
  EXPECT_EQ(CellPixel(special, 5, 5), (100u << 24) | 0xFFFFFFu);
  // Other codes of a served type come at the file's size, whatever was asked.
  TextSprite* a = CreateTextSprite('A', c, c, nullptr, 40, 3, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->size, 24);
  EXPECT_EQ(a->cellWidth, 12);
  EXPECT_EQ(CellPixel(a, 11, 23), (200u << 24) | 0xFFFFFFu);
  // A code the file lacks is a transparent glyph, never rasterised.
  TextSprite* missing = CreateTextSprite('B', c, c, nullptr, 24, 3, 0);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(CellPixel(missing, 5, 5), 0x00FFFFFFu);
  EXPECT_EQ(fakeglyphs::Rasterised(), rasterised);
}

}  // namespace
