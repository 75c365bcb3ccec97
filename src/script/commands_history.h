// The jump back to a history entry restores the save image copied with it.
// The table is filled with the saves' own check and restore at start-up;
// tests put fakes in. Without a restorer the jump back does nothing.
#pragma once

#include <cstdint>
#include <vector>

struct HistoryJumpHooks {
  // True when the image would restore; checked before the menu is left.
  bool (*checkSaveImage)(const std::vector<uint8_t>& image);
  // Rebuilds the game from the image; 1, or 0 with the game unchanged.
  int (*restoreSaveImage)(const std::vector<uint8_t>& image);
};
extern HistoryJumpHooks g_HistoryJumpHooks;
// Fills the table with the save image's check and restore.
void RegisterHistoryJumpHooks();
