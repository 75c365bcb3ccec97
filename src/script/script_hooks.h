// What the script folder hands the folders below it: the teardown before a
// restore, the save slots' thumbnails, the skip and auto mode controllers, and
// its own history jump's check and restore of a save image.
#pragma once

// Fills g_SaveImageHooks, g_ImageBufferHooks, g_ButtonModeHooks and
// g_HistoryJumpHooks. The command groups register with the opcode registry
// in a start step of their own (InitOpcodeRegistry), which can fail.
void RegisterScriptHooks();
