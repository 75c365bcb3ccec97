// Making graphic objects: from a graphic name (its definition, or an image
// file of that name), a colour, a pixel array, a screen capture, the
// colour-filter pair, duplicates and replacements. Creators return an
// unregistered record (null on failure); the create-and-register functions
// put it into the table and refuse while the table has only one place left.
#pragma once

#include <cstdint>

#include "core/capacities.h"
#include "graphics/draw_mode.h"
#include "graphics/graphic_object.h"

// Child definitions may refer to each other; deeper trees are cut here.
constexpr int kMaxChildDepth = 8;
constexpr int32_t kCreateRefuseCount = kMaxGraphicObjects - 1;

// Placement flags of children created from a definition.
constexpr uint32_t kChildPlaceOnParent = 0x1;
constexpr uint32_t kChildTakeParentZoom = 0x40;

// Flags of duplicates and replacements.
constexpr uint32_t kCopyAnimations = 0x1;
constexpr uint32_t kCopyChildren = 0x2;
constexpr uint32_t kReplaceKeepPivotSpot = 0x4;
// The low two bits of a replacement's flags: what the new object takes over
// of the old one's children and animations.
constexpr uint32_t kReplaceModeMask = 0x3;
enum ReplaceMode : uint32_t {
  kReplaceTakeMatching = 0,  // those the new definition names too
  kReplaceTakeAll = 1,       // all of them; the definition's own children are not made
  kReplaceTakeNone = 2,      // and 3: the new object keeps its own
};

// Draw-mode words of the two colour filters.
constexpr uint32_t kFilterModeMono = 0x60508;
constexpr uint32_t kFilterModeSepia = 0x60608;

// Creators.
GraphicObject* CreateObjectFromName(const char* name, int32_t code, GraphicObject* parent, uint32_t flags,
                                    uint8_t autoplay, const DefinitionBlock* block);
// Takes a pool image and its tiles into the object (size, tile count, tile size).
void TakeImage(GraphicObject* o, GraphicImage* image, int width, int height, int tiles, int tileW, int tileH);
GraphicObject* CreateColorObject(DrawMode mode, int32_t width, int32_t height, uint32_t argb);
GraphicObject* CreateObjectFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t priority,
                                      int shared);
GraphicObject* CreateObjectFromPixelsDefault(const uint32_t* pixels, int32_t width, int32_t height, int32_t priority);
GraphicObject* CreateFilterObject(int32_t kind, GraphicObject* capture);
GraphicObject* DuplicateObject(const GraphicObject* object, uint32_t flags);
GraphicObject* DuplicateObjectWithColorType(const GraphicObject* object, int32_t colourType);
GraphicObject* CreateObjectReplacing(const char* name, GraphicObject* old, uint32_t flags);
// The worker-thread form of creation; objects are always made at once, so
// there is never a load to complete (0).
int CompleteObjectLoad(GraphicObject* object);

// Create and register. The position code kPositionFromDefinition leaves
// the layer where its definition places it.
constexpr int32_t kPositionFromDefinition = -1;
int32_t CreateNamedObject(const char* name, int32_t code, int32_t id, int32_t priorityOffset);
GraphicObject* CreateNamedObjectPtr(const char* name, int32_t code, uint32_t id, int32_t priorityOffset);
GraphicObject* CreateNamedObjectAt(const char* name, int32_t code, uint32_t id, int32_t priority);
uint32_t CreateNamedObjectWithDef(const char* name, int32_t code, int32_t priority, uint32_t id,
                                  const DefinitionBlock* block);
uint32_t CreateColorScreenObject(DrawMode mode, uint32_t argb, int32_t priority, uint32_t id);
uint32_t CreatePixelObject(const uint32_t* pixels, int32_t width, int32_t height, int32_t priority, uint32_t id);
uint32_t CreateScreenCaptureObject(uint32_t id, int32_t priorityOffset);
uint32_t DuplicateAndRegisterObject(const GraphicObject* object, uint32_t id, int32_t priorityOffset, uint32_t flags);
uint32_t CreateColorFilter(DrawMode mode, int32_t priority, uint32_t id);
GraphicObject* CreateChildObject(GraphicObject* parent, const char* name, int32_t flags);

// Replacements: the new object takes the old one's id and place in the
// table; the old one is deleted (deferred).
bool ReplaceObjectGraphic(uint32_t id, const char* name, uint32_t flags);
int ReplaceObjectVariant(uint32_t id, int32_t colourType);
