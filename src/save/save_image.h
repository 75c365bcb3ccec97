// The save image and the save slots.
#pragma once

void ResetSaveBuffers();
void FreeSaveBuffers();
