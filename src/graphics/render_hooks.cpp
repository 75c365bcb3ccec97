/*
 * Holds the shared hook table, whose entries all start null.
 */
#include "graphics/render_hooks.h"

RenderHooks g_RenderHooks{};
