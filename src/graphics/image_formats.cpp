// EPA, BMP, TGA and THUM decoders over whole files in memory.
#include "graphics/image_formats.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "graphics/epa_expander.h"
#include "graphics/graph_files.h"
#include "graphics/image_border.h"

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian ARGB words");

namespace {

struct FreeDeleter {
  void operator()(void* p) const { FreeImagePixels(p); }
};
using PixelHolder = std::unique_ptr<uint32_t, FreeDeleter>;
using ByteHolder = std::unique_ptr<uint8_t, FreeDeleter>;

// A valid stream yields at most 2047 bytes for every 2 bytes read, so a
// header that promises more than this many bytes per input byte is damaged.
constexpr size_t kMaxExpansion = 1024;

size_t PixelCount(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

void Report(int* out, int value) {
  if (out) *out = value;
}

// How far ahead of the pixels being put together the planes are asked for.
// The planes are read from several places at once and the processor's own
// prefetcher stops at every page boundary, where each of them would otherwise
// wait for memory in turn.
constexpr uintptr_t kPlaneLookAhead = 1024;

inline void PrefetchPlanes(const uint8_t* b, const uint8_t* g, const uint8_t* r, size_t i) {
  for (const uint8_t* plane : {b, g, r})
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(plane + i) + kPlaneLookAhead));
}

// The two destination lines as far ahead, asked for to be written: their
// stores then seldom wait for the line to arrive.
inline void PrefetchDestination(const uint32_t* at) {
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(at) + kPlaneLookAhead;
  __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
  __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64), 1);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Thirty-two pixels a step in 256-bit registers, on processors that have
// them. The unpacks work within 128-bit lanes, so the planes' quarters are
// put in lane order first and the results' halves back in pixel order last.
// Processors without the prefetch for writing take it as no operation.
template <bool HasAlpha>
[[gnu::target("avx2,prfchw")]] size_t InterleaveWide(const uint8_t* b, const uint8_t* g, const uint8_t* r,
                                                     const uint8_t* a, size_t n, uint32_t* dst) {
  const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xFF));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    PrefetchPlanes(b, g, r, i);
    PrefetchDestination(dst + i);
    const __m256i vb = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), 0xD8);
    const __m256i vg = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + i)), 0xD8);
    const __m256i vr = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i)), 0xD8);
    const __m256i va =
        HasAlpha ? _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), 0xD8) : opaque;
    const __m256i bgLow = _mm256_unpacklo_epi8(vb, vg), bgHigh = _mm256_unpackhi_epi8(vb, vg);
    const __m256i raLow = _mm256_unpacklo_epi8(vr, va), raHigh = _mm256_unpackhi_epi8(vr, va);
    const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow), p1 = _mm256_unpackhi_epi16(bgLow, raLow);
    const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh), p3 = _mm256_unpackhi_epi16(bgHigh, raHigh);
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
  }
  return i;
}
#define KESTO_WIDE_INTERLEAVE 1
#endif

// Pixels [from, to) of the planes into ARGB words, one at a time.
template <bool HasAlpha>
void InterleaveWords(const uint8_t* b, const uint8_t* g, const uint8_t* r, const uint8_t* a, size_t from, size_t to,
                     uint32_t* dst) {
  for (size_t i = from; i < to; ++i) {
    uint32_t alpha = HasAlpha ? a[i] : 255u;
    dst[i] = (alpha << 24) | (static_cast<uint32_t>(r[i]) << 16) | (static_cast<uint32_t>(g[i]) << 8) | b[i];
  }
}

