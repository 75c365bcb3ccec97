// Setters, adders and getters of a graphic object's properties, the finders
// over the object table and the calls into a movie layer's player.
//
// Every setter takes a last argument `relative`: 1 for changes made by
// relative motions. A Set with relative 0 clears the running totals of what
// it sets, with relative 1 it adds (new - old) to them; an Add with relative 1
// adds its delta to them. Save files store value - total, so relative motions
// are never saved. A null object, or graphics not started, does nothing.
#pragma once

#include <cstdint>

#include "graphics/graphic_object.h"

struct ObjectRect {
  int32_t left, top, right, bottom;
};

// Position and pivot.
int SetObjectPosition(GraphicObject* object, float x, float y, int relative);
int MoveObject(GraphicObject* object, float dx, float dy, int relative);
// MoveObject, also for the rest of the link chain after the object, and the
// move is added to the referrer entry at `entry` (-1: none).
int MoveObjectTracked(GraphicObject* object, float dx, float dy, int entry, int relative);
int MoveObjectPivotTo(GraphicObject* object, float x, float y, int relative);
int SetObjectPositionByCode(GraphicObject* object, int32_t code, int relative);
int SetObjectPivot(GraphicObject* object, float x, float y);
int AddObjectPivot(GraphicObject* object, float dx, float dy);
int GetObjectPosition(const GraphicObject* object, float* x, float* y);
int GetObjectPositionInt(const GraphicObject* object, int32_t* x, int32_t* y);
int GetObjectSize(const GraphicObject* object, int32_t* width, int32_t* height);
int GetObjectScreenZone(const GraphicObject* object);

// Zoom (percent) and rotation (degrees, kept in [0, 360)).
int SetObjectZoom(GraphicObject* object, float percent, int relative);
int SetObjectZoomXY(GraphicObject* object, float x, float y, int relative);
int AddObjectZoom(GraphicObject* object, float delta, int relative);
int AddObjectZoomXY(GraphicObject* object, float dx, float dy, int relative);
float GetObjectZoom(const GraphicObject* object);
int GetObjectZoomXY(const GraphicObject* object, float* x, float* y);
int SetObjectRotation(GraphicObject* object, float degrees, int relative);
int AddObjectRotation(GraphicObject* object, float degrees, int relative);
int SetObjectRotationXYZ(GraphicObject* object, float x, float y, float z, int relative);
int AddObjectRotationXYZ(GraphicObject* object, float dx, float dy, float dz, int relative);
float GetObjectRotation(const GraphicObject* object);
int GetObjectRotationXYZ(const GraphicObject* object, float* x, float* y, float* z);

// Alpha (stored as given, drawn clamped to 0..255) and colour.
int SetObjectAlpha(GraphicObject* object, int32_t alpha, int relative);
int AddObjectAlpha(GraphicObject* object, int32_t delta, int relative);
void EnableParentAlpha(GraphicObject* object);
void SetParentAlpha(GraphicObject* object, int32_t alpha);
int32_t GetObjectAlpha(const GraphicObject* object);
int SetObjectColor(GraphicObject* object, int32_t r, int32_t g, int32_t b, int relative);
int AddObjectColor(GraphicObject* object, int32_t dr, int32_t dg, int32_t db, int relative);
int GetObjectColor(const GraphicObject* object, int32_t* r, int32_t* g, int32_t* b);

// Texture coordinates.
int SetObjectViewRect(GraphicObject* object, const ObjectRect& rect, int relative);
int AddObjectViewRect(GraphicObject* object, const ObjectRect& delta, int relative);
int GetObjectViewRect(const GraphicObject* object, ObjectRect* rect);
GraphicObject* SetObjectSourceOffset(GraphicObject* object, int32_t x, int32_t y, int relative);
int SetObjectTextureOrigin(GraphicObject* object, float x, float y);
int AddObjectTextureOrigin(GraphicObject* object, float dx, float dy);
int GetObjectTextureOrigin(const GraphicObject* object, float* x, float* y);
// Pool writes into the object's image at (x, y) + its source offset, clipped
// to both images.
int CopyIntoObjectImage(GraphicObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                        int32_t sy, const GraphicImage* source);
int BlendIntoObjectImage(GraphicObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                         int32_t sy, const GraphicImage* source, int32_t mode);

// Wave: off again once |amplitude| <= 0.01.
int SetObjectWave(GraphicObject* object, float amplitude, float frequency, int32_t speed, int relative);
int AddObjectWave(GraphicObject* object, float dAmplitude, float dFrequency, int32_t dSpeed, int relative);
int GetObjectWave(const GraphicObject* object, float* phase, float* amplitude, float* frequency, int32_t* speed);

// State bits, priority and order.
GraphicObject* SetObjectStateBits(GraphicObject* object, int32_t set, uint32_t bits);
// Sets (1) or clears (0) the visible state bit of every object at the priority.
void SetStateBitsAtPriority(int32_t priority, int32_t set);
void SetStateBitsInPriorityRange(int32_t low, int32_t high, int32_t set);
// The object's new index in the table (the count when it is not there).
int SetObjectPriority(GraphicObject* object, int32_t priority);
int MoveObjectInOrder(uint32_t id, int32_t places);
int32_t GetObjectFlags(const GraphicObject* object);

// Finders: live entries have neither the deleted nor the new state flag.
GraphicObject* FindObjectById(int32_t id);
GraphicObject* FindObjectByName(int32_t priority, const char* name);
GraphicObject* GetNthObject(int32_t n, int32_t limit);
GraphicObject* FindObjectAtPriority(int32_t priority, int32_t* position);
GraphicObject* FindObjectInPriorityRange(int32_t low, int32_t high, int32_t* position);
int IsObjectLive(const GraphicObject* object);

// Movie layers only.
int SetObjectMovieLoopMode(GraphicObject* object, int32_t mode);
int JumpObjectMovieClip(GraphicObject* object, int32_t clip, int32_t argument);
