/*
 * Answers key queries from SDL's modifier state or, in manual mode, from a table that
 * SetManualKeyDown fills.
 */
#include "platform/key_state.h"

#include <SDL.h>

#include "core/window_messages.h"

namespace platform {
namespace {

bool g_Manual = false;
bool g_ManualDown[256];

}  // namespace

int IsKeyDown(uint32_t virtualKey) {
  // Manual mode answers for any code below 256, not just the modifiers.
  if (g_Manual) return virtualKey < 256 && g_ManualDown[virtualKey] ? 1 : 0;
  SDL_Keymod mods = SDL_GetModState();
  switch (virtualKey) {
    case VK_CONTROL: return (mods & KMOD_CTRL) != 0 ? 1 : 0;
    case VK_SHIFT: return (mods & KMOD_SHIFT) != 0 ? 1 : 0;
    case VK_MENU: return (mods & KMOD_ALT) != 0 ? 1 : 0;
    default: return 0;
  }
}

void UseManualKeyState(bool enabled) {
  g_Manual = enabled;
  // Switching either way releases every key, so set keys after this call.
  for (bool& down : g_ManualDown) down = false;
}

void SetManualKeyDown(uint32_t virtualKey, bool down) {
  if (virtualKey < 256) g_ManualDown[virtualKey] = down;
}

}  // namespace platform
