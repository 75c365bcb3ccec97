// The save commands' state, kept until the commands exist.
#include "script/commands_save.h"

int32_t g_ResumeMarkerId;
ThumbnailSize g_ThumbnailSize;
