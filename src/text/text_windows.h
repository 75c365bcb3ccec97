// The text system: message windows, glyph back-end and fonts.
#pragma once

int InitTextSystem();
void ShutdownTextSystem();
