// State of the text-window commands.
#pragma once

#include <cstdint>

extern int32_t g_DefaultGlyphFontSetting;
void ResetTextWindowCommands();
