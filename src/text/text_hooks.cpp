#include "text/text_hooks.h"

#include <cstdint>
#include <cstring>

#include "graphics/frame_reuse.h"
#include "graphics/motion_queue.h"
#include "graphics/render_hooks.h"
#include "text/glyph_sprites.h"
#include "text/text_reveal.h"
#include "text/text_sprites_soft.h"
#include "text/text_windows.h"

namespace {

void Mix(uint64_t* h, const void* bytes, size_t n) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) *h = (*h ^ b[i]) * 0x100000001B3ull;
}

// What the glyph sprites show: every live sprite's slot and drawn fields.
// The software back-end's sprites are not read: while they exist every
// frame counts as changed.
uint64_t GlyphSpriteDigest() {
  static uint64_t s_SoftFrames = 0;
  if (g_TextSpritesSoftReady) return ++s_SoftFrames;
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < kTextSpriteSlots; ++i) {
    const TextSpriteD3D* g = g_TextSpritesD3D[i];
    if (g == nullptr) continue;
    const int32_t words[] = {
        i,         g->visible, static_cast<int32_t>(g->state),       g->layerValue, g->code, g->left, g->top, g->right,
        g->bottom, g->atlas,   static_cast<int32_t>(g->cornerAlphas)};
    Mix(&h, words, sizeof words);
    Mix(&h, g->textColours, sizeof g->textColours);
    Mix(&h, g->shadowColours, sizeof g->shadowColours);
    Mix(&h, g->uv, sizeof g->uv);
    Mix(&h, &g->outlineOffset, sizeof g->outlineOffset);
    Mix(&h, &g->outlineOffset2, sizeof g->outlineOffset2);
  }
  return h;
}

}  // namespace

void RegisterTextHooks() {
  g_RenderHooks.updateTextReveals = &UpdateTextReveals;
  g_RenderHooks.drawTextSprites = [](int band, int sel, int map) {
    if (g_TextSpritesSoftReady) DrawTextSpritesSoft(band, sel);
    DrawTextSpritesD3D(band, sel, map);
  };
  g_RenderHooks.shutdownTextSprites = [] {
    ShutdownTextSpritesSoft();
    ShutdownTextSpritesD3D();
  };
  g_RenderHooks.freeDeletedTextSprites = &FreeDeletedTextSprites;
  g_RenderHooks.releaseGlyphAtlasTextures = &ReleaseGlyphAtlasTextures;
  g_RenderHooks.restoreGlyphAtlasTextures = &RestoreGlyphAtlasTextures;
  // Alpha motions reach a text window by its id: a track never holds a window that may be freed.
  g_MotionHooks.getTextWindowAlpha = [](int32_t id) { return GetTextWindowAlpha(FindTextWindow(id)); };
  g_MotionHooks.addTextWindowAlpha = [](int32_t id, int32_t delta) { AddTextWindowAlpha(FindTextWindow(id), delta); };
  AddMovesByItselfHook([] { return IsAnyTextRevealRunning() != 0; });
  AddFrameDigestHook(&GlyphSpriteDigest);
}
