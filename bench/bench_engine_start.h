// The program's own start in a benchmark's child process: the instance lock,
// the game folder, every start-up step and the shown main window. Returns
// 0 with the window, else the number the child exits with.
#pragma once

#include <cstring>
#include <string>

#include "app/app_shell.h"
#include "base/base_paths.h"
#include "base/main_window_state.h"
#include "platform/game_folder.h"
#include "platform/single_instance.h"
#include "platform/window.h"

namespace benchsupport {

inline int StartEngineWindow(const char* game, platform::WindowHandle* window) {
  if (platform::AcquireInstanceLock(g_InstanceLockName) != platform::kInstanceLockHeld) return 2;
  std::string folder;
  if (!platform::ResolveGameFolder(game, &folder)) return 3;
  if (folder.back() != '/') folder.push_back('/');
  if (folder.size() >= sizeof g_BaseDir) return 3;
  std::memcpy(g_BaseDir, folder.c_str(), folder.size() + 1);
  if (!platform::ChangeFolder(g_BaseDir)) return 3;
  for (const StartupStep& step : g_StartupSteps) {
    if (!step.run() && step.stops) return 4;
  }
  *window = g_hWnd;
  if (!*window) return 5;
  platform::ShowWindow(*window, true);
  return 0;
}

}  // namespace benchsupport
