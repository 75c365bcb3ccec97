// Registration functions of the command groups, one per group file.
#pragma once

// Empties the registry and registers every command group; 1 when every
// group's table was taken. A start step of the engine.
int InitOpcodeRegistry();

// Groups 0x0040 and 0x0041 (local time, play time).
int RegisterClockCommands();
// Groups 0x0100 (flow control and waits).
int RegisterFlowCommands();
// Groups 0x0200, 0x0201 and 0x0202 (variables, comparisons, bank snapshots).
int RegisterVariableCommands();
// Groups 0x0600 and 0x0601 (key list, named list).
int RegisterScriptListCommands();
// Group 0x0400 (layers).
int RegisterLayerCommands();
// Groups 0x0010, 0x0020, 0x0030 and 0x0050 (settings, setting getters, play state, main window).
int RegisterSettingsCommands();
// Groups 0x8002, 0x8004 and 0x8006 (message window, append mode, faces).
int RegisterMessageWindowCommands();
// Group 0x0103 (save).
int RegisterSaveCommands();
// Groups 0x0101, 0x0102 and 0x0104 (choices, button groups, scroll bars).
int RegisterControlCommands();
// Gives the button groups the skip and auto mode controllers.
void RegisterButtonModeHooks();
// Groups 0x0105, 0x0106 and 0x0107 (mouse cursor, pop-up menus, hover areas).
int RegisterMenuCommands();
// Groups 0x0401, 0x0404, 0x0405 and 0x0406 (motions, image buffers, layer animations, movie layers).
int RegisterMotionCommands();
// Groups 0x0300, 0x0301 and 0x8000 (text windows, player name, messages).
int RegisterTextWindowCommands();
// Groups 0x8003 and 0xF002 (history, history layout).
int RegisterHistoryCommands();
// Groups 0x0500 to 0x0506 (music, sound effects, voices, movies, second voice, numbered sound effects, system sound
// effects).
int RegisterSoundCommands();
// Groups 0x8001, 0x8005 and 0xFF01 (transitions, frame bars, transition alias).
int RegisterTransitionCommands();
// Groups 0x0402 and 0xF000 (scene effects, scene effect presets).
int RegisterWeatherCommands();
// Group 0x0403 (sprite field).
int RegisterSprite3dCommands();

// Number of opcode words the complete instruction set recognises.
constexpr int kFullOpcodeCount = 534;
