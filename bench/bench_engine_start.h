// What the whole-process benchmarks share: the game folder they play, the
// program's own start in a child process and the median of their runs.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "base/base_paths.h"
#include "base/main_window_state.h"
#include "platform/game_folder.h"
#include "platform/single_instance.h"
#include "platform/window.h"

namespace benchsupport {

// $KESTO_BENCH_GAME, else the sample game that the build made.
inline std::string BenchGameFolder() {
  const char* env = std::getenv("KESTO_BENCH_GAME");
  return env ? env : KESTO_BENCH_GAME_DIR;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The instance lock, the game folder, every start-up step and the shown main
// window. Returns 0 with the window, else the number the child exits with.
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
