#include "text/text_state.h"

#include "text/backlog_voices.h"
#include "text/glyph_sprites.h"
#include "text/message_history.h"
#include "text/text_windows.h"

void ResetTextState() {
  ResetBacklog();
  ResetPendingVoiceNames();
  DestroyAllTextWindows();
  FreeDeletedTextSprites();
}
