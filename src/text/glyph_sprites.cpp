// Stand-in until glyph sprites exist.
#include "text/glyph_sprites.h"

void FreeDeletedTextSprites() {}
