// The engine's play state reset as a whole: one named step per folder, bottom
// up, each calling its folder's own reset. The engine start runs it once every
// table exists; a new game and a load run it before they fill the tables.
// Data loaded at program start (game folder, GAME.ini, archives, scenario,
// system data) is no play state and stays.
#pragma once

struct EngineResetStep {
  const char* name;  // the folder
  void (*run)();
};
constexpr int kEngineResetSteps = 12;
extern EngineResetStep g_EngineResetSteps[kEngineResetSteps];

// Runs every step in table order.
void ResetEngineState();

// The program shell keeps no play state: the window procedure's marks belong
// to the window and are set when it is made, the start-up values to the
// process.
void ResetAppState();