// n bytes of the planes B, G, R (and A) into ARGB words.
template <bool HasAlpha>
void InterleavePlanes(const uint8_t* b, const uint8_t* g, const uint8_t* r, const uint8_t* a, size_t n, uint32_t* dst) {
  if (!HasAlpha) a = b;
  size_t i = 0;
#if defined(KESTO_WIDE_INTERLEAVE)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    // The words before the destination's first 64-byte boundary one at a
    // time: the wide stores then never straddle two cache lines.
    const uintptr_t at = reinterpret_cast<uintptr_t>(dst);
    if (at % 4 == 0) {
      const size_t head = ((0 - at) % 64) / 4 < n ? ((0 - at) % 64) / 4 : n;
      InterleaveWords<HasAlpha>(b, g, r, a, 0, head, dst);
      i = head;
    }
    i += InterleaveWide<HasAlpha>(b + i, g + i, r + i, a + i, n - i, dst + i);
  }
#endif
#if defined(__SSE2__)
  // Sixteen pixels a step: byte pairs (b, g) and (r, a), then the pairs into
  // words, which is the ARGB word's byte order in memory.
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; i + 16 <= n; i += 16) {
    PrefetchPlanes(b, g, r, i);
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i));
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
    const __m128i va = HasAlpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)) : opaque;
    const __m128i bgLow = _mm_unpacklo_epi8(vb, vg), bgHigh = _mm_unpackhi_epi8(vb, vg);
    const __m128i raLow = _mm_unpacklo_epi8(vr, va), raHigh = _mm_unpackhi_epi8(vr, va);
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
  }
#endif
  InterleaveWords<HasAlpha>(b, g, r, a, i, n, dst);
}

// Parses the header and checks that the destination holds the image at
// bytesPerPixel bytes a pixel.
int ParseForDestination(const uint8_t* file, size_t size, const uint8_t* destination, size_t destinationBytes,
                        size_t bytesPerPixel, EpaInfo* info) {
  int rc = ParseEpaHeader(file, size, info);
  if (rc != kEpaOk) return rc;
  if (!destination || destinationBytes / bytesPerPixel < PixelCount(info->width, info->height)) return kEpaNoBuffer;
  return kEpaOk;
}

// --- uncompressed formats -------------------------------------------------

// One channel of a 32-bit pixel word given by a mask of contiguous bits.
struct ChannelMask {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;  // the field's largest value; 0 when the channel is absent
};

struct RawImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  size_t dataOffset = 0;
  size_t rowBytes = 0;  // stored bytes of one row, padding included
  bool bottomUp = true;
  bool rightToLeft = false;  // a TGA whose descriptor's bit 4 says its rows run from the right
  bool isThumb = false;
  bool masked = false;  // 32-bit words split by the channel masks below
  ChannelMask red, green, blue, alpha;
};

// BMP compression values: plain rows, and words whose channels are given
// by masks (read for 32-bit pixels). Anything else (runs, JPEG, PNG) is
// refused rather than shown as noise.
constexpr uint32_t kBmpPlain = 0;
constexpr uint32_t kBmpBitFields = 3;
constexpr uint32_t kBmpInfoHeader = 40;  // colour masks follow it with bit fields
constexpr uint32_t kBmpHeaderWithAlpha = 56;
constexpr size_t kBmpMasksAt = 54;

bool MakeChannelMask(uint32_t mask, ChannelMask* out) {
  *out = ChannelMask{};
  if (mask == 0) return true;
  const int shift = std::countr_zero(mask);
  const uint32_t field = mask >> shift;
  if ((field & (field + 1)) != 0) return false;  // not one run of bits
  *out = ChannelMask{mask, shift, field};
  return true;
}

// The channel scaled to 8 bits; an absent channel reads as `absent`.
inline uint32_t ChannelValue(uint32_t word, const ChannelMask& c, uint32_t absent) {
  if (c.max == 0) return absent;
  const uint64_t v = (word & c.mask) >> c.shift;
  return static_cast<uint32_t>((v * 255 + c.max / 2) / c.max);
}

