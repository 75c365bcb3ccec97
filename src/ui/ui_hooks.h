// What the ui folder hands the folders below it: the menus and the cursor
// stepped and drawn with every frame, the controls called back by animations
// and the object table, the history screen's entry buttons, heights and
// selection.
#pragma once

// Fills the ui folder's entries of g_RenderHooks, g_AnimHooks,
// g_ObjectRefHandlers, g_BacklogHooks and g_BacklogButtonHooks.
void RegisterUiHooks();
