// The graphic pool: shared images, textures and 8-bit masks by name.
#pragma once

#include <cstdint>

// An 8-bit mask: with a packed size (width << 16 | height) a blank mask of
// that size filled with 255, otherwise the named mask file. Returns the
// mask's pixels, which are also its key, or null.
uint8_t* LoadMaskImage(uint32_t packedSize, const char* name, int32_t* width, int32_t* height);
// Sets every byte of a w x h area of a mask to value.
void FillGraphicImageRect(const void* key, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t value);
void ReleaseGraphicImageByKey(const void* key);

#include "platform/threads.h"

// Guards the pool table; g_GraphicPoolReady is 1 between pool start and stop.
extern platform::CriticalSection g_GraphicPoolLock;
extern int g_GraphicPoolReady;

// Empties every entry of the pool table (pool start).
void ClearGraphicPoolEntries();
// Releases each entry in use once (pool stop).
void ReleaseAllGraphicPoolEntries();
