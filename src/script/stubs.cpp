// Stand-ins for script state whose commands are not built yet.
#include "script/commands_message_window.h"

uint32_t g_MessageFlags = 0;
