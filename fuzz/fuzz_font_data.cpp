// Prerendered font files: the header and glyph records, then every lookup
// the glyph builds make, whose bitmaps must lie inside the file image.
#include <cstdint>
#include <vector>

#include "base/font_data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFontDataFile* node = new CFontDataFile;
  node->image.assign(data, data + size);
  node->number = 1;
  ByteReader reader(node->image);
  if (!ParseFontDataFile(reader, node)) {
    delete node;
    return 0;
  }
  AppendFontDataFile(node);
  const uint8_t* begin = node->image.data();
  const uint8_t* end = begin + node->image.size();
  for (const FontDataGlyph& g : node->index) {
    int32_t glyphSize = static_cast<int32_t>(node->glyphSize);
    uint32_t bytes = 0;
    const uint8_t* bitmap = FindFontDataGlyph(1, g.code, &glyphSize, &bytes, nullptr);
    if (!bitmap) __builtin_trap();
    const uint32_t cellWidth = (g.code >> 8) ? node->glyphSize : (node->glyphSize + 1) / 2;
    // The cell fill reads one whole cell.
    if (bitmap < begin || static_cast<size_t>(end - bitmap) < static_cast<size_t>(cellWidth) * node->glyphSize) {
      __builtin_trap();
    }
  }
  FreeFontDataFiles();
  return 0;
}
