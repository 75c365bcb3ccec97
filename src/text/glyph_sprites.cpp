// Stand-in until glyph sprites exist; the call reports itself.
#include "text/glyph_sprites.h"

#include "core/stand_in_calls.h"

void FreeDeletedTextSprites() { RecordStandInCall("FreeDeletedTextSprites"); }
