// Stand-ins for text functions that are not built yet.
#include "text/glyph_sprites.h"
#include "ui/history_screen.h"
#include "text/message_history.h"
#include "text/text_reveal.h"
#include "text/text_windows.h"

int32_t g_BacklogLayout[kBacklogLayoutWords];
int32_t g_BacklogScrollBarIndex = -1;

void FinishAllTextReveals() {}
int IsAnyTextRevealRunning() { return 0; }
void CompleteBacklogEntry() {}
void UpdateBacklogScreen(int32_t, CButton*) {}
// An empty screen of its frame alone, so that the context can open.
int32_t OpenBacklogScreen(CButton*, int32_t) { return 130; }
void CloseBacklogScreen() {}
int32_t CountBacklogEntries() { return 0; }

int InitTextSystem() { return 1; }
void ShutdownTextSystem() {}
void ResetBacklog() {}
void ShutdownBacklog() {}
int SelectBacklogButton(int32_t) { return 0; }
int32_t GetSelectedBacklogData() { return 0; }
void SetTextWindowVisible(int32_t, int32_t) {}
void FreeDeletedTextSprites() {}
