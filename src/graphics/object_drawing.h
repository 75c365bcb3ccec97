// Geometry and drawing of one graphic object: tile quads, point quads and
// multi-quads with zoom and three-axis rotation about the pivot, repeated
// and waving images, capture objects and their filter wrappers, and the
// scaled drawing of thumbnails.
#pragma once

#include <cstdint>

#include "graphics/display_layer.h"
#include "graphics/render_state.h"

struct GraphicObject;

void DrawGraphicObject(GraphicObject* object, int stateSelector, int map);
void DrawGraphicObjectScaled(GraphicObject* object, float sx, float sy);
// Ends the captures of this walk whose filter wrapper was not drawn.
void CloseOpenCaptures();
void ComputeObjectQuads(GraphicObject* object);
void ComputePointQuad(GraphicObject* object);
void ComputeMultiQuads(GraphicObject* object);
int GetObjectTileCount(GraphicObject* object);
DisplayTexture* GetObjectTileTexture(GraphicObject* object, int index);
void DrawObjectRepeated(GraphicObject* object, int quad, int stateSelector, int map);
void DrawObjectWave(GraphicObject* object, int stateSelector, int map);
void DrawMultiQuads(GraphicObject* object, int stateSelector, int map);
void DrawObjectRepeatedScaled(GraphicObject* object, int quad, float sx, float sy);
void DrawObjectWaveScaled(GraphicObject* object, float sx, float sy);
void DrawMultiQuadsScaled(GraphicObject* object, float sx, float sy);
void DrawThumbnailObject(GraphicObject* object, float sx, float sy);
// Moves the drawn corners of the object's quads by offsets interpolated
// bilinearly from the offsets of its four corners (top-left, top-right,
// bottom-left, bottom-right); an image held in one texture is first cut
// into a mesh of 256-pixel cells. Lasts until the quads are planned again.
void DeformObjectMesh(GraphicObject* object, const int32_t (&dx)[4], const int32_t (&dy)[4]);
