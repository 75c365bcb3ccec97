// The transition plug-in host: 16 slots of shared objects named by the
// configuration, the negotiation of the buffer kinds, and the frames of a
// plug-in transition (kind 0x10000).
#pragma once

#include <cstdint>

#include "effects/transition_plugin_api.h"

namespace platform {
struct DynLibObject;
}

// The tile array shared with plug-ins (header, then 52-byte tiles).
using TileArray = KestoFxTileArray;

constexpr int kEffectPluginSlots = 16;
constexpr int kEffectPluginNameChars = 64;
constexpr int kEffectPluginMaxTiles = 64;

// The buffer of one role (source, second source, destination) as the host
// keeps it; `handle` is what the plug-in is given.
struct EffectPluginBuffer {
  uint32_t kind;
  void* handle;
  uint32_t* pixels;        // memory and surface kinds
  KestoFxSurface surface;  // surface and back-buffer kinds
  TileArray* tiles;        // tile kinds: header and tiles in one block
};

struct EffectPluginSlot {
  char dllName[kEffectPluginNameChars];
  platform::DynLibObject* module;
  uint32_t caps;
  uint32_t sourceKind, source2Kind, destinationKind;
  EffectPluginBuffer buffers[3];
  int32_t duration;
};

extern EffectPluginSlot g_EffectPluginSlots[kEffectPluginSlots];
extern EffectPluginSlot* g_ActiveEffectPlugin;

void ClearEffectPlugins();
// Loads "name" (a bare file name; ".dll" is looked up as ".so") from the
// game folder into the slot and negotiates its kinds; 1 when it loaded.
int LoadEffectPlugin(int32_t slot, const char* name);
// The start time, or 0 when the plug-in could not start.
int32_t StartEffectPlugin(int32_t slot, int32_t durationMs, uint32_t flags);
int DrawEffectPluginFrame(int32_t startTime, int32_t now);
void EndEffectPlugin();
void ReleaseEffectPluginForDeviceReset();
void RestartEffectPlugin();
void UnloadEffectPlugins();

// Host callbacks handed to plug-ins.
extern "C" int32_t EffectPluginQuery(uint32_t code, void* out);
extern "C" int32_t EffectPluginSetTiles(uint32_t which, const TileArray* tiles);
