// Geometry and drawing of one graphic object: tile quads, point quads and
// multi-quads with zoom and three-axis rotation about the pivot, repeated
// and waving images, capture objects and their filter wrappers, and the
// scaled drawing of thumbnails.
#pragma once

#include "graphics/display_layer.h"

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
