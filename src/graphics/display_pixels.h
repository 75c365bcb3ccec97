// Pixel conversion, uploads into textures, and read-back of the back buffer.
#pragma once

#include <cstdint>

#include "graphics/display_types.h"

// Engine pixels are 32-bit, bytes B, G, R, A in memory.
void ConvertPixels(const uint8_t* source, uint8_t* destination, const PixelRect& sourceRect,
                   const PixelPoint& destinationPoint, int sourcePitch, int destinationPitch, uint32_t format,
                   int forceAlpha);
bool UploadPixels(const uint32_t* pixels, DisplayTexture* texture, const PixelRect& sourceRect,
                  const PixelPoint& destinationPoint, int sourcePitch);
bool WriteStaging256Pixels(const uint32_t* pixels, int x, int y, int width, int height, int sourcePitch);
void UpdateFromStaging256(DisplayTexture* texture);

// Read-back.
void CaptureBackBuffer();
bool ReadCapturedPixels(uint32_t* destination, int x, int y, int width, int height, int destinationPitch);
