// A redraw may keep the frame the screen already shows: the layer above that
// knows when nothing seen can have changed says so, and the frame is then
// neither built nor drawn (time still moves on for what animates).
#pragma once

struct FrameReuseHooks {
  // Asked before a redraw builds its frame: true when that frame would be
  // the one built last.
  bool (*unchanged)();
  // Told after each redraw that built its frame.
  void (*built)();
};
// Empty unless the main loop fills it; every redraw then builds.
extern FrameReuseHooks g_FrameReuseHooks;
