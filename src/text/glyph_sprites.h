// Glyph sprites: one drawn character of a text window each.
#pragma once

// Frees the sprites marked for deletion (frame end and scene clearing).
void FreeDeletedTextSprites();