// The channel masks of a bit-field BMP: red, green and blue right after the
// 40-byte header (or inside a longer one), alpha only in a header that
// holds it.
bool ParseBmpMasks(ByteReader& r, uint32_t headerSize, RawImage* img) {
  uint32_t red, green, blue, alpha = 0;
  if (!r.Seek(kBmpMasksAt) || !r.U32(red) || !r.U32(green) || !r.U32(blue)) return false;
  if (headerSize >= kBmpHeaderWithAlpha && !r.U32(alpha)) return false;
  img->masked = true;
  return MakeChannelMask(red, &img->red) && MakeChannelMask(green, &img->green) && MakeChannelMask(blue, &img->blue) &&
         MakeChannelMask(alpha, &img->alpha);
}

bool ParseBmp(const uint8_t* file, size_t size, RawImage* img) {
  ByteReader r(file, size);
  uint32_t offset, headerSize, width, height, compression;
  uint16_t bpp;
  if (!r.Seek(10) || !r.U32(offset) || !r.U32(headerSize) || !r.U32(width) || !r.U32(height) || !r.Seek(28) ||
      !r.U16(bpp))
    return false;
  if (!ImageSizeAllowed(width, height)) return false;
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  // The oldest headers end before the compression field: plain rows.
  compression = kBmpPlain;
  if (headerSize >= kBmpInfoHeader && !r.U32(compression)) return false;
  if (compression == kBmpBitFields) {
    if (bpp != 32 || !ParseBmpMasks(r, headerSize, img)) return false;
  } else if (compression != kBmpPlain) {
    return false;
  }
  img->width = static_cast<int>(width);
  img->height = static_cast<int>(height);
  img->bitsPerPixel = bpp;
  img->dataOffset = offset;
  img->rowBytes = (static_cast<size_t>(width) * (bpp / 8) + 3) & ~static_cast<size_t>(3);
  img->bottomUp = true;
  return offset <= size && img->rowBytes * height <= size - offset;
}

bool ParseThumb(const uint8_t* file, size_t size, RawImage* img) {
  ByteReader r(file, size);
  uint32_t width, height;
  if (!r.Seek(8) || !r.U32(width) || !r.U32(height)) return false;
  width &= 0xFFFF;
  height &= 0xFFFF;
  if (!ImageSizeAllowed(width, height)) return false;
  img->width = static_cast<int>(width);
  img->height = static_cast<int>(height);
  img->bitsPerPixel = 32;
  img->dataOffset = 16;
  img->rowBytes = static_cast<size_t>(width) * 4;
  img->bottomUp = false;
  img->isThumb = true;
  return img->rowBytes * height <= size - 16;
}

// TGA header fields: the image id's length, the colour map's kind, the image
// kind (9 to 11 are run-length coded), and the descriptor's origin bits.
constexpr uint8_t kTgaColourMapped = 1;
constexpr uint8_t kTgaTrueColour = 2;
constexpr uint8_t kTgaGrey = 3;
constexpr uint8_t kTgaFirstRunLengthType = 9;
constexpr uint8_t kTgaLastRunLengthType = 11;
constexpr uint8_t kTgaOriginRight = 0x10;
constexpr uint8_t kTgaOriginTop = 0x20;

bool ParseTga(const uint8_t* file, size_t size, RawImage* img) {
  ByteReader r(file, size);
  uint8_t idLength, mapType, type, descriptor;
  uint16_t width, height;
  uint8_t bpp;
  if (!r.U8(idLength) || !r.U8(mapType) || !r.U8(type) || !r.Seek(12) || !r.U16(width) || !r.U16(height) ||
      !r.U8(bpp) || !r.U8(descriptor))
    return false;
  // A header of runs or of colour-map indices would be read as pixels and
  // show as noise. A TGA has no magic: other values are read as before.
  const bool runs = mapType <= 1 && type >= kTgaFirstRunLengthType && type <= kTgaLastRunLengthType;
  const bool indexed = mapType == 1 && (type == kTgaColourMapped || type == kTgaFirstRunLengthType);
  if (runs || indexed) return false;
  if (!ImageSizeAllowed(width, height)) return false;
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  img->width = width;
  img->height = height;
  img->bitsPerPixel = bpp;
  // The image id of a true-colour or grey TGA stands between the header and the rows.
  const bool plain = mapType == 0 && (type == kTgaTrueColour || type == kTgaGrey);
  img->dataOffset = 18 + (plain ? static_cast<size_t>(idLength) : 0);
  img->rowBytes = static_cast<size_t>(width) * (bpp / 8);
  // Rows stored from the top or from the right would show upside down or
  // mirrored: they are read in their stored order.
  img->bottomUp = (descriptor & kTgaOriginTop) == 0;
  img->rightToLeft = (descriptor & kTgaOriginRight) != 0;
  return img->dataOffset <= size && img->rowBytes * height <= size - img->dataOffset;
}

