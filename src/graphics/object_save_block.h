// The layers' block of a save image, the scene clearing before a load, and
// the pixel operations on layers that the script reaches directly.
#pragma once

#include <cstdint>

#include "core/byte_io.h"

struct GraphicObject;

// The block: a count, then one record a top-level layer.
struct ObjectListBlock {
  static constexpr uint32_t kCountBytes = 4;
  static constexpr uint32_t kRecordBytes = 2400;
  static constexpr uint32_t kDefinitionOffset = 116;
  static constexpr uint32_t kDefinitionBytes = 2284;
  static constexpr uint32_t kSlotRecordBytes = 112;
};
// The scenario level's layers: priorities up to 39.
constexpr int32_t kSavedPriorityLimit = 39;

// Writes the live top-level layers of the saved priority classes up to the
// priority limit (a null writer only counts); returns the block's size, 0
// when graphics are not running. An empty scene is a block of count 0.
uint32_t SaveObjectList(ByteWriter* out, int32_t limit);
// True when the block is exactly its records and every colour name in it is
// well formed; nothing is touched.
bool CheckObjectList(ByteReader block);
// Before a save is restored: frees every layer that save files hold, every
// layer of a context level above 0, and the image buffers.
void ClearObjectsForLoad();
// Re-creates the layers of a block (after ClearObjectsForLoad); 0 when
// graphics are not running, the block is malformed or a colour name is not
// hexadecimal (the records before it stay created).
int RestoreObjectList(ByteReader block);

// Writes the header (creating or truncating the file) when one is given, then
// appends the layer image's pixels without their border; 0 for no layer or
// pixels that cannot be read.
int SaveObjectPixels(GraphicObject* object, const char* path, const void* header, uint32_t headerSize);

// Draws the scene's layers below priority 40 scaled to width x height and
// copies the picture into pixels, rows stride bytes apart; 1 when done.
int CaptureScreenToBuffer(uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

// Moves the drawn corners of the layer's quads by offsets interpolated from
// the four corner offsets (top-left, top-right, bottom-left, bottom-right).
void DeformObjectQuads(GraphicObject* object, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t dx2,
                       int32_t dy2, int32_t dx3, int32_t dy3);
