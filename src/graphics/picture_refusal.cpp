/*
 * Puts into words why a picture file is refused, and returns an empty string when there is no
 * objection. WhyPictureRefused first asks WhyPictureTooLarge, which needs only the leading bytes
 * and the file size, then tries a real decode; a run-length TGA is turned away before that. When
 * the decode fails, one helper per format reads the header again and tests causes in a fixed
 * order. The last message in each helper holds by elimination, so a new cause has to be tested
 * ahead of it.
 */
#include "graphics/picture_refusal.h"

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"
#include "graphics/graph_files.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"

namespace {

// BMP compression values, and TGA image types run-length coded.
constexpr uint32_t kBmpPlain = 0;
constexpr uint32_t kBmpBitFields = 3;

std::string N(int64_t v) { return std::to_string(v); }

// The length is compared first, so a file shorter than the magic is never read past its end.
bool Starts(const std::vector<uint8_t>& b, const char* magic) {
  const size_t n = std::strlen(magic);
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

std::string TooLarge(int64_t w, int64_t h) { return "too large (" + TooLargeImageText(w, h) + ")"; }

// Only words the finding: the caller has already ruled out the other causes. The from argument is
// the byte where the pixels start and need is their length, so the file should hold from + need
// bytes.
std::string CutShort(const char* kind, int64_t w, int64_t h, int bpp, uint64_t from, uint64_t need, size_t have) {
  return std::string("a ") + kind + " cut short: its header states " + N(w) + " x " + N(h) + " pixels of " + N(bpp) +
         " bits, " + N(need) + " bytes from byte " + N(from) + ", but the file has " + N(static_cast<int64_t>(have)) +
         " bytes";
}

// Why an EPA that the decoder refused is refused.
std::string WhyEpa(const std::vector<uint8_t>& b, const GraphLookup& graph) {
  EpaInfo info{};
  // The header is parsed again for its result code, and the raw fields are read separately so that
  // the messages can quote them even when the parser refuses the header.
  const int rc = ParseEpaHeader(b.data(), b.size(), &info);
  ByteReader r(b.data(), b.size());
  uint8_t version = 0, kind = 0, colourType = 0;
  uint32_t w = 0, h = 0;
  r.Skip(2);
  r.U8(version);
  r.U8(kind);
  r.U8(colourType);
  // Width is at byte 8 and height at byte 12. A file that ends before them leaves sized false, and
  // the size is then not quoted.
  const bool sized = r.Seek(8) && r.U32(w) && r.U32(h);
  switch (rc) {
    case kEpaBadVersion: return "an EPA of version " + N(version) + ": the engine reads version 1";
    case kEpaBadKind:
      return "an EPA of kind " + N(kind) + " and colour type " + N(colourType) +
             ": the engine reads kinds 1 (plain) and 2 (differential), colour types 0, 1, 2 and 4";
    case kEpaDamaged:
      if (sized && ImageTooLarge(w, h)) return TooLarge(w, h);
      if (sized && (w == 0 || h == 0)) return "an EPA whose header states " + N(w) + " x " + N(h) + " pixels";
      return "an EPA cut short: its header, palette or pixels do not fit in its " + N(static_cast<int64_t>(b.size())) +
             " bytes";
    case kEpaOk: break;
    default: return "not an EPA the engine reads";
  }
  if (info.flags & kEpaDifferential) {
    const std::string base = info.baseName;
    // The lookup may be an empty function; that counts as a missing base.
    const std::vector<uint8_t>* baseBytes = graph ? graph(base) : nullptr;
    if (!baseBytes) return "a differential EPA whose base graph/" + base + " is missing (nor in an archive)";
    EpaInfo baseInfo{};
    if (ParseEpaHeader(baseBytes->data(), baseBytes->size(), &baseInfo) != kEpaOk ||
        (baseInfo.flags & kEpaDifferential)) {
      return "a differential EPA whose base graph/" + base + " is not a plain EPA, which a base must be";
    }
    // The file's own pixels are decoded alone into a scratch buffer of 4 bytes per pixel. If this
    // fails the file itself is blamed; if it succeeds, the base is.
    std::vector<uint8_t> pixels(static_cast<size_t>(info.width) * info.height * 4);
    if (DecodeEpaToBgra(b.data(), b.size(), pixels.data(), pixels.size()) != kEpaOk) {
      return "an EPA whose compressed pixels are damaged";
    }
    return "a differential EPA whose base graph/" + base + " cannot be decoded";
  }
  return "an EPA whose compressed pixels are damaged";
}

std::string WhyBmp(const std::vector<uint8_t>& b) {
  ByteReader r(b.data(), b.size());
  uint32_t offset = 0, headerSize = 0, w = 0, h = 0, compression = kBmpPlain;
  uint16_t bpp = 0;
  if (!r.Seek(10) || !r.U32(offset) || !r.U32(headerSize) || !r.U32(w) || !r.U32(h) || !r.Seek(28) || !r.U16(bpp)) {
    return "a BMP cut short inside its header";
  }
  // The compression field directly follows the bit depth at byte 28 and is read only for headers
  // of 40 bytes or more; with a shorter one the value stays kBmpPlain.
  if (headerSize >= 40 && !r.U32(compression)) return "a BMP cut short inside its header";
  if (ImageTooLarge(w, h)) return TooLarge(w, h);
  if (!ImageSizeAllowed(w, h)) {
    return "a BMP whose header states " + N(w) + " x " + N(h) + " pixels";
  }
  if (compression == 1 || compression == 2) {
    return "a BMP compressed with runs (RLE" + N(compression == 1 ? 8 : 4) +
           "), which the engine does not read: save it uncompressed, at 24 or 32 bits";
  }
  if (bpp == 8 && compression == kBmpPlain) {
    return "an 8-bit BMP, which the engine reads only as a mask: save a picture at 24 or 32 bits";
  }
  if (bpp != 24 && bpp != 32) return "a " + N(bpp) + "-bit BMP: the engine reads BMP of 24 and 32 bits";
  if (compression == kBmpBitFields) return "a BMP whose channel masks the engine cannot read";
  if (compression != kBmpPlain) {
    return "a BMP compressed with method " + N(compression) + " (JPEG or PNG inside), which the engine does not read";
  }
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) & ~3
  // gives 16. The 64-bit cast keeps a large width from overflowing.
  const uint64_t row = (static_cast<uint64_t>(w) * (bpp / 8) + 3) & ~uint64_t{3};
  return CutShort("BMP", w, h, bpp, offset, row * h, b.size());
}

std::string WhyTga(const std::vector<uint8_t>& b) {
  // Files without a known magic end up here too, so the header must first prove plausible. This
  // test also covers the fixed indexes below, which go up to b[16].
  if (b.size() < 18) return "not a picture the engine reads: no EPA or BMP magic, and too short for a TGA";
  const uint8_t colourMap = b[1], type = b[2];
  // Sizes are little-endian: bytes 80 02 hex give 0x0280, which is 640.
  const uint16_t w = static_cast<uint16_t>(b[12] | b[13] << 8), h = static_cast<uint16_t>(b[14] | b[15] << 8);
  const int bpp = b[16];
  if (colourMap > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)) {
    return "not a picture the engine reads: no EPA or BMP magic, and no TGA header";
  }
  // The type filter above leaves only 9, 10 and 11 at this point.
  if (type >= 9) return "a TGA compressed with runs (RLE), which the engine does not read: save it uncompressed";
  if (colourMap == 1 && type == 1) {
    return "a TGA of colour-map indices, which the engine does not read: save it at 24 or 32 bits";
  }
  if (ImageTooLarge(w, h)) return TooLarge(w, h);
  if (!ImageSizeAllowed(w, h)) return "a TGA whose header states " + N(w) + " x " + N(h) + " pixels";
  if (bpp == 8) return "an 8-bit TGA, which the engine reads only as a mask: save a picture at 24 or 32 bits";
  if (bpp != 24 && bpp != 32) return "a " + N(bpp) + "-bit TGA: the engine reads TGA of 24 and 32 bits";
  // An id field of b[0] bytes may sit between the 18-byte header and the pixels: with b[0] = 10
  // they start at byte 28.
  const uint64_t id = colourMap == 0 && (type == 2 || type == 3) ? b[0] : 0;
  return CutShort("TGA", w, h, bpp, 18 + id, static_cast<uint64_t>(w) * h * (bpp / 8), b.size());
}

}  // namespace

