// Whole-file reads from the "graph" folder for the decoders.
#include "graphics/image_formats.h"

// The game-file layer is not wired in yet: no base image can be found.
bool ReadGraphFile(const char* /*name*/, std::vector<uint8_t>* /*bytes*/) { return false; }
