// One stderr line per name for game data the engine cannot use at run time
// (a picture, a sound or a definition that is missing or cannot be decoded),
// so that a game's author learns why a screen stays black or silent.
#pragma once

#include <string>

// Prints "kesto: <what> "<name>" <why>" the first time this what and name
// meet; later calls for them print nothing. The name is printed as
// PrintablePath gives it. Safe from any thread.
void WarnUnusableData(const char* what, const char* name, const char* why);

// A path as messages print it: every "\" separator becomes "/" (a trail byte
// of a double-byte character is left as it is).
std::string PrintablePath(const std::string& path);

// Forgets the names already reported.
void ResetDataWarnings();