// Classifies a file that is not an EPA.
bool ParseRaw(const uint8_t* file, size_t size, RawImage* img) {
  if (size >= 2 && file[0] == 'B' && file[1] == 'M') return ParseBmp(file, size, img);
  if (size >= 2 && file[0] == 'T' && file[1] == 'H') return ParseThumb(file, size, img);
  return ParseTga(file, size, img);
}

const uint8_t* RawRow(const uint8_t* file, const RawImage& img, int y) {
  size_t stored = img.bottomUp ? static_cast<size_t>(img.height - 1 - y) : static_cast<size_t>(y);
  return file + img.dataOffset + stored * img.rowBytes;
}

void DecodeRawPixels(const uint8_t* file, const RawImage& img, uint32_t* out) {
  const size_t w = static_cast<size_t>(img.width);
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* src = RawRow(file, img, y);
    uint32_t* dst = out + static_cast<size_t>(y) * w;
    if (img.masked) {
      for (size_t x = 0; x < w; ++x) {
        const uint32_t word = static_cast<uint32_t>(src[4 * x]) | static_cast<uint32_t>(src[4 * x + 1]) << 8 |
                              static_cast<uint32_t>(src[4 * x + 2]) << 16 | static_cast<uint32_t>(src[4 * x + 3]) << 24;
        dst[x] = ChannelValue(word, img.alpha, 255) << 24 | ChannelValue(word, img.red, 0) << 16 |
                 ChannelValue(word, img.green, 0) << 8 | ChannelValue(word, img.blue, 0);
      }
    } else if (img.bitsPerPixel == 32) {
      std::memcpy(dst, src, w * 4);
    } else {
      for (size_t x = 0; x < w; ++x) {
        dst[x] = 0xFF000000u | (static_cast<uint32_t>(src[3 * x + 2]) << 16) |
                 (static_cast<uint32_t>(src[3 * x + 1]) << 8) | src[3 * x];
      }
    }
    if (img.rightToLeft) std::reverse(dst, dst + w);
  }
}

// --- EPA ------------------------------------------------------------------

// Each thread's EPA work buffer, kept between decodes: a fresh buffer of a
// few megabytes costs a page fault per page on every picture. Buffers past
// kKeptWorkBytes are made for the one decode and freed after it.
constexpr size_t kKeptWorkBytes = 16u << 20;

struct KeptWorkBuffer {
  ByteHolder bytes;
  size_t size = 0;
};
thread_local KeptWorkBuffer t_WorkBuffer;

// Room for `total` bytes: the kept buffer, or one owned by `own`.
uint8_t* WorkSpace(size_t total, ByteHolder* own) {
  KeptWorkBuffer& kept = t_WorkBuffer;
  if (total <= kept.size) return kept.bytes.get();
  // Not zeroed: a successful expansion writes every byte.
  ByteHolder fresh(static_cast<uint8_t*>(std::malloc(total)));
  if (!fresh) return nullptr;
  if (total > kKeptWorkBytes) {
    *own = std::move(fresh);
    return own->get();
  }
  kept.bytes = std::move(fresh);
  kept.size = total;
  return kept.bytes.get();
}

// Bytes of the last plane expanded and put into pixels at a time.
constexpr size_t kBandBytes = 32u << 10;

// The planes of a band of pixels, each from the band's first pixel on.
struct PlaneBand {
  const uint8_t* plane[4];
  size_t first;
  size_t count;
};

