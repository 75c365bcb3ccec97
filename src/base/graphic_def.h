// Graphic definitions: the record a ".def" text fills and that "graphic.bin"
// stores, 5752 bytes in a fixed little-endian layout. The in-memory struct
// mirrors that layout (checked field by field in graphic_def.cpp), but files
// are always read and written through the field-by-field reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

constexpr int kDefSlotCount = 10;   // anime, child and blend records
constexpr int kDefSlotValues = 10;  // int values of one slot record
constexpr int kDefBlendValues = 7;  // values a blend line may give
constexpr int kDefMaxVertexQuads = 42;
constexpr int kDefMaxMaskPoints = 256;
constexpr int kDefMeshWords = 512;  // the shared vertex / mask area, in ints
constexpr int kDefVertexQuadWords = 12;
constexpr size_t kDefNameChars = 32;
constexpr size_t kDefSlotFileChars = 35;
constexpr size_t kGraphicDefSize = 5752;
constexpr size_t kDefSlotRecordSize = 112;

// Mesh kinds.
constexpr int32_t kMeshNone = 0;
constexpr int32_t kMeshPolygonMask = 1;
constexpr int32_t kMeshVertexQuads = 2;

// Bits of GraphicDef::given: which optional values the text gave.
constexpr uint32_t kGivenXCenter = 0x1;
constexpr uint32_t kGivenYCenter = 0x2;
constexpr uint32_t kGivenXPos = 0x4;
constexpr uint32_t kGivenYPos = 0x8;
constexpr uint32_t kGivenScaleX = 0x10;
constexpr uint32_t kGivenAlpha = 0x20;
constexpr uint32_t kGivenShow = 0x40;
constexpr uint32_t kGivenFilePos = 0x80;
constexpr uint32_t kGivenChain = 0x100;
constexpr uint32_t kGivenRgbColor = 0x200;
constexpr uint32_t kGivenScaleY = 0x400;
constexpr uint32_t kGivenMapMode = 0x800;
constexpr uint32_t kGivenClip = 0x1000;
constexpr uint32_t kGivenFunctionPass = 0x2000;
constexpr uint32_t kGivenRaster = 0x4000;
constexpr uint32_t kGivenZoomCenter = 0x8000;

// One anime, child or blend entry (112 bytes in files and save blocks).
struct AnimSlotRecord {
  uint8_t used;                      // 0
  char graphicName[kDefNameChars];   // 1: filled by definition blocks, empty from a text
  char fileName[kDefSlotFileChars];  // 33: the first token of the value
  int32_t valueCount;                // 68
  int32_t values[kDefSlotValues];    // 72
};
using ChildRecord = AnimSlotRecord;

struct GraphicDef {
  int32_t type;                         // 0: object kind (priority), ORed in
  int32_t layer;                        // 4: draw-mode word; samplingmode ORed in
  int32_t chain;                        // 8
  int32_t color;                        // 12: colour type
  int32_t mapMode;                      // 16
  uint32_t given;                       // 20: kGiven* bits
  uint8_t unused[44];                   // 24
  char defName[kDefNameChars];          // 68: set by the definition cache
  char src[kDefNameChars];              // 100
  char thumb[kDefNameChars];            // 132
  AnimSlotRecord anime[kDefSlotCount];  // 164
  AnimSlotRecord child[kDefSlotCount];  // 1284
  AnimSlotRecord blend[kDefSlotCount];  // 2404
  char name[kDefNameChars];             // 3524: object name
  int32_t meshKind;                     // 3556: kMesh*
  int32_t maskMode;                     // 3560
  int32_t mesh[kDefMeshWords];          // 3564: quads of 12 ints, or (x, y) pairs
  int32_t xsize;                        // 5612
  int32_t ysize;                        // 5616
  float xpos;                           // 5620
  float ypos;                           // 5624
  float xcenter;                        // 5628
  float ycenter;                        // 5632
  float scaleX;                         // 5636
  float scaleY;                         // 5640
  float xdegree;                        // 5644
  float ydegree;                        // 5648
  float zdegree;                        // 5652
  int32_t alpha;                        // 5656
  int32_t childCount;                   // 5660
  int32_t animeCount;                   // 5664
  int32_t blendCount;                   // 5668
  int32_t show;                         // 5672
  int32_t loop;                         // 5676
  int32_t meshCount;                    // 5680: vertex quads or mask points
  int32_t rgbColor;                     // 5684
  int32_t functionPass;                 // 5688
  float rasterAmplitude;                // 5692
  float rasterFrequency;                // 5696
  int32_t rasterSpeed;                  // 5700
  int32_t filePos[4];                   // 5704: source x, y, width, height
  int32_t clip[4];                      // 5720
  float zoomCenterX;                    // 5736
  float zoomCenterY;                    // 5740
  int32_t fillColor;                    // 5744
  int32_t isSrcList;                    // 5748
};

// Fills def from a zero-terminated definition text. 1, or 0 on a malformed
// line (def then holds what the lines before it gave).
int ParseGraphicDef(const char* text, GraphicDef* def);

// The 112-byte slot record and the 5752-byte "graphic.bin" record.
bool ReadSlotRecord(ByteReader& r, AnimSlotRecord* out);
void WriteSlotRecord(ByteWriter& w, const AnimSlotRecord& rec);
bool ReadGraphicDefRecord(ByteReader& r, GraphicDef* out);
void WriteGraphicDefRecord(ByteWriter& w, const GraphicDef& def);
