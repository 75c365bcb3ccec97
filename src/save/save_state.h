// The save folder's play state as a whole: the save buffers, the block
// providers and the slots' write hook.
#pragma once

void ResetSaveState();
