// A drawing device of the Direct3D 9 shape over OpenGL 3.3 core.
//
// Everything is drawn into an off-screen back buffer (rows top-down, pixel
// centres on integer coordinates as Direct3D 9 puts them) and shown by one
// blit and a buffer swap. Render states live in a plain record that the
// setters below change; the record is turned into GL calls just before a
// draw, so state changes cost nothing until something is drawn and can be
// checked without a context. Only the thread that opened the context calls
// GL: textures created, filled or released on another thread are queued and
// the window thread applies the queue before it draws.
#pragma once

#include <cstdint>

#include "platform/gl_types.h"

namespace platform::gpu {

// --- device ---------------------------------------------------------------
struct GlDevice;

// Builds the back buffer of width x height, the vertex stream, the samplers,
// the white texture and the stage program. Null when any of them fails.
GlDevice* CreateDevice(int width, int height);
// Gives the back buffer a new size, clears it (and, after a loss, every
// render target) and puts the render states back to their defaults.
bool ResetDevice(int width, int height);
void DestroyDevice();
bool HasDevice();
int BackBufferWidth();
int BackBufferHeight();

// 0, kErrDeviceLost (first call after a loss) or kErrDeviceNotReset.
int32_t TestCooperativeLevel();
// Makes the device behave as lost until the next ResetDevice: drawing and
// clears are dropped, the cooperative level reports the loss.
void SimulateDeviceLoss();

// --- render states --------------------------------------------------------
const DeviceState& State();
void SetBlendEnable(bool on);
void SetBlend(uint8_t src, uint8_t dest);
void SetSrcBlend(uint8_t src);
void SetDestBlend(uint8_t dest);
void SetAntialiasedLines(bool on);
void SetPixelShader(uint32_t shader);
void SetFvf(uint32_t fvf);
void SetStageColor(int stage, uint8_t op, uint8_t arg1, uint8_t arg2);
void SetStageAlpha(int stage, uint8_t op, uint8_t arg1, uint8_t arg2);
void SetStageColorOp(int stage, uint8_t op);
void SetStageAlphaOp(int stage, uint8_t op);
void SetSamplerFilter(int stage, uint8_t mag, uint8_t min);
void SetSamplerAddress(int stage, uint8_t u, uint8_t v);
// Null binds nothing: the stage samples opaque white.
void SetTexture(int stage, Texture* texture);
// Called on the drawing thread whenever a texture is freed, so that callers
// can forget cached bindings before the handle is reused.
void SetTextureFreedHook(void (*hook)(Texture*));

// --- drawing --------------------------------------------------------------
void BeginScene();
void EndScene();
// Clears the current render target to an ARGB colour.
bool Clear(uint32_t argb);
// Draws vertices in the layout of the current fvf.
bool DrawPrimitiveUP(int type, uint32_t primitiveCount, const void* vertices, uint32_t stride);

}  // namespace platform::gpu
