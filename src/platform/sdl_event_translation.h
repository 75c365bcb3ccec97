// Translation of SDL events into the window messages the engine handles.
// Platform-internal: it names SDL types.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "core/window_messages.h"
#include "platform/window.h"

namespace platform {

struct TranslatedMessage {
  uint32_t msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// State that the translation keeps between events.
struct EventTranslationState {
  bool focusSeen = false;
  uint32_t lastFocusGainTicks = 0;
  bool hasFocus = false;
};

// Virtual-key code of a key, 0 for keys the engine has no code for. Letters and
// digits come from the key code, everything else from the position.
uint32_t VirtualKeyFor(SDL_Keycode key, SDL_Scancode scancode, uint16_t mods);

// Fills up to `capacity` messages for one event and returns how many.
// Mouse positions are given already mapped to back-buffer pixels.
int TranslateSdlEvent(const SDL_Event& event, int32_t mouseX, int32_t mouseY, uint32_t mouseButtons, uint16_t mods,
                      EventTranslationState* state, TranslatedMessage* out, int capacity);

}  // namespace platform
