// What the effects folder hands the renderer, the object table and the motion
// queue below it: transitions and frame bars, weather, the 3-D sprite field.
#pragma once

// Fills the effects folder's entries of g_RenderHooks, g_ObjectOwnedHooks and
// g_MotionHooks.
void RegisterEffectsHooks();
