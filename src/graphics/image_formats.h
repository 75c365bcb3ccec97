// Decoders of the image files the engine reads: EPA (its own compressed
// format, plain or differential), BMP, TGA and the raw "THUM" thumbnails.
// Every decoder works on a whole file in memory, checks each header field
// against the bytes that are there and returns null (or a negative code) for a
// damaged file; none touches memory outside its buffers. Pixels are 32-bit
// ARGB (bytes B, G, R, A), freed with FreeImagePixels.
#pragma once

#include <cstddef>
#include <cstdint>

// EpaInfo::flags.
constexpr uint32_t kEpaAlphaPlane = 0x1;
constexpr uint32_t kEpaDifferential = 0x2;

// Results of the EPA functions.
constexpr int kEpaOk = 0;
constexpr int kEpaNotEpa = -1;
constexpr int kEpaBadVersion = -2;
constexpr int kEpaBadKind = -3;
constexpr int kEpaNoBuffer = -4;  // no work buffer, or the image is not indexed
constexpr int kEpaDamaged = -5;   // a field or the compressed data does not fit the file

// Sizes of the two EPA header forms and of the palette.
constexpr size_t kEpaPlainHeader = 16;
constexpr size_t kEpaDifferentialHeader = 56;
constexpr size_t kEpaPaletteBytes = 768;

struct EpaInfo {
  uint32_t flags;
  int width;
  int height;
  int bitsPerPixel;  // 8, 24 or 32
  int count1;        // header counts, 0 read as 256
  int count2;
  int colourType;     // 0 indexed, 1 24-bit, 2 32-bit, 4 indexed with alpha
  int planes;         // decompressed planes of width x height bytes
  size_t dataOffset;  // first byte of the compressed planes
  int x;              // differential only: position inside the base image
  int y;
  char baseName[33];  // differential only: base image in the "graph" folder
};

// Checks magic, version, kind and colour type in this order, then that the
// palette and the planes can be inside the file and the size is allowed.
int ParseEpaHeader(const uint8_t* file, size_t size, EpaInfo* out);

// Expands compressed planes into width x rows bytes. Every run is bounded by
// the input and output that remain, and a back-reference must point into what
// was produced: 0, or kEpaDamaged.
int DecompressEpa(const uint8_t* data, size_t size, uint8_t* destination, int width, int rows);

// Decodes to width x height BGRA pixels; destinationBytes must hold them.
// A stream found damaged may have filled part of the destination.
int DecodeEpaToBgra(const uint8_t* file, size_t size, uint8_t* destination, size_t destinationBytes);
// The index plane of an indexed EPA (kEpaNoBuffer for other colour types).
int DecodeEpaIndexed(const uint8_t* file, size_t size, uint8_t* destination, size_t destinationBytes);

// Puts a differential EPA over its decoded base image: a new buffer of the
// base's size whose rectangle at the differential's position (clipped to the
// base) holds the differential pixels. Null when either does not decode.
uint32_t* DecodeDifferentialEpa(const uint8_t* file, size_t size, const uint8_t* base, size_t baseSize, int* width,
                                int* height);

// Border modes of DecodeImageFile.
constexpr int kBorderNone = 0;
constexpr int kBorderRepeat = 1;
constexpr int kBorderTransparent = 2;

// Decodes an EPA, BMP, THUM or TGA file into ARGB pixels, adding the
// one-pixel border for modes 1 and 2 (the reported size then includes it).
// bitsPerPixel reports the source depth. With a destination large enough for
// the result (destinationBytes) the pixels go there and it is returned;
// otherwise a new buffer. A differential EPA reads its base from the "graph"
// folder. Out parameters may be null.
uint32_t* DecodeImageFile(int borderMode, const uint8_t* file, size_t size, int* width, int* height, int* bitsPerPixel,
                          uint32_t* destination = nullptr, size_t destinationBytes = 0);

// The bytes at the start of an image file that hold its stated size.
constexpr size_t kImageHeadBytes = 26;
// The width and height the header of an EPA, BMP, THUM or TGA file of
// fileSize bytes states, read as its decoder reads them; false when the head
// is too short to hold them, or for a file that is no TGA of that size (a TGA
// has no magic to tell it from other bytes).
bool StatedImageSize(const uint8_t* head, size_t size, uint64_t fileSize, int64_t* width, int64_t* height);

// The 8-bit index bytes of an indexed EPA, or of an 8-bit BMP or TGA, rows
// top first: width x height mask bytes, or null. An EPA that is not indexed
// gives a mask of zeros of its size.
uint8_t* DecodeMaskImage(const uint8_t* file, size_t size, int* width, int* height, int* bitsPerPixel);
