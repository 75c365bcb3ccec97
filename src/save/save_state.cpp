/*
 * Resets the save buffers first and the save slots after them.
 */
#include "save/save_state.h"

#include "save/save_image.h"
#include "save/save_slots.h"

void ResetSaveState() {
  ResetSaveBuffers();
  ResetSaveSlots();
}
