/*
 * Encodes pixels held in memory as EPA, BMP, TGA and "THUM" image files. The EPA path splits
 * packed pixels into byte planes, compresses them with literal runs and back references, and puts
 * a header in front. The BMP and TGA writers store rows bottom up and each pixel low byte first,
 * and need at least width * height elements.
 */
#include "support/image_writers.h"

#include "core/byte_io.h"

namespace testing_support {

namespace {

// Emits the pending bytes from start to end in runs of at most 15, each led by its length; a
// control byte below 16 therefore means literals. 40 bytes become runs of 15, 15 and 10. start is
// advanced to end, and an empty range writes nothing.
void FlushLiterals(std::vector<uint8_t>& out, const uint8_t* data, size_t& start, size_t end) {
  while (start < end) {
    size_t n = end - start < 15 ? end - start : 15;
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data + start, data + start + n);
    start += n;
  }
}

}  // namespace

std::vector<uint8_t> CompressEpaPlanes(const std::vector<uint8_t>& planes, int width, bool backReferences) {
  const int64_t w = width;
  // Distances back, chosen by the upper four bits of a control byte. At width 100, index 2 is the
  // byte straight above and index 3 the one to its left. Index 0 is not searched, since it marks
  // literals.
  const int64_t table[16] = {0,         1,     w,         w + 1,     2,         w - 1, 2 * w, 3,
                             2 * w + 2, w + 2, 2 * w + 1, 2 * w - 1, 2 * w - 2, w - 2, 3 * w, 4};
  std::vector<uint8_t> out;
  const uint8_t* data = planes.data();
  const size_t total = planes.size();
  size_t pos = 0, literalStart = 0;
  while (pos < total) {
    size_t bestLen = 0;
    int bestIndex = 0;
    if (backReferences) {
      // The longest length the two-byte form holds: 7 * 256 + 255 = 2047.
      size_t limit = total - pos < 2047 ? total - pos : 2047;
      for (int i = 1; i < 16; ++i) {
        int64_t dist = table[i];
        // Narrow images make some distances zero or negative (w - 2 is -1 at width 1), and near
        // the start a distance may reach before the data.
        if (dist < 1 || static_cast<uint64_t>(dist) > pos) continue;
        // The match may run on into the bytes it is producing: at distance 1, a run of equal bytes
        // matches in full. A decoder has to copy forwards, byte by byte.
        const uint8_t* from = data + pos - dist;
        size_t len = 0;
        while (len < limit && from[len] == data[pos + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestIndex = i;
        }
      }
    }
    // A one-byte match saves nothing, so the byte stays among the pending literals.
    if (bestLen < 2) {
      ++pos;
      continue;
    }
    // Pending literals come before the match in the image, so they must be written first.
    FlushLiterals(out, data, literalStart, pos);
    // Lengths 2 to 7 fit the low three bits; bit 3 marks a second length byte. Length 300 at index
    // 2 becomes 0x29, 0x2C.
    if (bestLen < 8) {
      out.push_back(static_cast<uint8_t>((bestIndex << 4) | bestLen));
    } else {
      out.push_back(static_cast<uint8_t>((bestIndex << 4) | 8 | (bestLen >> 8)));
      out.push_back(static_cast<uint8_t>(bestLen & 0xFF));
    }
    pos += bestLen;
    literalStart = pos;
  }
  FlushLiterals(out, data, literalStart, total);
  return out;
}

std::vector<uint8_t> BuildEpa(const EpaImageDesc& desc) {
  ByteWriter w;
  w.U8('E');
  w.U8('P');
  w.U8(1);
  w.U8(static_cast<uint8_t>(desc.kind));
  w.U8(static_cast<uint8_t>(desc.colourType));
  w.U8(0);
  w.U8(0);
  w.U8(0);
  w.U32(desc.width);
  w.U32(desc.height);
  if (desc.kind == 2) {
    w.U32(desc.x);
    w.U32(desc.y);
    w.FixedString(desc.baseName, 32);
  }
  if (desc.colourType == 0 || desc.colourType == 4) {
    std::vector<uint8_t> palette = desc.palette;
    // Short palettes are padded with zeros and long ones cut, as the field is always 768 bytes.
    palette.resize(768, 0);
    w.Raw(palette.data(), palette.size());
  }
  std::vector<uint8_t> packed = CompressEpaPlanes(desc.planes, static_cast<int>(desc.width), desc.backReferences);
  w.Raw(packed.data(), packed.size());
  return w.Take();
}

std::vector<uint8_t> EpaFromPixels(const std::vector<uint32_t>& argb, int width, int height, int colourType) {
  EpaImageDesc desc;
  desc.colourType = colourType;
  desc.width = static_cast<uint32_t>(width);
  desc.height = static_cast<uint32_t>(height);
  // Colour type 1 drops the top byte, alpha; other types keep four planes.
  const int planes = colourType == 1 ? 3 : 4;
  const size_t n = static_cast<size_t>(width) * height;
  desc.planes.resize(n * planes);
  for (size_t i = 0; i < n; ++i) {
    // Planes run from the low byte up: 0xFF102030 puts 0x30 in plane 0 and 0xFF in plane 3.
    for (int p = 0; p < planes; ++p) desc.planes[p * n + i] = static_cast<uint8_t>(argb[i] >> (8 * p));
  }
  return BuildEpa(desc);
}

std::vector<uint8_t> BuildBmp(const std::vector<uint32_t>& argb, int width, int height, int bpp) {
  const int bytes = bpp / 8;
  // BMP rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes, stored as
  // 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * bytes + 3) & ~3u;
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(54 + rowBytes * height);
  w.U32(0);
  w.U32(54);
  w.U32(40);
  w.U32(static_cast<uint32_t>(width));
  w.U32(static_cast<uint32_t>(height));
  w.U16(1);
  w.U16(static_cast<uint16_t>(bpp));
  // Zeros cover compression (none), image size, resolution and the palette counts.
  w.Zeros(24);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = argb[static_cast<size_t>(y) * width + x];
      for (int b = 0; b < bytes; ++b) w.U8(static_cast<uint8_t>(p >> (8 * b)));
    }
    w.Zeros(rowBytes - static_cast<uint32_t>(width) * bytes);
  }
  return w.Take();
}

