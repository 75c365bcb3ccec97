// The text folder's play state as a whole: the windows and the message
// history. The glyph back-end and the fonts are the process's and stay up.
#pragma once

void ResetTextState();
