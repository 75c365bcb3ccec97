// The base folder's state as a whole. Its play state (the frame clock and the
// program to start on exit) goes back to the start with every new start, game
// or load; what the program start loads (game folder, save folder, GAME.ini,
// digests, file index and archives) stays until it is released.
#pragma once

void ResetBaseState();

// The start-up data back to "nothing loaded", for a process that starts over
// (the tests). The window state, the play time (the system data's) and the
// random generator are reset by their own files.
void ReleaseBaseData();
