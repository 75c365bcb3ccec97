// The save folder's play state as a whole: the save buffers.
#pragma once

void ResetSaveState();