// The first output byte to keep in the window: the bytes not yet handed
// over and every byte a reference may still reach back to.
size_t FirstKept(size_t out, size_t handedOver, size_t history) {
  if (out <= history) return 0;
  return handedOver < out - history ? handedOver : out - history;
}

// Expands the planes of an EPA and hands them to `emit` a band of pixels at
// a time. Every plane but the last is expanded whole into the work space;
// the last one a band at a time into a small window behind them, so that
// its bytes are still in cache when the band's pixels are put together. A
// stream found damaged after some bands were handed over has filled part of
// the destination.
template <class Emit>
int ExpandInBands(const uint8_t* file, size_t size, const EpaInfo& info, Emit&& emit) {
  const size_t n = PixelCount(info.width, info.height);
  const size_t planes = static_cast<size_t>(info.planes);
  const EpaStream stream =
      MakeEpaStream(file + info.dataOffset, size - info.dataOffset, info.width, info.height * info.planes);
  const size_t whole = n * (planes - 1);
  const size_t wholeRoom = whole + kEpaOvershootBytes;
  const size_t windowBytes = stream.history + kBandBytes + 2 * kEpaOvershootBytes;
  ByteHolder own;
  uint8_t* work = WorkSpace(wholeRoom + windowBytes, &own);
  if (!work) return kEpaNoBuffer;
  EpaCursor cursor;
  int rc = ExpandEpaSteps(stream, &cursor, work, 0, whole, wholeRoom);
  if (rc != kEpaOk) return rc;
  // The step that ended the other planes may have begun the last one.
  uint8_t* window = work + wholeRoom;
  size_t done = whole;
  size_t origin = FirstKept(cursor.out, done, stream.history);
  std::memcpy(window, work + origin, cursor.out - origin);
  PlaneBand band;
  for (;;) {
    rc = ExpandEpaSteps(stream, &cursor, window, origin, cursor.out + kBandBytes, windowBytes);
    if (rc != kEpaOk) return rc;
    band.first = done - whole;
    band.count = cursor.out - done;
    for (size_t p = 0; p + 1 < planes; ++p) band.plane[p] = work + p * n + band.first;
    band.plane[planes - 1] = window + (done - origin);
    emit(band);
    done = cursor.out;
    if (done == stream.total) return kEpaOk;
    const size_t from = FirstKept(cursor.out, done, stream.history);
    std::memmove(window, window + (from - origin), cursor.out - from);
    origin = from;
  }
}

// A buffer for a decode, with room for a border added in place when asked.
PixelHolder NewDecodeBuffer(int width, int height, bool borderRoom) {
  return PixelHolder(borderRoom ? AllocImagePixelsWithBorderRoom(width, height)
                                : AllocImagePixels(PixelCount(width, height)));
}

// The decoded pixels of an EPA in a new buffer.
PixelHolder DecodeEpaPixels(const uint8_t* file, size_t size, EpaInfo* info, bool borderRoom = false) {
  if (ParseEpaHeader(file, size, info) != kEpaOk) return nullptr;
  const size_t n = PixelCount(info->width, info->height);
  PixelHolder pixels = NewDecodeBuffer(info->width, info->height, borderRoom);
  if (!pixels) return nullptr;
  if (DecodeEpaToBgra(file, size, reinterpret_cast<uint8_t*>(pixels.get()), n * 4) != kEpaOk) return nullptr;
  return pixels;
}

// Copies the differential pixels onto the base, clipped to the base.
void OverlayDifferential(const uint32_t* diff, const EpaInfo& d, uint32_t* base, int baseWidth, int baseHeight) {
  if (d.x >= baseWidth || d.y >= baseHeight) return;
  int w = d.width < baseWidth - d.x ? d.width : baseWidth - d.x;
  int h = d.height < baseHeight - d.y ? d.height : baseHeight - d.y;
  for (int row = 0; row < h; ++row) {
    std::memcpy(base + static_cast<size_t>(d.y + row) * baseWidth + d.x, diff + static_cast<size_t>(row) * d.width,
                static_cast<size_t>(w) * 4);
  }
}

