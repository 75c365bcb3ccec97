// Textures and surfaces of the device, copies between them, read-back, and
// the queue through which other threads create, fill and release textures.
#pragma once

#include <cstdint>

#include "platform/gl_types.h"

namespace platform::gpu {

struct Texture;  // a texture (with its frame buffer when it is a render target)
struct Surface;  // the back buffer, a texture's level 0, or an off-screen surface

// --- textures -------------------------------------------------------------
// A zero-filled 32-bit BGRA texture. Any thread. GL storage is made when the
// texture is first written, drawn or drawn into, so that textures never
// used cost nothing and one written whole is never zero-filled first.
Texture* CreateTexture(int width, int height, bool renderTarget);
// The caller writes only pixels of alpha 255 into the texture (a movie's
// opaque pictures): copying it onto the back buffer then needs no pass that
// puts the back buffer's alpha back to 1. Drawing into the texture ends it.
void MarkOpaque(Texture* texture);
void ReleaseTexture(Texture* texture);
int TextureWidth(const Texture* texture);
int TextureHeight(const Texture* texture);
bool IsRenderTarget(const Texture* texture);
// Writes a width x height block of 32-bit BGRA pixels (first row at `src`)
// to (x, y) of the texture; clipped to the texture. Any thread (a copy is
// queued when not on the drawing thread).
bool WriteTexture(Texture* texture, int x, int y, const void* src, int srcPitch, int width, int height);
// Every pixel of the texture is written next, in parts, on the drawing
// thread: a back buffer that shows the texture keeps its picture by taking
// the texture's storage, instead of a copy being made at the first part.
void BeginWholeTextureWrite(Texture* texture);
// A CPU copy of the texture's pixels for writing in place; UnlockTexture
// sends the whole copy to the texture. Any thread.
uint32_t* LockTexture(Texture* texture, int* pitch);
void UnlockTexture(Texture* texture);
// Sends the whole CPU copy of `src` to `dest` (clipped to `dest`).
bool UpdateTexture(Texture* src, Texture* dest);
// Applies what other threads queued. Cheap when nothing is queued.
void DrainQueue();
// Writes the picture of a texture that went only to the window
// (ShowRowsOnWindow) into the texture now; nothing for any other. The
// device does it itself before anything reads the texture: its owner calls
// it before what the fill reads from goes away.
void FillDeferredTexture(Texture* texture);

// --- surfaces -------------------------------------------------------------
Surface* GetBackBuffer();
Surface* GetSurfaceLevel(Texture* texture);  // null unless a render target
// defaultPool: a drawable surface (GPU); otherwise CPU memory for read-back.
Surface* CreateOffscreenSurface(int width, int height, bool defaultPool);
// Frees an off-screen surface; the back buffer and texture levels stay.
void ReleaseSurface(Surface* surface);
int SurfaceWidth(const Surface* surface);
int SurfaceHeight(const Surface* surface);
// CPU pixels of a CPU surface (null for the others).
uint32_t* LockSurface(Surface* surface, int* pitch);
bool ColorFill(Surface* surface, const GpuRect* rect, uint32_t argb);
// Copy with point sampling between GPU surfaces; null rectangles mean whole.
bool StretchRect(Surface* src, const GpuRect* srcRect, Surface* dest, const GpuRect* destRect);
// Copies a GPU surface into a CPU surface of the same size.
bool GetRenderTargetData(Surface* src, Surface* dest);
// Reads a rectangle of a GPU surface into 32-bit pixels, rows destPitch
// bytes apart; false when it does not lie inside the surface.
bool ReadSurfaceRect(Surface* src, const GpuRect& rect, uint32_t* dest, int destPitch);
bool SetRenderTarget(Surface* surface);
Surface* GetRenderTarget();

// Shared with the other device files (src/platform/gl_*.cpp).
// Makes the GL storage of a texture not yet written, drawn or drawn into
// (zero-filled) while a draw applies its state; false when GL refused it.
bool EnsureTextureStorage(Texture* texture);
// Clears every render target to transparent black (after a device reset).
void ClearAllRenderTargets();
// Frees the GL objects of every texture; the handles stay with their owners.
void FreeAllTextures();
// The frame buffer that draws into the surface, 0 when it has none.
uint32_t SurfaceFramebuffer(Surface* surface);

}  // namespace platform::gpu
