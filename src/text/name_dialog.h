// The name-entry dialog: the player types a new name, which on OK is printed
// into the text window the script chose (the script then takes it from that
// window into the player-name record).
#pragma once

#include <cstdint>

#include "platform/name_entry_dialog.h"
#include "platform/window.h"

class CTextWindow;

// 1 when the player pressed OK, 0 otherwise (cancel, close, no dialog).
int ShowNameDialog(void* instance, platform::WindowHandle owner, int32_t windowId);
// (0, id) remembers the target window's id; (1) returns that window or null.
CTextWindow* NameDialogTarget(int op, int32_t id = 0);
intptr_t NameDialogProc(platform::DialogHandle dialog, uint32_t msg, WPARAM wParam, LPARAM lParam);
// The script's way in: the dialog over the main window.
int OpenNameDialog(int32_t windowId);

void ResetNameDialogState();