std::string WhyPictureTooLarge(const uint8_t* head, size_t headSize, uint64_t fileSize) {
  // Read as unsigned, a top-down BMP's negative height is a huge one.
  if (headSize >= 26 && head[0] == 'B' && head[1] == 'M' && (head[25] & 0x80) != 0) {
    // Byte 25 is the top byte of the height, so its high bit is the sign: -480 is stored as 20 FE
    // FF FF. Tested ahead of the size, so this reason is given first.
    return "a top-down BMP (its height is negative), which the engine does not read: save it bottom-up";
  }
  int64_t w = 0, h = 0;
  if (StatedImageSize(head, headSize, fileSize, &w, &h) && ImageTooLarge(w, h)) return TooLarge(w, h);
  if (fileSize > kMaxPictureFileSize) {
    return "larger (" + N(static_cast<int64_t>(fileSize)) + " bytes) than any picture the engine reads (" +
           N(kMaxPictureFileSize) + " bytes)";
  }
  return "";
}

std::string WhyPictureRefused(const std::vector<uint8_t>& b, const GraphLookup& graph) {
  if (b.empty()) return "an empty file";
  // Only the head is passed, as for a file not yet read whole; min keeps the count within a
  // shorter file.
  const std::string tooLarge = WhyPictureTooLarge(b.data(), std::min(b.size(), kImageHeadBytes), b.size());
  if (!tooLarge.empty()) return tooLarge;
  const bool epa = Starts(b, "EP"), bmp = Starts(b, "BM"), thumb = Starts(b, "TH");
  // A run-length TGA large enough for its stated size would decode as noise.
  if (!epa && !bmp && !thumb && b.size() >= 18 && b[1] <= 1 && b[2] >= 9 && b[2] <= 11) return WhyTga(b);
  if (epa) {
    EpaInfo info{};
    if (ParseEpaHeader(b.data(), b.size(), &info) == kEpaOk && (info.flags & kEpaDifferential)) {
      // The base is the game's, not the engine's folder: found here.
      const std::vector<uint8_t>* base = graph ? graph(info.baseName) : nullptr;
      int w = 0, h = 0;
      // Without a base there is nothing to decode, so px stays null and WhyEpa names the missing
      // file.
      uint32_t* px = base ? DecodeDifferentialEpa(b.data(), b.size(), base->data(), base->size(), &w, &h) : nullptr;
      // The decode is only a trial: the pixels are released at once, and px then serves only to
      // tell success from failure.
      FreeImagePixels(px);
      return px ? "" : WhyEpa(b, graph);
    }
  }
  int w = 0, h = 0, bpp = 0;
  uint32_t* px = DecodeImageFile(kBorderNone, b.data(), b.size(), &w, &h, &bpp);
  FreeImagePixels(px);
  if (px) return "";
  if (epa) return WhyEpa(b, graph);
  if (bmp) return WhyBmp(b);
  if (thumb) return "a thumbnail (THUM) cut short";
  return WhyTga(b);
}
