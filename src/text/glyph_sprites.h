// Glyph sprites: one drawn character each, a quad cut from a shared glyph
// atlas with four corner colours, four corner alphas and an outline in four
// shadow colours. The facade routes to the back-end of the render mode; the
// device back-end is the one built here.
#pragma once

#include <cstdint>

#include "graphics/display_layer.h"

struct GlyphContext;

constexpr int kTextSpriteSlots = 1024;
constexpr int kGlyphAtlasCount = 16;
constexpr int kGlyphAtlasSize = 256;
constexpr uint32_t kTextSpriteNew = 0x1;      // made since the last collection pass
constexpr uint32_t kTextSpriteDeleted = 0x2;  // freed by the next collection pass
constexpr uint32_t kPConfigPlainText = 0x10;  // option bit: white glyphs without outline

struct TextSpriteD3D {
  int32_t visible;
  uint32_t state;
  int32_t layerValue;
  uint32_t textColours[4];  // 0xRRGGBB: top-left, top-right, bottom-left, bottom-right
  uint32_t shadowColours[4];
  uint16_t code;
  int32_t left, top, right, bottom;  // the cell grown by 2 pixels on each side
  int32_t cellWidth;
  int32_t size;
  int32_t sizeUsed;
  int32_t fontType;
  uint32_t cornerAlphas;  // top-left in the top byte
  float outlineOffset, outlineOffset2;
  int32_t atlas;  // slot of the atlas holding the glyph
  float uv[8];    // u-left, u-right, u-left, u-right, v-top, v-top, v-bottom, v-bottom
};
using TextSprite = TextSpriteD3D;

struct GlyphAtlasEntry {
  int32_t refCount;
  uint16_t code;  // 0: never used
  int32_t fontType;
};

struct GlyphAtlas {
  int32_t state;  // 0 free, 1 clean, 2 dirty
  int32_t capacity;
  uint8_t doubleByte;
  int32_t w, h;
  int32_t gridCols, gridRows;
  int32_t used;
  uint32_t firstColour;
  uint32_t* pixels;  // 256 x 256 ARGB, kept to rebuild the texture
  GlyphAtlasEntry* entries;
  DisplayTexture* texture;
};

extern TextSpriteD3D* g_TextSpritesD3D[kTextSpriteSlots];
extern GlyphAtlas g_GlyphAtlases[kGlyphAtlasCount];
extern int g_TextSpritesReady;

// Facade.
TextSprite* CreateTextSprite(uint16_t code, const uint32_t* textColours, const uint32_t* shadowColours,
                             GlyphContext* dc, int32_t size, int32_t fontType, int32_t layerValue);
void DestroyTextSprite(TextSprite* glyph);
void SetTextSpritePosition(TextSprite* glyph, int32_t x, int32_t y);
void MoveTextSprite(TextSprite* glyph, int32_t dx, int32_t dy);
void GetTextSpritePosition(const TextSprite* glyph, int32_t* x, int32_t* y);
void SetTextSpriteColors(TextSprite* glyph, const uint32_t* colours);
void GetTextSpriteColors(const TextSprite* glyph, uint32_t* colours);
void SetTextSpriteVisible(TextSprite* glyph, int32_t visible);
void SetTextSpriteAlpha(TextSprite* glyph, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);
void FreeDeletedTextSprites();
int GetTextSpriteWidthClass(const TextSprite* glyph);

// Device back-end.
int InitTextSpritesD3D();
void ShutdownTextSpritesD3D();
TextSpriteD3D* CreateTextSpriteD3D(uint16_t code, const uint32_t* textColours, const uint32_t* shadowColours,
                                   GlyphContext* dc, int32_t size, int32_t fontType, int32_t layerValue);
TextSpriteD3D* BuildTextSpriteD3D(uint16_t code, const uint32_t* textColours, const uint32_t* shadowColours,
                                  GlyphContext* dc, int32_t size, int32_t fontType, int32_t layerValue);
void DestroyTextSpriteD3D(TextSpriteD3D* glyph);
void MoveTextSpriteD3D(TextSpriteD3D* glyph, int32_t dx, int32_t dy);
void DrawTextSpritesD3D(int layerValue, int selector, int map);
void ReleaseGlyphAtlasTextures();
bool RestoreGlyphAtlasTextures();

// Cells of atlases (the atlas index and the cell), for the sprite builds.
int FindGlyphAtlasCell(uint16_t code, int32_t fontType, int32_t size, GlyphContext* dc, int* cell);
int FindFontDataAtlasCell(uint16_t code, int32_t fontType, int32_t size, const uint8_t* bitmap, int* cell);
