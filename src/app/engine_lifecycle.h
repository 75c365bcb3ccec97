// Bringing the engine up when the main window is created and down when it is
// destroyed, in one fixed order: the script machine starts only after every
// table it uses exists, and the system data is written before sound, text and
// graphics stop.
#pragma once

#include <cstdint>

#include "platform/window.h"

// The steps run in table order, each row named after what it calls. A start
// step returns 0 to end the start with 0 at once.
struct EngineInitStep {
  const char* name;
  int (*run)(platform::WindowHandle window);
};
struct EngineShutdownStep {
  const char* name;
  void (*run)();
};
constexpr int kEngineInitSteps = 14;
constexpr int kEngineShutdownSteps = 23;
extern EngineInitStep g_EngineInitSteps[kEngineInitSteps];
extern EngineShutdownStep g_EngineShutdownSteps[kEngineShutdownSteps];

int InitEngine(platform::WindowHandle window);
void ShutdownEngine();
