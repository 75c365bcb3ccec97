// The message window's state, kept until its commands exist.
#include "script/commands_message_window.h"

uint32_t g_MessageFlags = 0;
int32_t g_MessageWindowButtonGroup;
int32_t g_MessageWindowHoverAreas[kMessageWindowHoverAreas];
int32_t g_NameWindowIds[kWindowSlots];
int32_t g_MessageWindowIds[kWindowSlots];
