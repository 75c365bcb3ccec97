// What the text folder hands the renderer and the motion queue below it:
// the glyph sprites drawn between the bands, the reveals stepped each frame,
// the atlases' side of a device reset and the windows' alpha motions.
#pragma once

// Fills the text folder's entries of g_RenderHooks and g_MotionHooks.
void RegisterTextHooks();
