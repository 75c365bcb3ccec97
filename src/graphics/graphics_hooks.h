// The graphics folder's own entries of its object tables: how the object
// table frees an animation controller an object holds, and stops or moves a
// motion queue's motions when the object they refer to goes or is replaced,
// and the sound an animation or a motion queue's sound cue plays.
#pragma once

// Fills the graphics entries of g_ObjectOwnedHooks, g_ObjectRefHandlers,
// g_AnimHooks and g_MotionHooks.
void RegisterGraphicsHooks();
