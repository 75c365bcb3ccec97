// The text system: message windows, glyph back-end and fonts.
#pragma once

#include <cstdint>

int InitTextSystem();
void ShutdownTextSystem();

// Shows (1) or hides (0) the window and its glyphs; ids outside the table do nothing.
void SetTextWindowVisible(int32_t window, int32_t visible);
