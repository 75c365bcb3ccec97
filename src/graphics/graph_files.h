// Whole-file reads for the decoders and the graphic pool, through the
// game-file layer (loose files first, then "archive.chs").
#pragma once

#include <cstdint>
#include <vector>

// Reads a whole file of the "graph" folder (archives included); false when
// it is missing, empty, or the name would leave the folder.
bool ReadGraphFile(const char* name, std::vector<uint8_t>* bytes);

// Whole-file reads of the save folder and the game folder (names that would
// leave the folder fail).
bool ReadSaveFolderFile(const char* name, std::vector<uint8_t>* bytes);
bool ReadGameFolderFile(const char* name, std::vector<uint8_t>* bytes);
