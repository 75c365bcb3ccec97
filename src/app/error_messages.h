// Error codes that other threads post to the main window (message 0x601) and
// the texts shown for them.
#pragma once

#include <cstdint>
#include <string>

#include "vm/interpreter.h"

constexpr uint32_t kErrorOutOfMemory = 2;
constexpr uint32_t kErrorScriptTooDeep = 3;
constexpr uint32_t kErrorScriptUnknownCommand = 4;
constexpr uint32_t kErrorFileRead = 5;
constexpr uint32_t kErrorFileWrite = 6;
constexpr uint32_t kErrorSurfaceCreate = 100;
constexpr uint32_t kErrorTextureCreate = 101;
constexpr uint32_t kErrorSoundBufferCreate = 0x110001;
constexpr uint32_t kErrorSoundInit = 0x80000000u;

// The text of a code; the file name goes into the texts that name a file.
std::string FormatErrorMessage(uint32_t code, const char* fileName);
// Shows the code's text in a box over the main window; returns 0.
int ShowErrorMessage(uint32_t code, const char* fileName);

// Exit status of a run whose script stopped short of its end instruction.
constexpr int32_t kExitScriptStopped = 3;
// What the player is told when the script stops short of its end: what went
// wrong, then the scenario file and the offset.
std::string FormatScriptStopMessage(const ScriptStop& stop);
// Tells the player (a box over the main window) and stderr where the script
// stopped and makes the run end with kExitScriptStopped; nothing for a script
// that has not stopped that way.
void ReportScriptStop(const ScriptStop& stop);