// The base image with the differential pixels on it, in a new buffer.
PixelHolder OnBase(const uint32_t* diff, const EpaInfo& info, const uint8_t* base, size_t baseSize, int* width,
                   int* height, bool borderRoom = false) {
  EpaInfo baseInfo;
  PixelHolder basePixels = DecodeEpaPixels(base, baseSize, &baseInfo, borderRoom);
  if (!basePixels) return nullptr;
  OverlayDifferential(diff, info, basePixels.get(), baseInfo.width, baseInfo.height);
  *width = baseInfo.width;
  *height = baseInfo.height;
  return basePixels;
}

// Whole decode of any format, without border; with borderRoom the buffer
// has room for one added in place.
PixelHolder DecodeAnyImage(const uint8_t* file, size_t size, int* width, int* height, int* bpp, bool borderRoom) {
  if (!file) return nullptr;
  if (size >= 2 && file[0] == 'E' && file[1] == 'P') {
    EpaInfo info;
    PixelHolder pixels = DecodeEpaPixels(file, size, &info, borderRoom);
    if (!pixels) return nullptr;
    *bpp = info.bitsPerPixel;
    if (!(info.flags & kEpaDifferential)) {
      *width = info.width;
      *height = info.height;
      return pixels;
    }
    std::vector<uint8_t> baseFile;
    if (!ReadGraphFile(info.baseName, &baseFile)) return nullptr;
    return OnBase(pixels.get(), info, baseFile.data(), baseFile.size(), width, height, borderRoom);
  }
  RawImage img;
  if (!ParseRaw(file, size, &img) || img.bitsPerPixel == 8) return nullptr;
  PixelHolder pixels = NewDecodeBuffer(img.width, img.height, borderRoom);
  if (!pixels) return nullptr;
  DecodeRawPixels(file, img, pixels.get());
  *width = img.width;
  *height = img.height;
  *bpp = img.bitsPerPixel;
  return pixels;
}

}  // namespace

