// State of the save, load and slot-information commands: the resume marker
// and the thumbnail size live with the save image.
#pragma once

#include <cstdint>

#include "save/save_image.h"

// Registers the script's words of the save image; no resume marker,
// thumbnails of 160 x 90.
void ResetSaveCommands();
// Gives the save image the script's teardown before a restore.
void RegisterSaveCommandHooks();
// What a load does after the image is in place (loaded) or after a refused
// one: the music and looping effects restart, the group motion and weather
// come back, the pending-effect word names what runs, and the script leaves
// the menu context.
void ResumeAfterLoad(uint32_t* pendingFx, bool loaded);
