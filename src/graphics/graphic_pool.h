// The graphic pool: every decoded image that layers, animations, image
// buffers, cursors and transitions use, in a fixed table of 512 entries with
// reference counts. Images are normally kept with a one-pixel border, so
// filtered drawing never samples outside an image, and planned as square
// tiles that overlap by 2 pixels. An image that fits the device's largest
// texture is drawn from one texture holding the whole bordered buffer, the
// tiles then being the pieces that writes upload again; a larger one gets a
// texture a tile. Every operation runs under g_GraphicPoolLock
// (PlanImageQuads and CopyImagePixels only read).
#pragma once

#include <cstdint>

#include "core/capacities.h"
#include "graphics/display_layer.h"
#include "platform/threads.h"

struct AnimSlotRecord;

// GraphicImage::flags.
constexpr uint32_t kImageShareable = 0x1;
constexpr uint32_t kImageTiled = 0x2;
constexpr uint32_t kImageMask = 0x4;
constexpr uint32_t kImageNoBorder = 0x20;
constexpr uint32_t kImageBorderInFile = 0x40;
constexpr uint32_t kImageOneTexture = 0x100;
constexpr uint32_t kImageRenderTarget = 0x200;
constexpr uint32_t kImageDrawnDirectly = 0x400;
constexpr uint32_t kImageTransparentBorder = 0x800;

constexpr int kImageNameChars = 260;

struct GraphicImage {
  int inUse;
  uint32_t flags;
  int colourType;  // 0 none, 1 mono, 2 sepia, else the colourising colour
  char name[kImageNameChars];
  uint32_t* pixels;   // stride x rows ARGB; mask bytes for masks
  int refCount;       // users minus 1
  int width, height;  // without border
  int stride, rows;   // with border when bordered
  int sourceBpp;
  int tileCount, tileWidth, tileHeight;
  DisplayTexture** textures;  // textureCount entries and a null
  PixelRect* tileRects;       // the part of the pixel buffer each tile holds
  // One texture for the whole image (its tiles uploaded into it at their
  // places), or one a tile; and the size of each.
  int textureCount;
  int textureWidth, textureHeight;
  uint32_t loadFlags;   // the flags as asked, before 0x40 was cleared
  GraphicImage* plain;  // a colour variant: the image in normal colours it was made from (held)
  // Counts writes into the pixels, so that a copy made from them (the
  // software back-end's scaled layers) knows when it is out of date.
  uint32_t writes;
};

extern GraphicImage g_GraphicPool[kMaxGraphicImages];
extern platform::CriticalSection g_GraphicPoolLock;
extern int g_GraphicPoolReady;

// Empties the table without freeing (start-up); ReleaseAllGraphicPoolEntries frees
// every entry in use.
void ClearGraphicPoolEntries();
void ReleaseAllGraphicPoolEntries();

// How an image is to be loaded besides its flags and name.
struct ImageLoadOptions {
  int colourType = 0;
  int partCount = 0;
  const AnimSlotRecord* parts = nullptr;  // blended onto the pixels; makes the image unshared
};
// What a load reports of the image: every field on success, except that an
// untiled image leaves the tile values as the caller set them.
struct ImageLoadResult {
  void* key = nullptr;  // the texture array of a tiled image, else its pixel pointer
  int width = 0, height = 0;
  int bitsPerPixel = 0;
  int tileCount = 0, tileWidth = 0, tileHeight = 0;
};
// result may be null.
GraphicImage* LoadGraphicImage(uint32_t flags, const char* name, const ImageLoadOptions& options = {},
                               ImageLoadResult* result = nullptr);
GraphicImage* CreateSolidColorImage(uint32_t flags, const char* name, int width, int height, uint32_t colour,
                                    void** outKey, int* tileCount, int* tileWidth, int* tileHeight, int partCount,
                                    const AnimSlotRecord* parts);
GraphicImage* CreateImageFromPixels(uint32_t flags, const uint32_t* argb, void** outKey, int width, int height,
                                    int* tileCount, int* tileWidth, int* tileHeight);
GraphicImage* CreateRenderTargetImage(void** outTextures, int* width, int* height, int* tileCount, int* tileWidth,
                                      int* tileHeight);
GraphicImage* CreateRecolouredImage(GraphicImage* entry, void** outKey, int colourType);
// A colour variant of the image, made from its normal colours: the image it
// was made from when it is a variant itself (the colour types are lossy),
// else its own pixels. Colour type 0 gives the normal colours back.
GraphicImage* CreateColourVariantImage(GraphicImage* entry, int colourType);
// packedSize: width in the high 16 bits and height in the low 16 (a mask of
// 255), or 0 to read the named file. Returns the mask bytes (its key).
uint8_t* LoadMaskImage(uint32_t packedSize, const char* name, int* width, int* height);

int AddRefGraphicImage(GraphicImage* entry);
void ReleaseGraphicImage(GraphicImage* entry);
// key: a pixel pointer or a texture array; unknown keys are ignored.
void ReleaseGraphicImageByKey(const void* key);

// A new unbordered width x height copy of the image (free with FreeImagePixels).
uint32_t* CopyImagePixels(const GraphicImage* entry, int* width, int* height);

// One screen quad or its texture coordinates: x of the top-left, top-right,
// bottom-left and bottom-right corners, then their y.
struct ImageQuad {
  float x[4];
  float y[4];
};
// Cuts the clip rectangle (image coordinates) into one quad per texture, in
// image coordinates minus (sx, sy); drawn[i] says whether quad i is visible
// and tiles[i] which tile it draws. Writes at most capacity entries; returns
// the number of textures (1 for an image drawn from one texture). An image
// with more tiles than that gets entries only for the tiles that meet the
// clip, and the count of those.
int PlanImageQuads(const GraphicImage* entry, int sx, int sy, const PixelRect& clip, int* drawn, ImageQuad* quads,
                   ImageQuad* uvs, int capacity, int* tiles = nullptr);
// The quad of one tile as PlanImageQuads cuts it; false when the tile does
// not meet the clip or the image has no such tile.
bool PlanImageTile(const GraphicImage* entry, int tile, int sx, int sy, const PixelRect& clip, ImageQuad* quad,
                   ImageQuad* uv);

// Writes, all clipped to the images and ignored for shareable images. Tiled
// images get their border re-extended and the touched tiles uploaded again.
void FillGraphicImageRect(const void* key, int x, int y, int width, int height, uint8_t value);
void CopyImageRect(GraphicImage* destination, int x, int y, int width, int height, const GraphicImage* source, int sx,
                   int sy);
void WritePixelsToImage(GraphicImage* destination, int x, int y, int width, int height, const uint32_t* argb, int sx,
                        int sy, int sourcePitch);
void BlendImageRect(GraphicImage* destination, int x, int y, int width, int height, const GraphicImage* source, int sx,
                    int sy, int mode);

// Repeats the edge pixels into the border along the sides of the rectangle
// (image coordinates) that lie on the image edge.
void ExtendImageBorder(GraphicImage* entry, const PixelRect& rect);

// Device reset: every texture dropped, then made again and refilled.
void DropPoolTextures();
bool RestorePoolTextures();
