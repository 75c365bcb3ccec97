// Stand-ins until the history screen exists.
#include "ui/history_screen.h"

int32_t g_BacklogLayout[kBacklogLayoutWords];
int32_t g_BacklogScrollBarIndex = -1;

void UpdateBacklogScreen(int32_t, CButton*) {}
// An empty screen of its frame alone, so that the context can open.
int32_t OpenBacklogScreen(CButton*, int32_t) { return 130; }
void CloseBacklogScreen() {}
int32_t CountBacklogEntries() { return 0; }
int SelectBacklogButton(int32_t) { return 0; }
int32_t GetSelectedBacklogData() { return 0; }
