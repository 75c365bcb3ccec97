// The glyph back-end of the software renderer (render modes 3 and 4): each
// glyph keeps its own coverage bitmap and is blended into the software
// frame in its first text colour and its top-left corner alpha. No outline,
// no shadow colours, no prerendered fonts.
#pragma once

#include <cstdint>

struct GlyphContext;

constexpr int kTextSpriteSoftSlots = 1024;

struct TextSpriteSoft {
  int32_t visible;
  uint32_t state;  // kTextSpriteNew, kTextSpriteDeleted
  int32_t layerValue;
  uint32_t textColours[4];  // only the first is drawn
  uint16_t code;
  int32_t x1, y1, x2, y2;
  int32_t clip[4];  // the visible part relative to (x1, y1); zeros when none
  int32_t side;     // 4, 8, ... 256
  int32_t size;
  uint32_t cornerAlphas;
  uint8_t* bitmap;  // side x side coverage bytes
};

extern TextSpriteSoft* g_TextSpritesSoft[kTextSpriteSoftSlots];
extern int g_TextSpritesSoftReady;

int InitTextSpritesSoft();
void ShutdownTextSpritesSoft();
TextSpriteSoft* CreateTextSpriteSoft(uint16_t code, const uint32_t* textColours, GlyphContext* dc, int32_t size,
                                     int32_t layerValue);
TextSpriteSoft* BuildTextSpriteSoft(uint16_t code, const uint32_t* textColours, GlyphContext* dc, int32_t size,
                                    int32_t layerValue);
void BlendTextSpriteSoft(const TextSpriteSoft* glyph);
void DrawTextSpritesSoft(int layerValue, int selector);

// The facade's operations in their software form.
bool IsTextSpriteSoft(const void* glyph);
void SetTextSpriteSoftPosition(TextSpriteSoft* glyph, int32_t x, int32_t y);
void MoveTextSpriteSoft(TextSpriteSoft* glyph, int32_t dx, int32_t dy);
void FreeDeletedTextSpritesSoft();
