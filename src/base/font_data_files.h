// Prerendered fonts: the "fontdata.NNN" files of "archive.chs" that replace
// the rasteriser for whole font types and serve the special codes 0xFF00 to
// 0xFFFF by size.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_io.h"

struct FontDataGlyph {
  uint16_t code;
  uint32_t offset;  // of the bitmap in the file image
};

struct CFontDataFile {
  CFontDataFile* previous = nullptr;
  CFontDataFile* next = nullptr;
  int32_t number = 0;  // 0 to 99: the font type it serves
  std::vector<uint8_t> image;
  std::vector<FontDataGlyph> index;  // sorted by code, file order within a code
  uint32_t count = 0;
  uint32_t doubleByteBytes = 0;
  uint32_t singleByteBytes = 0;
  uint32_t glyphSize = 0;
  uint32_t extra = 0;
};

extern CFontDataFile* g_FontDataFiles;

constexpr int kFontDataFileNumbers = 100;
constexpr uint32_t kFontDataHeaderBytes = 32;

// Reads a file image into the node's header fields and index. Refuses a
// glyph size of 0 or above 256, bitmap sizes smaller than a cell, and records
// that run past the end.
bool ParseFontDataFile(ByteReader& reader, CFontDataFile* out);

int LoadFontDataFiles();
void FreeFontDataFiles();
bool HasFontDataFiles();
// Adds a parsed node at the end of the list (the loader and tests).
void AppendFontDataFile(CFontDataFile* node);

bool IsFontDataChar(int32_t fontType, uint16_t code);
// The glyph's bitmap, or null; size in/out, bytes and extra out may be null.
const uint8_t* FindFontDataGlyph(int32_t fontType, uint16_t code, int32_t* size, uint32_t* bytes, uint32_t* extra);
