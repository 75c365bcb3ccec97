// All graphic definitions of a run in one growing array: the records of
// "graphic.bin" preloaded at pool start, and each further name parsed from
// "graph\<name>.def" on its first request. Records are never removed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/graphic_def.h"
#include "platform/threads.h"

constexpr int kGraphicDefCacheStep = 1024;  // capacity grows in steps of this many records

extern platform::CriticalSection g_GraphicDefLock;

// Starts and stops the graphic pool with its definitions.
void InitGraphicPool();
void ShutdownGraphicPool();

void InitGraphicDefCache();
void FreeGraphicDefCache();
// Replaces the cache with the records of a "graphic.bin" image; false (and
// an empty cache) when the image is truncated or the array cannot be had.
// The array holds the records rounded up to a multiple of step, and later
// growth goes in the same steps until the cache is started again. The program
// uses the full step; a smaller one (1 sizes the array to the records the
// image holds) serves callers that load many small tables. The step is kept
// within 1 to kGraphicDefCacheStep.
bool LoadGraphicDefTable(const uint8_t* contents, size_t size, int step = kGraphicDefCacheStep);
// Adds one step of room; false when the larger array cannot be had.
bool GrowGraphicDefCache();
// Parses `text` into the next record and names it; null when it does not parse.
GraphicDef* AddGraphicDef(const char* name, const char* text);
// Copies the record named `name` (any letter case) into out, reading and
// adding its ".def" text on first use. False when there is none.
bool FindGraphicDef(const char* name, GraphicDef* out);

int GraphicDefCount();
int GraphicDefCapacity();
// The records the array grows by.
int GraphicDefStep();
