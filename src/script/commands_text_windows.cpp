// The text-window commands' state, kept until the commands exist.
#include "script/commands_text_windows.h"

int32_t g_DefaultGlyphFontSetting;
