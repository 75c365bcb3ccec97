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

// Number of opcode words the complete instruction set recognises.
constexpr int kFullOpcodeCount = 534;
