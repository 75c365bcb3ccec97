/* The interface between the engine and a transition plug-in: a shared
 * object in the game folder that exports the functions below (C linkage,
 * default visibility). Every call comes on the engine's drawing thread; the
 * host owns every buffer and texture it hands over, from Start to End.
 *
 * Protocol, in the order the host runs it:
 *   load:   GetDllVersion must answer KESTO_FX_VERSION; GetCaps gives the
 *           caps word; SetMode(source, second source, destination) is tried
 *           over the kinds in caps until it answers 0.
 *   start:  SetMode again with the chosen kinds; AdvInfo(0, NULL) answers
 *           request bits, each answered by AdvInfo(bit, data) whose answer
 *           adds bits; the buffers are made and filled (second source with
 *           the new frame, then source with the old); Start(source, second
 *           source, duration) must answer 0.
 *   frames: DrawFrame(destination, elapsed ms); non-zero ends the
 *           transition.
 *   end:    End (also before a device reset; after the reset Start is
 *           called again with the same buffers).
 */
#ifndef KESTO_TRANSITION_PLUGIN_API_H
#define KESTO_TRANSITION_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KESTO_FX_VERSION 0x10001u

/* Caps bits: one kind of each group is chosen. */
#define KESTO_FX_SOURCE_MEMORY 0x1u     /* uint32_t[1280 * 720], rows of 5120 bytes */
#define KESTO_FX_SOURCE_SURFACE 0x2u    /* KestoFxSurface* */
#define KESTO_FX_SOURCE_TILES 0x4u      /* KestoFxTileArray* */
#define KESTO_FX_SOURCE_BACKBUFFER 0x8u /* KestoFxSurface* of the drawn old scene */
#define KESTO_FX_SOURCE2_MEMORY 0x100u
#define KESTO_FX_SOURCE2_SURFACE 0x200u
#define KESTO_FX_SOURCE2_TILES 0x400u
#define KESTO_FX_DEST_MEMORY 0x10000u
#define KESTO_FX_DEST_SURFACE 0x20000u
#define KESTO_FX_DEST_TILES 0x40000u
#define KESTO_FX_DEST_DEVICE 0x80000u    /* KestoFxDevice*: draw into the scene */
#define KESTO_FX_KEEP_LOADED 0x80000000u /* stay loaded between transitions */

/* AdvInfo request bits and what comes with each. */
#define KESTO_FX_INFO_BANK1 0x1u  /* int32_t[2000] */
#define KESTO_FX_INFO_BANK2 0x2u  /* int32_t[2000] */
#define KESTO_FX_INFO_SCREEN 0x4u /* int32_t[6]: back buffer w, h, 1280, 720, offset x, y */
#define KESTO_FX_INFO_QUERY 0x8u  /* KestoFxQueryFn */

/* Codes of the query callback and what it writes through `out`. */
#define KESTO_FX_QUERY_DEVICE 1u    /* KestoFxDevice* */
#define KESTO_FX_QUERY_BANK1 2u     /* int32_t* */
#define KESTO_FX_QUERY_BANK2 3u     /* int32_t* */
#define KESTO_FX_QUERY_SCREEN 4u    /* int32_t[6], written in place */
#define KESTO_FX_QUERY_MAP_X 5u     /* KestoFxMapFn */
#define KESTO_FX_QUERY_MAP_Y 6u     /* KestoFxMapFn */
#define KESTO_FX_QUERY_SET_TILES 7u /* KestoFxSetTilesFn */

#define KESTO_FX_WIDTH 1280
#define KESTO_FX_HEIGHT 720
#define KESTO_FX_PITCH 5120

/* A texture of the host; plug-ins only pass it back to the device helpers. */
typedef struct KestoFxTexture KestoFxTexture;

/* 32-bit pixels, bytes B, G, R, A in memory, row 0 at the top. */
typedef struct KestoFxSurface {
  int32_t width, height, pitch;
  uint32_t* pixels;
} KestoFxSurface;

/* One tile: its texture, where it goes on the screen, the part of the
 * texture that holds the picture and that part's coordinates. */
typedef struct KestoFxTile {
  KestoFxTexture* texture;
  int32_t screenLeft, screenTop, screenRight, screenBottom;
  int32_t textureLeft, textureTop, textureRight, textureBottom;
  float leftU, rightU, topV, bottomV;
} KestoFxTile;

typedef struct KestoFxTileArray {
  int32_t count;
  uint32_t textureSize;
  KestoFxTile* tiles;
} KestoFxTileArray;

/* The pre-transformed vertex of the host (32 bytes): pixel centres on whole
 * numbers, so an edge between pixels lies at n - 0.5. */
typedef struct KestoFxVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
} KestoFxVertex;

/* Drawing into the scene for the device destination. */
typedef struct KestoFxDevice {
  uint32_t structSize;
  int32_t width, height; /* the back buffer */
  void (*setDrawMode)(uint32_t word);
  void (*bindTexture)(KestoFxTexture* texture); /* NULL: opaque white */
  void (*drawStrip)(const KestoFxVertex* vertices, int32_t count);
} KestoFxDevice;

typedef int32_t (*KestoFxQueryFn)(uint32_t code, void* out);
typedef float (*KestoFxMapFn)(int32_t pixel);
/* which: 0 source, 1 second source, 2 destination; the host copies the array
 * (up to 64 tiles) and makes its textures; 1 when taken. */
typedef int32_t (*KestoFxSetTilesFn)(uint32_t which, const KestoFxTileArray* tiles);

/* The exports. */
typedef uint32_t (*KestoFxGetDllVersionFn)(void);
typedef uint32_t (*KestoFxGetCapsFn)(void);
typedef uint32_t (*KestoFxSetModeFn)(uint32_t source, uint32_t source2, uint32_t destination);
typedef uint32_t (*KestoFxAdvInfoFn)(uint32_t code, void* data);
typedef uint32_t (*KestoFxStartFn)(void* source, void* source2, uint32_t durationMs);
typedef uint32_t (*KestoFxDrawFrameFn)(void* destination, uint32_t elapsedMs);
typedef uint32_t (*KestoFxEndFn)(void);
typedef void (*KestoFxErrorFn)(uint32_t code);

#ifdef __cplusplus
}
#endif

#endif
