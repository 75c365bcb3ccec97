// Children, deep copies, link chains, quads and the referrer lists of
// graphic objects.
#pragma once

#include <cstdint>

#include "graphics/graphic_object.h"

// Children and link chains.
int AddChildObject(GraphicObject* parent, GraphicObject* child, uint32_t flags);
GraphicObject* CloneObjectTree(const GraphicObject* object);
// Clears in a copied record every pointer that only its source may own or
// free (movie, pending load, render target, pixels, children, links).
void DropOwnedPointers(GraphicObject* copy);
int SwapChildForClone(GraphicObject* object, uint32_t index, GraphicObject* newParent);
void LinkObjectAfter(GraphicObject* object, GraphicObject* other);
// Dissolves the link chain through the object; null clears every link.
void ClearObjectLinks(GraphicObject* object);
void ReattachAttachedObjects(GraphicObject* object);

// Quads: 8 corner coordinates (top-left, top-right, bottom-left,
// bottom-right; x then y of each) and four ARGB colours.
int AddObjectQuad(GraphicObject* object, const int32_t quad[12]);
void ScaleQuadAlpha(const uint32_t source[4], uint32_t destination[4], int32_t alpha);
void SetQuadAlpha(const uint32_t source[4], uint32_t destination[4], int32_t alpha);
