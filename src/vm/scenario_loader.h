// Loading the three scenario files from the game folder or its archive.
#pragma once

// Reads the three files of the game folder and installs them, then loads the
// system data sized from them; 1 on success, 0 when a file is missing or bad.
int LoadScenario();
