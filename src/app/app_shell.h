// Program entry of the engine.
#pragma once

// Runs the whole program: start-up, main loop, shutdown. argv[1], when given,
// names the game folder. Returns the process exit code.
int WinMain(int argc, char** argv);
