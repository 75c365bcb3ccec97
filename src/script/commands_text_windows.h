// State of the text-window, player-name and message commands.
#pragma once

#include <cstdint>

// The default glyph font that 0x03001003 set last: words 8 and 9 of the
// choice and font record, which the save image carries and a load restores.
constexpr int kChoiceStyleGlyphFontType = 8;
constexpr int kChoiceStyleGlyphFontSize = 9;
extern const int32_t& g_DefaultGlyphFontSetting;  // font type
extern const int32_t& g_DefaultGlyphFontSize;
void ResetTextWindowCommands();

// The name-entry dialog for a text window: 1 OK, 0 cancel. Filled in at
// start-up by the folder that owns the dialog; without it the dialog counts
// as cancelled.
extern int (*g_NameDialogHook)(int32_t windowId);
