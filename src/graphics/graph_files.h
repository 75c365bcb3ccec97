// Whole-file reads for the decoders and the graphic pool, through the
// game-file layer (loose files first, then "archive.chs").
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/image_border.h"

// The largest picture file the engine takes: the largest image it decodes, at
// 32 bits a pixel, stored with the longest literal runs EPA can have (one
// control byte for every 15 bytes), its palette and headers.
constexpr uint32_t kMaxPictureFileSize = static_cast<uint32_t>(kMaxImagePixels * 4 / 15 * 16 + (1u << 16));

// Reads a whole file of the "graph" folder (archives included), at most
// kMaxPictureFileSize bytes; false when it is missing, empty, larger, too large
// for the memory, or the name would leave the folder.
bool ReadGraphFile(const char* name, std::vector<uint8_t>* bytes);

// Whole-file reads of the save folder and the game folder (names that would
// leave the folder fail).
bool ReadSaveFolderFile(const char* name, std::vector<uint8_t>* bytes);
bool ReadGameFolderFile(const char* name, std::vector<uint8_t>* bytes);

// Where a picture file is read from: the "graph" folder, the save folder
// (a thumbnail's backup standing in for a missing or cut one) or the game
// folder itself.
enum class PictureFolder { kGraph, kSave, kGame };

// Reads a whole picture file to decode. A file whose header states a size the
// decoders refuse, or that is larger than any picture file, is refused before
// it is read; those, and a file the memory cannot hold, get one stderr line
// 'kesto: <what> "name" is too large (...)'. A missing file is said nowhere:
// callers try other names.
bool ReadPictureFile(PictureFolder folder, const char* name, const char* what, std::vector<uint8_t>* bytes);
