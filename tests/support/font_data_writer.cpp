/*
 * Writes a prerendered font in memory: a 12-byte signature, five header words, then each glyph's
 * code and a bitmap filled with one level.
 */
#include "support/font_data_writer.h"

#include "core/byte_io.h"

namespace fontdata {

std::vector<uint8_t> Build(uint32_t size, const std::vector<Glyph>& glyphs, uint32_t extra, uint32_t doubleBytes,
                           uint32_t singleBytes) {
  // Zero asks for one byte per pixel of the cell: size 24 gives 576 bytes, and 288 for single-byte
  // codes.
  if (doubleBytes == 0) doubleBytes = size * size;
  if (singleBytes == 0) singleBytes = (size + 1) / 2 * size;
  ByteWriter out;
  out.Raw("KESTOFONT\0\0\0", 12);
  out.U32(static_cast<uint32_t>(glyphs.size()));
  out.U32(size);
  out.U32(extra);
  out.U32(doubleBytes);
  out.U32(singleBytes);
  for (const Glyph& g : glyphs) {
    out.U16(g.code);
    const uint32_t n = (g.code >> 8) ? doubleBytes : singleBytes;
    for (uint32_t i = 0; i < n; ++i) out.U8(g.level);
  }
  return out.Take();
}

}  // namespace fontdata
