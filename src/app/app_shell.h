// Program entry of the engine.
#pragma once

#include <cstdint>

// Runs the whole program: start-up, main loop, shutdown. argv[1], when given,
// names the game folder. Returns the process exit code.
int WinMain(int argc, char** argv);

// Name of the single-instance lock; every game on this engine shares it.
extern const char* g_InstanceLockName;
// Format value of the loaded scenario (990 for the old format, else 1000 or
// the value its format record holds).
extern int32_t g_ScenarioFormat;
// The format value of the installed scenario, as g_ScenarioFormat takes it.
int32_t ScenarioFormatValue();
