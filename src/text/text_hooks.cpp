#include "text/text_hooks.h"

#include "graphics/motion_queue.h"
#include "graphics/render_hooks.h"
#include "text/glyph_sprites.h"
#include "text/text_reveal.h"
#include "text/text_sprites_soft.h"
#include "text/text_windows.h"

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
}
