// The system data's state as a whole. It belongs to the player, not to one
// play-through: a new start, game or load only starts the count of read
// marks towards the next write over. The block, the settings, bank 2 and the
// voice table stay as loaded until they are released.
#pragma once

void ResetSystemDataState();

// Everything the system data loaded back to "nothing loaded": no block, every
// setting, bank 2, the voice table and the play time at 0 (for a process that
// loads again: the tests).
void ReleaseSystemData();
