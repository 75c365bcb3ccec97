// Program entry of the engine.
#pragma once

#include <cstdint>

// Runs the whole program: start-up, main loop, shutdown. argv[1], when given,
// names the game folder. Returns the process exit code.
int WinMain(int argc, char** argv);

// One start-up step, run in table order once the game folder is set. A step
// that returns 0 shows its box, when it has one, captioned "KESTO" or with the
// game title; a step that stops ends the program with 0.
struct StartupStep {
  const char* name;
  int (*run)();
  const char* failureText;
  int titleCaption;
  int stops;
};
constexpr int kStartupSteps = 13;
extern StartupStep g_StartupSteps[kStartupSteps];

// Name of the single-instance lock; every game on this engine shares it.
extern const char* g_InstanceLockName;
// Format value of the loaded scenario (990 for the old format, else 1000 or
// the value its format record holds).
extern int32_t g_ScenarioFormat;
// The format value of the installed scenario, as g_ScenarioFormat takes it.
int32_t ScenarioFormatValue();
