/*
 * Empties the text state; windows go before the sweep that frees deleted glyphs.
 */
#include "text/text_state.h"

#include "text/glyph_sprites.h"
#include "text/message_history.h"
#include "text/name_dialog.h"
#include "text/text_windows.h"

void ResetTextState() {
  ResetBacklog();
  DestroyAllTextWindows();
  FreeDeletedTextSprites();
  ResetNameDialogState();
}