bool StatedImageSize(const uint8_t* head, size_t size, uint64_t fileSize, int64_t* width, int64_t* height) {
  if (!head) return false;
  ByteReader r(head, size);
  uint32_t w = 0, h = 0;
  const bool epa = size >= 2 && head[0] == 'E' && head[1] == 'P';
  const bool bmp = size >= 2 && head[0] == 'B' && head[1] == 'M';
  const bool thumb = size >= 2 && head[0] == 'T' && head[1] == 'H';
  if (epa || thumb) {
    if (!r.Seek(8) || !r.U32(w) || !r.U32(h)) return false;
    if (thumb) {
      w &= 0xFFFF;
      h &= 0xFFFF;
    }
  } else if (bmp) {
    if (!r.Seek(18) || !r.U32(w) || !r.U32(h)) return false;
  } else {
    // A TGA has no magic: any file is read as one, so its stated size counts
    // only when the file is as large as such a picture is.
    uint16_t w16 = 0, h16 = 0;
    uint8_t bpp = 0;
    if (!r.Seek(12) || !r.U16(w16) || !r.U16(h16) || !r.U8(bpp)) return false;
    if (bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (fileSize < 18 + static_cast<uint64_t>(w16) * h16 * (bpp / 8)) return false;
    w = w16;
    h = h16;
  }
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

int ParseEpaHeader(const uint8_t* file, size_t size, EpaInfo* out) {
  ByteReader r(file, size);
  uint8_t magic[2], version, kind, colourType, count1, count2;
  if (!r.Bytes(magic, 2) || magic[0] != 'E' || magic[1] != 'P') return kEpaNotEpa;
  if (!r.U8(version)) return kEpaDamaged;
  if (version != 1) return kEpaBadVersion;
  if (!r.U8(kind) || !r.U8(colourType)) return kEpaDamaged;
  if (kind != 1 && kind != 2) return kEpaBadKind;
  if (colourType != 0 && colourType != 1 && colourType != 2 && colourType != 4) return kEpaBadKind;
  uint32_t width, height;
  if (!r.U8(count1) || !r.U8(count2) || !r.Skip(1) || !r.U32(width) || !r.U32(height)) return kEpaDamaged;
  EpaInfo info{};
  info.colourType = colourType;
  info.count1 = count1 ? count1 : 256;
  info.count2 = count2 ? count2 : 256;
  switch (colourType) {
    case 0:
      info.bitsPerPixel = 8;
      info.planes = 1;
      break;
    case 1:
      info.bitsPerPixel = 24;
      info.planes = 3;
      break;
    case 2:
      info.bitsPerPixel = 32;
      info.planes = 4;
      break;
    default:
      info.bitsPerPixel = 8;
      info.planes = 2;
      info.flags |= kEpaAlphaPlane;
      break;
  }
  size_t header = kEpaPlainHeader;
  if (kind == 2) {
    uint32_t x, y;
    std::string base;
    if (!r.U32(x) || !r.U32(y) || !r.FixedString(32, base)) return kEpaDamaged;
    if (x > static_cast<uint32_t>(kMaxImageSide) || y > static_cast<uint32_t>(kMaxImageSide)) return kEpaDamaged;
    info.flags |= kEpaDifferential;
    info.x = static_cast<int>(x);
    info.y = static_cast<int>(y);
    std::memcpy(info.baseName, base.data(), base.size());
    info.baseName[base.size()] = 0;
    header = kEpaDifferentialHeader;
  }
  if (!ImageSizeAllowed(width, height)) return kEpaDamaged;
  info.width = static_cast<int>(width);
  info.height = static_cast<int>(height);
  info.dataOffset = header + (info.bitsPerPixel == 8 ? kEpaPaletteBytes : 0);
  if (info.dataOffset > size) return kEpaDamaged;
  const size_t planeBytes = PixelCount(info.width, info.height) * static_cast<size_t>(info.planes);
  if (planeBytes / kMaxExpansion > size - info.dataOffset) return kEpaDamaged;
  if (out) *out = info;
  return kEpaOk;
}

int DecompressEpa(const uint8_t* data, size_t size, uint8_t* destination, int width, int rows) {
  if (width <= 0 || rows <= 0 || !destination) return kEpaDamaged;
  const EpaStream stream = MakeEpaStream(data, size, width, rows);
  EpaCursor cursor;
  return ExpandEpaSteps(stream, &cursor, destination, 0, stream.total, stream.total);
}

int DecodeEpaToBgra(const uint8_t* file, size_t size, uint8_t* destination, size_t destinationBytes) {
  EpaInfo info;
  int rc = ParseForDestination(file, size, destination, destinationBytes, 4, &info);
  if (rc != kEpaOk) return rc;
  uint32_t* dst = reinterpret_cast<uint32_t*>(destination);
  if (info.bitsPerPixel == 8) {
    const uint8_t* palette = file + info.dataOffset - kEpaPaletteBytes;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      colours[i] = (static_cast<uint32_t>(palette[3 * i + 2]) << 16) |
                   (static_cast<uint32_t>(palette[3 * i + 1]) << 8) | palette[3 * i];
    }
    const bool hasAlpha = (info.flags & kEpaAlphaPlane) != 0;
    return ExpandInBands(file, size, info, [&](const PlaneBand& band) {
      const uint8_t* index = band.plane[0];
      const uint8_t* alpha = hasAlpha ? band.plane[1] : nullptr;
      uint32_t* to = dst + band.first;
      for (size_t i = 0; i < band.count; ++i) {
        uint32_t a = alpha ? alpha[i] : 255u;
        to[i] = colours[index[i]] | (a << 24);
      }
    });
  }
  if (info.bitsPerPixel == 24) {
    return ExpandInBands(file, size, info, [&](const PlaneBand& band) {
      InterleavePlanes<false>(band.plane[0], band.plane[1], band.plane[2], nullptr, band.count, dst + band.first);
    });
  }
  return ExpandInBands(file, size, info, [&](const PlaneBand& band) {
    InterleavePlanes<true>(band.plane[0], band.plane[1], band.plane[2], band.plane[3], band.count, dst + band.first);
  });
}

int DecodeEpaIndexed(const uint8_t* file, size_t size, uint8_t* destination, size_t destinationBytes) {
  EpaInfo info;
  int rc = ParseForDestination(file, size, destination, destinationBytes, 1, &info);
  if (rc != kEpaOk) return rc;
  if (info.bitsPerPixel != 8) return kEpaNoBuffer;
  // The index plane comes first; the alpha plane behind it is not needed.
  return DecompressEpa(file + info.dataOffset, size - info.dataOffset, destination, info.width, info.height);
}

uint32_t* DecodeDifferentialEpa(const uint8_t* file, size_t size, const uint8_t* base, size_t baseSize, int* width,
                                int* height) {
  EpaInfo info;
  PixelHolder diff = DecodeEpaPixels(file, size, &info);
  if (!diff) return nullptr;
  int w = 0, h = 0;
  PixelHolder pixels = OnBase(diff.get(), info, base, baseSize, &w, &h);
  if (!pixels) return nullptr;
  Report(width, w);
  Report(height, h);
  return pixels.release();
}

uint32_t* DecodeImageFile(int borderMode, const uint8_t* file, size_t size, int* width, int* height, int* bitsPerPixel,
                          uint32_t* destination, size_t destinationBytes) {
  int w = 0, h = 0, bpp = 0;
  const bool border = borderMode == kBorderRepeat || borderMode == kBorderTransparent;
  // The border goes round the decoded pixels in their own buffer: no second
  // image-sized buffer to fill and free.
  PixelHolder pixels = DecodeAnyImage(file, size, &w, &h, &bpp, border);
  if (!pixels) return nullptr;
  if (borderMode == kBorderTransparent) ClearBorderAlpha(pixels.get(), w, h);
  if (border) {
    if (!AddImageBorderInPlace(pixels.get(), w, h)) return nullptr;
    w += 2;
    h += 2;
  }
  uint32_t* result = pixels.get();
  if (destination && destinationBytes / 4 >= PixelCount(w, h)) {
    std::memcpy(destination, result, PixelCount(w, h) * 4);
    result = destination;
  } else {
    pixels.release();
  }
  Report(width, w);
  Report(height, h);
  Report(bitsPerPixel, bpp);
  return result;
}

uint8_t* DecodeMaskImage(const uint8_t* file, size_t size, int* width, int* height, int* bitsPerPixel) {
  if (!file) return nullptr;
  int w = 0, h = 0;
  ByteHolder mask;
  if (size >= 2 && file[0] == 'E' && file[1] == 'P') {
    EpaInfo info;
    if (ParseEpaHeader(file, size, &info) != kEpaOk) return nullptr;
    w = info.width;
    h = info.height;
    const size_t n = PixelCount(w, h);
    mask.reset(AllocImageBytes(n));
    if (!mask) return nullptr;
    if (info.bitsPerPixel == 8 && DecodeEpaIndexed(file, size, mask.get(), n) != kEpaOk) return nullptr;
  } else {
    RawImage img;
    if (!ParseRaw(file, size, &img) || img.isThumb || img.bitsPerPixel != 8) return nullptr;
    w = img.width;
    h = img.height;
    mask.reset(AllocImageBytes(PixelCount(w, h)));
    if (!mask) return nullptr;
    for (int y = 0; y < h; ++y) {
      uint8_t* row = mask.get() + static_cast<size_t>(y) * w;
      std::memcpy(row, RawRow(file, img, y), static_cast<size_t>(w));
      if (img.rightToLeft) std::reverse(row, row + w);
    }
  }
  Report(width, w);
  Report(height, h);
  Report(bitsPerPixel, 8);
  return mask.release();
}