std::vector<uint8_t> BuildBmp8(const std::vector<uint8_t>& indices, int width, int height) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t offset = 54 + 1024;
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(offset + rowBytes * height);
  w.U32(0);
  w.U32(offset);
  w.U32(40);
  w.U32(static_cast<uint32_t>(width));
  w.U32(static_cast<uint32_t>(height));
  w.U16(1);
  w.U16(8);
  w.Zeros(24);
  // A grey ramp as palette, so index 128 shows as 0x808080.
  for (int i = 0; i < 256; ++i) w.U32(static_cast<uint32_t>(i) * 0x010101u);
  for (int y = height - 1; y >= 0; --y) {
    w.Raw(indices.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width));
    w.Zeros(rowBytes - static_cast<uint32_t>(width));
  }
  return w.Take();
}

std::vector<uint8_t> BuildBmpWords(const std::vector<uint32_t>& words, int width, int height,
                                   const BmpMaskLayout& layout) {
  // With a 40-byte header the three masks follow it as 12 extra bytes, which move the pixels to 14
  // + 40 + 12 = 66. Larger headers hold the masks inside their own size.
  const bool trailingMasks = layout.headerSize == 40 && layout.compression == 3;
  const uint32_t offset = 14 + layout.headerSize + (trailingMasks ? 12 : 0);
  const uint32_t rowBytes = static_cast<uint32_t>(width) * 4;
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(offset + rowBytes * height);
  w.U32(0);
  w.U32(offset);
  w.U32(layout.headerSize);
  w.U32(static_cast<uint32_t>(width));
  w.U32(static_cast<uint32_t>(height));
  w.U16(1);
  w.U16(32);
  w.U32(layout.compression);
  w.U32(rowBytes * height);
  w.Zeros(16);  // resolution and palette counts
  if (trailingMasks || layout.headerSize >= 52) {
    w.U32(layout.red);
    w.U32(layout.green);
    w.U32(layout.blue);
  }
  if (layout.headerSize >= 56) w.U32(layout.alpha);
  // 56 header bytes are written by now; a 108-byte header needs 52 more.
  if (layout.headerSize > 56) w.Zeros(layout.headerSize - 56);  // colour space and the rest
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) w.U32(words[static_cast<size_t>(y) * width + x]);
  }
  return w.Take();
}

std::vector<uint8_t> BuildTga(const std::vector<uint32_t>& argb, int width, int height, int bpp) {
  ByteWriter w;
  w.U8(0);
  w.U8(0);
  // Type 3 is uncompressed grey, 2 true colour. At 8 bits only the low byte of each pixel is
  // stored.
  w.U8(bpp == 8 ? 3 : 2);
  w.Zeros(9);
  w.U16(static_cast<uint16_t>(width));
  w.U16(static_cast<uint16_t>(height));
  w.U8(static_cast<uint8_t>(bpp));
  // The low bits give the alpha depth; the clear origin bit means the bottom row comes first.
  w.U8(bpp == 32 ? 8 : 0);
  const int bytes = bpp / 8;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = argb[static_cast<size_t>(y) * width + x];
      for (int b = 0; b < bytes; ++b) w.U8(static_cast<uint8_t>(p >> (8 * b)));
    }
  }
  return w.Take();
}

std::vector<uint8_t> BuildThumb(const std::vector<uint32_t>& argb, int width, int height) {
  ByteWriter w;
  w.Raw("THUM", 4);
  w.U32(0);
  w.U32(static_cast<uint32_t>(width));
  w.U32(static_cast<uint32_t>(height));
  for (uint32_t p : argb) w.U32(p);
  return w.Take();
}

std::vector<uint32_t> SamplePicture(int width, int height) {
  std::vector<uint32_t> px(static_cast<size_t>(width) * height);
  // A fixed seed makes the grain, and so the whole picture, the same on every call.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Scales so that the last column reaches 255: width 5 gives 0, 63, 127, 191, 255. A width of
      // 1 divides by 1 instead of 0.
      uint32_t r = static_cast<uint32_t>(x * 255 / (width > 1 ? width - 1 : 1));
      uint32_t g = static_cast<uint32_t>(y * 255 / (height > 1 ? height - 1 : 1));
      uint32_t b = 96;
      uint32_t a = 255;
      // A flat panel and a disc, as a character sprite over a background would give.
      if (x > width / 8 && x < width / 2 && y > height / 3 && y < height * 5 / 6) {
        r = 230, g = 220, b = 200;
      }
      int cx = x - width * 3 / 4, cy = y - height / 2;
      if (cx * cx + cy * cy < (height / 4) * (height / 4)) {
        r = 40, g = 60, b = 160, a = 200;
      }
      // Film grain on the lower quarter.
      if (y > height * 3 / 4) {
        noise = noise * 1103515245u + 12345u;
        // Grain adds 0 to 7 to blue, taking the plain background from 96 to at most 103.
        b = (b + ((noise >> 16) & 7)) & 0xFF;
      }
      px[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return px;
}

}  // namespace testing_support
