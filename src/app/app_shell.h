// Program entry of the engine.
#pragma once

#include <cstdint>
#include <string>

// Runs the whole program: start-up, main loop, shutdown. argv[1], when given,
// names the game folder. Returns the process exit code.
int WinMain(int argc, char** argv);

// Exit status of a start that stops before the main loop (a missing or bad
// game folder, configuration, scenario or window); a second start that hands
// over to the running one still exits with 0.
constexpr int kExitStartupFailed = 1;
// Exit status of a command line the program does not take (more than one
// argument); nothing is started.
constexpr int kExitUsage = 2;

// The usage line `kesto --help` prints.
extern const char kUsageText[];

// One start-up step, run in table order once the game folder is set. A step
// that returns 0 shows its box, when it has one, captioned "KESTO" or with the
// game title, and prints why on stderr; a step that stops ends the program
// with kExitStartupFailed.
struct StartupStep {
  const char* name;
  int (*run)();
  const char* failureText;
  int titleCaption;
  int stops;
  // What went wrong, in English, for stderr (null: the step cannot fail).
  std::string (*why)();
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
