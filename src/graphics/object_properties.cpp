// Object properties: setters with their running totals and the propagation
// to children, getters, finders and the order of the object table.
#include "graphics/object_properties.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/graphic_pool.h"
#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "graphics/render_hooks.h"
#include "graphics/render_state.h"

namespace {

// Changes and reads the properties of graphic objects, and searches and reorders the global object
// table. A property setter works on object->current, records relative changes in a running total
// beside the value, and either raises a dirty bit for later work or rewrites the vertex colour at
// once. Position, pivot, zoom, rotation, alpha and colour changes also recurse into those children
// whose inherit flags ask for them. The table is kept in ascending priority, and the reordering
// code and the finders with a priority limit rely on that. Calls on a null object, or before
// graphics are ready, change nothing and return a failure value.
bool Usable(const GraphicObject* object) { return object != nullptr && g_GraphicsReady; }

// An entry flagged new or deleted can still sit in the table, so the finders that must skip such
// entries ask here. The pointer is not checked for null.
bool IsLiveEntry(const GraphicObject* o) { return (o->current.flags & (kStateDeleted | kStateNew)) == 0; }

// Calls fn for direct children only; deeper levels are reached because the callbacks call a setter
// that runs this loop again. Empty slots in the child array are skipped, and one shared bit
// between inheritFlags and inherit is enough to match.
template <typename Fn>
void ForChildren(GraphicObject* object, uint32_t inherit, Fn fn) {
  for (uint32_t i = 0; i < object->childCount; ++i) {
    GraphicObject* child = object->children[i];
    if (child && (child->inheritFlags & inherit)) fn(child);
  }
}

// Integer properties come from scripts and may take any 32-bit value: their
// sums and differences wrap instead of overflowing.
int32_t WrapAdd(int32_t a, int32_t b) {
  // Unsigned addition is defined to wrap, while signed overflow is undefined behaviour. INT32_MAX
  // plus 1 therefore becomes INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The float overloads let the two templates below serve both integer and float properties without
// a special case.
float WrapAdd(float a, float b) { return a + b; }
float WrapSub(float a, float b) { return a - b; }

// A Set: relative 1 adds the change to the total, relative 0 clears it.
template <typename T>
void SetWithTotal(T& value, T& total, T next, int relative) {
  if (relative) {
    // The total must be updated while value still holds the old number. With value 100, total 5
    // and next 130, the total becomes 35; storing the value first would make the difference zero.
    total = WrapAdd(total, WrapSub(next, value));
  } else {
    total = 0;
  }
  value = next;
}

// An Add: only relative changes count into the total.
template <typename T>
void AddWithTotal(T& value, T& total, T delta, int relative) {
  value = WrapAdd(value, delta);
  // Unlike a Set, an Add with relative 0 leaves the existing total as it is instead of clearing
  // it.
  if (relative) total = WrapAdd(total, delta);
}

// Into [0, 360). Huge or endless values would make the stepping loop run
// for ever, so they go through fmod first.
float NormaliseAngle(float degrees) {
  // NaN and the infinities have no meaningful angle and become 0. An infinity would also never
  // leave the loops below, since subtracting 360 does not change it.
  if (!std::isfinite(degrees)) return 0.0f;
  // fmod keeps the sign of its input, so a large negative angle is still negative here and the
  // second loop lifts it into range. Ordinary values take a few steps: 725 becomes 5 and -30
  // becomes 330.
  if (std::fabs(degrees) > 1.0e6f) degrees = std::fmod(degrees, 360.0f);
  while (degrees >= 360.0f) degrees -= 360.0f;
  while (degrees < 0.0f) degrees += 360.0f;
  return degrees;
}

int32_t ClampByte(int32_t v) { return v <= 0 ? 0 : (v > 255 ? 255 : v); }

// Puts the effective alpha into the vertex colour and, for coloured
// polygons, into every quad's corner colours.
void ApplyAlpha(GraphicObject* object) {
  // The stored alpha may lie outside 0 to 255; clamping happens on the local copy, so later Adds
  // continue from the true value.
  ObjectState& s = object->current;
  int32_t e = s.alpha > 0 ? s.alpha : 0;
  if (object->flags & kObjectParentAlpha) {
    const int32_t p = s.parentAlpha > 0 ? s.parentAlpha : 0;
    // The product of two 32-bit values needs 64 bits. Alpha 128 under parent alpha 128 gives 16384
    // / 255 = 64.
    e = static_cast<int32_t>((static_cast<int64_t>(e) * p) / 255);
  }
  // The upper clamp comes after the parent factor, so an alpha above 255 can make up for a faint
  // parent: 510 with parent 128 gives 256, which is then cut to 255.
  if (e > 255) e = 255;
  s.vertexColour = (s.vertexColour & 0x00FFFFFFu) | (static_cast<uint32_t>(e) << 24);
  if (ObjectKind(object->drawMode) == kObjectKindColour) {
    // Bounds the loop by the size of the quad arrays, because quadCount may exceed it.
    const int n = object->quadCount < kMaxObjectQuads ? object->quadCount : kMaxObjectQuads;
    for (int i = 0; i < n; ++i) ScaleQuadAlpha(s.geometry.quadColours[i], s.geometry.drawnColours[i], e);
  }
}

// Rebuilds the low 24 bits and keeps the alpha byte that ApplyAlpha wrote, so the two can run in
// either order. The fields themselves stay unclamped: red 300, green 128, blue -5 packs as
// 0xFF8000, and taking 100 from red later gives 200, not 155.
void RepackColour(GraphicObject* object) {
  ObjectState& s = object->current;
  s.vertexColour = (s.vertexColour & 0xFF000000u) | (static_cast<uint32_t>(ClampByte(s.red)) << 16) |
                   (static_cast<uint32_t>(ClampByte(s.green)) << 8) | static_cast<uint32_t>(ClampByte(s.blue));
}

// Moves this object alone. Callers handle the children themselves, because plain and tracked moves
// pass on different calls.
void MoveSelf(GraphicObject* object, float dx, float dy, int relative) {
  ObjectState& s = object->current;
  AddWithTotal(s.x, s.totalX, dx, relative);
  AddWithTotal(s.y, s.totalY, dy, relative);
  object->dirty |= kDirtyPosition;
}

// Where the pivot lands for a position code; codes 0 and 6 place the left
// edge instead (fully off screen).
float CodeTargetX(int32_t code, bool* leftEdge) {
  *leftEdge = false;
  // Each result is a horizontal screen coordinate. For code 0 the returned number is not used, as
  // the caller needs the object's width to find the position.
  switch (code) {
    case 0: *leftEdge = true; return 0.0f;
    case 6: *leftEdge = true; return 1280.0f;
    case 1:
    case 101: return 0.0f;
    case 2: return 320.0f;
    case 3: return 640.0f;
    case 4: return 960.0f;
    case 5:
    case 115: return 1280.0f;
    case 12:
    case 103: return 160.0f;
    case 23:
    case 107: return 480.0f;
    case 34:
    case 109: return 800.0f;
    case 45:
    case 113: return 1120.0f;
    case 102: return 110.0f;
    case 104: return 270.0f;
    case 105: return 380.0f;
    case 106: return 430.0f;
    case 110: return 850.0f;
    case 111: return 900.0f;
    case 112: return 1010.0f;
    case 114: return 1170.0f;
    case 122: return 240.0f;
    case 223: return 400.0f;
    case 233: return 560.0f;
    case 334: return 720.0f;
    case 344: return 880.0f;
    case 445: return 1040.0f;
    case 455: return 1200.0f;
    // Unknown codes fall back to the middle of the 1280 wide screen, the same as code 3.
    default: return 640.0f;
  }
}

}  // namespace

// --- position and pivot -------------------------------------------------

int SetObjectPosition(GraphicObject* object, float x, float y, int relative) {
  if (!Usable(object)) return 0;
  ObjectState& s = object->current;
  // The difference is taken before the position is overwritten, and children receive it as a move
  // so that they keep their distance. If the parent goes from 100 to 150, a child at 120 goes to
  // 170.
  const float dx = x - s.x, dy = y - s.y;
  ForChildren(object, kInheritPosition, [&](GraphicObject* c) { MoveObject(c, dx, dy, relative); });
  SetWithTotal(s.x, s.totalX, x, relative);
  SetWithTotal(s.y, s.totalY, y, relative);
  object->dirty |= kDirtyPosition;
  return 1;
}

// Shifts the object and its inheriting descendants by the same amount. Links to other objects are
// not followed here, which is what lets MoveObjectTracked call this for each linked object without
// going round the ring again.
int MoveObject(GraphicObject* object, float dx, float dy, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritPosition, [&](GraphicObject* c) { MoveObject(c, dx, dy, relative); });
  MoveSelf(object, dx, dy, relative);
  return 1;
}

// A move that also carries linked objects along and adds the distance to one entry of the
// reference list. The same entry index is handed to the children, and each applies it to its own
// list.
int MoveObjectTracked(GraphicObject* object, float dx, float dy, int entry, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritPosition, [&](GraphicObject* c) { MoveObjectTracked(c, dx, dy, entry, relative); });
  MoveSelf(object, dx, dy, relative);
  // The chain may close on itself or end in null, and both stop the loop. The object itself has
  // already been moved, so it must not be visited again.
  for (GraphicObject* o = object->linkNext; o && o != object; o = o->linkNext) MoveObject(o, dx, dy, relative);
  ObjectRefList* refs = object->refs;
  // A negative index means that no entry is tracked. That test has to come before the cast, which
  // would turn the index into a large unsigned number. An index past the end or an empty slot is
  // ignored too.
  if (entry >= 0 && refs && static_cast<uint32_t>(entry) < refs->count && refs->entries[entry]) {
    refs->entries[entry]->dx += dx;
    refs->entries[entry]->dy += dy;
  }
  return 1;
}

int MoveObjectPivotTo(GraphicObject* object, float x, float y, int relative) {
  if (!Usable(object)) return 0;
  const ObjectState& s = object->current;
  // The pivot is stored relative to the object's position, so it lies on screen at their sum. With
  // x 100, pivot 50 and target 640 the move is 490, which leaves x at 590 and the pivot on 640.
  return MoveObject(object, x - (s.pivotX + s.x), y - (s.pivotY + s.y), relative);
}

int SetObjectPositionByCode(GraphicObject* object, int32_t code, int relative) {
  if (!Usable(object)) return 0;
  bool leftEdge = false;
  const float target = CodeTargetX(code, &leftEdge);
  float x;
  if (leftEdge) {
    // For an object 400 wide with pivot 200, code 0 gives x = -400, code 6 gives 1280 and code 3
    // gives 640 - 200 = 440.
    x = code == 0 ? -static_cast<float>(object->width) : target;
  } else {
    x = target - object->current.pivotX;
  }
  // The vertical placement does not depend on the code: the pivot goes to height 360 in every
  // case. The children follow through SetObjectPosition.
  return SetObjectPosition(object, x, 360.0f - object->current.pivotY, relative);
}

int SetObjectPivot(GraphicObject* object, float x, float y) {
  if (!Usable(object)) return 0;
  ObjectState& s = object->current;
  // Children get the change and not the new pivot, so a child whose pivot differs from the
  // parent's keeps that difference.
  const float dx = x - s.pivotX, dy = y - s.pivotY;
  ForChildren(object, kInheritPivot, [&](GraphicObject* c) { AddObjectPivot(c, dx, dy); });
  s.pivotX = x;
  s.pivotY = y;
  return 1;
}

int AddObjectPivot(GraphicObject* object, float dx, float dy) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritPivot, [&](GraphicObject* c) { AddObjectPivot(c, dx, dy); });
  object->current.pivotX += dx;
  object->current.pivotY += dy;
  return 1;
}

// Either output pointer may be null when the caller wants one coordinate. On failure the outputs
// are left untouched, and the other getters with output pointers do the same.
int GetObjectPosition(const GraphicObject* object, float* x, float* y) {
  if (!Usable(object)) return 0;
  if (x) *x = object->current.x;
  if (y) *y = object->current.y;
  return 1;
}

namespace {

// Toward zero; a position beyond the 32-bit range (scripts can put one
// there) gives the nearest end of it, not an undefined conversion.
int32_t TruncateToInt(float v) {
  // NaN needs its own test because it fails both range comparisons below and would reach the cast.
  if (std::isnan(v)) return 0;
  // INT32_MAX has no exact float form, so the bound is the next representable value, 2147483648,
  // and the comparison includes it. Values in range lose their fraction: -3.7 becomes -3.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

int GetObjectPositionInt(const GraphicObject* object, int32_t* x, int32_t* y) {
  if (!Usable(object)) return 0;
  if (x) *x = TruncateToInt(object->current.x);
  if (y) *y = TruncateToInt(object->current.y);
  return 1;
}

int GetObjectSize(const GraphicObject* object, int32_t* width, int32_t* height) {
  if (!Usable(object)) return 0;
  if (width) *width = object->width;
  if (height) *height = object->height;
  return 1;
}

// Sorts the object into zones 0 to 6 from left to right, or -1 if it is unusable. The tests run in
// ascending order and the first match wins. Zone 0 looks at the unzoomed width, the others at
// where the pivot lies. With width 200 and pivot 100, x = -150 is zone 1, x = 400 is zone 3 (400
// <= 412) and x = 1300 is zone 6.
int GetObjectScreenZone(const GraphicObject* object) {
  if (!Usable(object)) return -1;
  const float x = object->current.x, w = static_cast<float>(object->width), p = object->current.pivotX;
  if (x <= -w) return 0;
  if (x <= -p) return 1;
  if (x <= 310.0f - p) return 2;
  if (x <= 512.0f - p) return 3;
  if (x <= 714.0f - p) return 4;
  if (x <= 1280.0f - p) return 5;
  return 6;
}

// --- zoom and rotation --------------------------------------------------

int SetObjectZoom(GraphicObject* object, float percent, int relative) {
  return SetObjectZoomXY(object, percent, percent, relative);
}

int SetObjectZoomXY(GraphicObject* object, float x, float y, int relative) {
  if (!Usable(object)) return 0;
  // Children take the same absolute zoom, not the change: a child at 50 under a parent set to 150
  // also becomes 150. Each works out its total from its own old value.
  ForChildren(object, kInheritZoom, [&](GraphicObject* c) { SetObjectZoomXY(c, x, y, relative); });
  ObjectState& s = object->current;
  SetWithTotal(s.zoomX, s.totalZoomX, x, relative);
  SetWithTotal(s.zoomY, s.totalZoomY, y, relative);
  object->dirty |= kDirtyTransform;
  return 1;
}

int AddObjectZoom(GraphicObject* object, float delta, int relative) {
  return AddObjectZoomXY(object, delta, delta, relative);
}

int AddObjectZoomXY(GraphicObject* object, float dx, float dy, int relative) {
  if (!Usable(object)) return 0;
  // An Add passes on the change, so differences in zoom between parent and child survive it.
  ForChildren(object, kInheritZoom, [&](GraphicObject* c) { AddObjectZoomXY(c, dx, dy, relative); });
  ObjectState& s = object->current;
  AddWithTotal(s.zoomX, s.totalZoomX, dx, relative);
  AddWithTotal(s.zoomY, s.totalZoomY, dy, relative);
  object->dirty |= kDirtyTransform;
  return 1;
}

// Reports the horizontal zoom only. Zoom is not range checked, so -1 may also be a real value;
// GetObjectZoomXY separates failure from value.
float GetObjectZoom(const GraphicObject* object) { return Usable(object) ? object->current.zoomX : -1.0f; }

int GetObjectZoomXY(const GraphicObject* object, float* x, float* y) {
  if (!Usable(object)) return 0;
  if (x) *x = object->current.zoomX;
  if (y) *y = object->current.zoomY;
  return 1;
}

int SetObjectRotation(GraphicObject* object, float degrees, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritRotation, [&](GraphicObject* c) { SetObjectRotation(c, degrees, relative); });
  ObjectState& s = object->current;
  // The angle is normalised before the total is computed, so a relative Set from 350 to 370 stores
  // 10 and counts -340.
  SetWithTotal(s.rotZ, s.totalRotZ, NormaliseAngle(degrees), relative);
  object->dirty |= kDirtyTransform;
  return 1;
}

int AddObjectRotation(GraphicObject* object, float degrees, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritRotation, [&](GraphicObject* c) { AddObjectRotation(c, degrees, relative); });
  ObjectState& s = object->current;
  // The total counts the full turn while the angle is wrapped afterwards. Adding 20 to 350 stores
  // 10 but adds 20 to the total, so several turns remain countable.
  AddWithTotal(s.rotZ, s.totalRotZ, degrees, relative);
  s.rotZ = NormaliseAngle(s.rotZ);
  object->dirty |= kDirtyTransform;
  return 1;
}

int SetObjectRotationXYZ(GraphicObject* object, float x, float y, float z, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritRotation, [&](GraphicObject* c) { SetObjectRotationXYZ(c, x, y, z, relative); });
  ObjectState& s = object->current;
  SetWithTotal(s.rotX, s.totalRotX, NormaliseAngle(x), relative);
  SetWithTotal(s.rotY, s.totalRotY, NormaliseAngle(y), relative);
  SetWithTotal(s.rotZ, s.totalRotZ, NormaliseAngle(z), relative);
  object->dirty |= kDirtyTransform;
  return 1;
}

int AddObjectRotationXYZ(GraphicObject* object, float dx, float dy, float dz, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritRotation, [&](GraphicObject* c) { AddObjectRotationXYZ(c, dx, dy, dz, relative); });
  ObjectState& s = object->current;
  AddWithTotal(s.rotX, s.totalRotX, dx, relative);
  AddWithTotal(s.rotY, s.totalRotY, dy, relative);
  AddWithTotal(s.rotZ, s.totalRotZ, dz, relative);
  s.rotX = NormaliseAngle(s.rotX);
  s.rotY = NormaliseAngle(s.rotY);
  s.rotZ = NormaliseAngle(s.rotZ);
  object->dirty |= kDirtyTransform;
  return 1;
}

// The rotation setters store angles of zero or more, which sets the failure value -1 apart from
// their results.
float GetObjectRotation(const GraphicObject* object) { return Usable(object) ? object->current.rotZ : -1.0f; }

int GetObjectRotationXYZ(const GraphicObject* object, float* x, float* y, float* z) {
  if (!Usable(object)) return 0;
  if (x) *x = object->current.rotX;
  if (y) *y = object->current.rotY;
  if (z) *z = object->current.rotZ;
  return 1;
}

// --- alpha and colour ---------------------------------------------------

int SetObjectAlpha(GraphicObject* object, int32_t alpha, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritAlpha, [&](GraphicObject* c) { SetObjectAlpha(c, alpha, relative); });
  ObjectState& s = object->current;
  SetWithTotal(s.alpha, s.totalAlpha, alpha, relative);
  // Must follow the change of alpha, because the vertex colour is derived from the stored value.
  // No dirty bit is raised for this.
  ApplyAlpha(object);
  return 1;
}

int AddObjectAlpha(GraphicObject* object, int32_t delta, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritAlpha, [&](GraphicObject* c) { AddObjectAlpha(c, delta, relative); });
  ObjectState& s = object->current;
  AddWithTotal(s.alpha, s.totalAlpha, delta, relative);
  ApplyAlpha(object);
  return 1;
}

// Sets the flag through the inheriting children without recomputing colours; the parent factor
// enters the vertex alpha when ApplyAlpha next runs, for example from SetParentAlpha.
void EnableParentAlpha(GraphicObject* object) {
  if (!Usable(object)) return;
  object->flags |= kObjectParentAlpha;
  ForChildren(object, kInheritAlpha, [](GraphicObject* c) { EnableParentAlpha(c); });
}

void SetParentAlpha(GraphicObject* object, int32_t alpha) {
  if (!Usable(object)) return;
  // Stored even when the flag is off, so the factor is already in place if EnableParentAlpha comes
  // later. Children receive the same number, not a product along the tree.
  object->current.parentAlpha = alpha;
  if (object->flags & kObjectParentAlpha) ApplyAlpha(object);
  ForChildren(object, kInheritAlpha, [&](GraphicObject* c) { SetParentAlpha(c, alpha); });
}

int32_t GetObjectAlpha(const GraphicObject* object) { return Usable(object) ? object->current.alpha : -1; }

int SetObjectColor(GraphicObject* object, int32_t r, int32_t g, int32_t b, int relative) {
  if (!Usable(object)) return 0;
  ObjectState& s = object->current;
  // Taken before the fields are overwritten. Children are tinted by the change: if the parent's
  // red goes from 255 to 200, a child at 100 goes to 45.
  const int32_t dr = WrapSub(r, s.red), dg = WrapSub(g, s.green), db = WrapSub(b, s.blue);
  ForChildren(object, kInheritColour, [&](GraphicObject* c) { AddObjectColor(c, dr, dg, db, relative); });
  SetWithTotal(s.red, s.totalRed, r, relative);
  SetWithTotal(s.green, s.totalGreen, g, relative);
  SetWithTotal(s.blue, s.totalBlue, b, relative);
  RepackColour(object);
  return 1;
}

int AddObjectColor(GraphicObject* object, int32_t dr, int32_t dg, int32_t db, int relative) {
  if (!Usable(object)) return 0;
  ForChildren(object, kInheritColour, [&](GraphicObject* c) { AddObjectColor(c, dr, dg, db, relative); });
  ObjectState& s = object->current;
  AddWithTotal(s.red, s.totalRed, dr, relative);
  AddWithTotal(s.green, s.totalGreen, dg, relative);
  AddWithTotal(s.blue, s.totalBlue, db, relative);
  RepackColour(object);
  return 1;
}

int GetObjectColor(const GraphicObject* object, int32_t* r, int32_t* g, int32_t* b) {
  if (!Usable(object)) return 0;
  if (r) *r = object->current.red;
  if (g) *g = object->current.green;
  if (b) *b = object->current.blue;
  return 1;
}

// --- texture coordinates ------------------------------------------------

int SetObjectViewRect(GraphicObject* object, const ObjectRect& rect, int relative) {
  if (!Usable(object)) return 0;
  ObjectState& s = object->current;
  SetWithTotal(s.viewLeft, s.totalViewLeft, rect.left, relative);
  SetWithTotal(s.viewTop, s.totalViewTop, rect.top, relative);
  SetWithTotal(s.viewRight, s.totalViewRight, rect.right, relative);
  SetWithTotal(s.viewBottom, s.totalViewBottom, rect.bottom, relative);
  object->dirty |= kDirtyTexCoords;
  return 1;
}

int AddObjectViewRect(GraphicObject* object, const ObjectRect& delta, int relative) {
  if (!Usable(object)) return 0;
  ObjectState& s = object->current;
  AddWithTotal(s.viewLeft, s.totalViewLeft, delta.left, relative);
  AddWithTotal(s.viewTop, s.totalViewTop, delta.top, relative);
  AddWithTotal(s.viewRight, s.totalViewRight, delta.right, relative);
  AddWithTotal(s.viewBottom, s.totalViewBottom, delta.bottom, relative);
  object->dirty |= kDirtyTexCoords;
  return 1;
}

int GetObjectViewRect(const GraphicObject* object, ObjectRect* rect) {
  if (!Usable(object) || !rect) return 0;
  const ObjectState& s = object->current;
  *rect = {s.viewLeft, s.viewTop, s.viewRight, s.viewBottom};
  return 1;
}

GraphicObject* SetObjectSourceOffset(GraphicObject* object, int32_t x, int32_t y, int relative) {
  if (!Usable(object)) return nullptr;
  // Coloured polygons ignore the offset, yet the object is returned as on success; null is kept
  // for an unusable object.
  if (ObjectKind(object->drawMode) == kObjectKindColour) return object;
  ObjectState& s = object->current;
  SetWithTotal(s.sourceX, s.totalSourceX, x, relative);
  SetWithTotal(s.sourceY, s.totalSourceY, y, relative);
  object->dirty |= kDirtyTexCoords;
  return object;
}

int SetObjectTextureOrigin(GraphicObject* object, float x, float y) {
  if (!Usable(object)) return 0;
  object->current.textureOriginX = x;
  object->current.textureOriginY = y;
  object->dirty |= kDirtyTexCoords;
  return 1;
}

int AddObjectTextureOrigin(GraphicObject* object, float dx, float dy) {
  if (!Usable(object)) return 0;
  object->current.textureOriginX += dx;
  object->current.textureOriginY += dy;
  object->dirty |= kDirtyTexCoords;
  return 1;
}

int GetObjectTextureOrigin(const GraphicObject* object, float* x, float* y) {
  if (!Usable(object)) return 0;
  if (x) *x = object->current.textureOriginX;
  if (y) *y = object->current.textureOriginY;
  return 1;
}

int CopyIntoObjectImage(GraphicObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                        int32_t sy, const GraphicImage* source) {
  if (!Usable(object) || !object->image || !source) return 0;
  // The destination is relative to the object's source offset, while sx and sy are passed on
  // unchanged. With sourceX 100 and x 20 the copy starts at column 120 of the object's image.
  CopyImageRect(object->image, WrapAdd(x, object->current.sourceX), WrapAdd(y, object->current.sourceY), width, height,
                source, sx, sy);
  return 1;
}

int BlendIntoObjectImage(GraphicObject* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                         int32_t sy, const GraphicImage* source, int32_t mode) {
  if (!Usable(object) || !object->image || !source) return 0;
  BlendImageRect(object->image, WrapAdd(x, object->current.sourceX), WrapAdd(y, object->current.sourceY), width, height,
                 source, sx, sy, mode);
  return 1;
}

// --- wave ---------------------------------------------------------------

namespace {

// The phase is reset only when the wave was off, so changing the settings of a running wave does
// not make it jump.
void StartWave(ObjectWave& w) {
  if (!w.active) {
    w.phase = 0.0f;
    w.active = 1;
  }
}

// Runs after the new amplitude is stored. An amplitude within 0.01 of zero switches the wave off,
// and the next setter call then begins again at phase 0.
void EndWaveIfFlat(ObjectWave& w) {
  if (std::fabs(w.amplitude) <= 0.01f) w.active = 0;
}

}  // namespace

int SetObjectWave(GraphicObject* object, float amplitude, float frequency, int32_t speed, int relative) {
  if (!Usable(object)) return 0;
  ObjectWave& w = object->current.wave;
  StartWave(w);
  SetWithTotal(w.amplitude, w.amplitudeTotal, amplitude, relative);
  SetWithTotal(w.step, w.stepTotal, frequency, relative);
  SetWithTotal(w.speed, w.speedTotal, speed, relative);
  EndWaveIfFlat(w);
  return 1;
}

int AddObjectWave(GraphicObject* object, float dAmplitude, float dFrequency, int32_t dSpeed, int relative) {
  if (!Usable(object)) return 0;
  ObjectWave& w = object->current.wave;
  StartWave(w);
  AddWithTotal(w.amplitude, w.amplitudeTotal, dAmplitude, relative);
  AddWithTotal(w.step, w.stepTotal, dFrequency, relative);
  AddWithTotal(w.speed, w.speedTotal, dSpeed, relative);
  EndWaveIfFlat(w);
  return 1;
}

int GetObjectWave(const GraphicObject* object, float* phase, float* amplitude, float* frequency, int32_t* speed) {
  if (!Usable(object)) return 0;
  const ObjectWave& w = object->current.wave;
  if (phase) *phase = w.phase;
  if (amplitude) *amplitude = w.amplitude;
  if (frequency) *frequency = w.step;
  if (speed) *speed = w.speed;
  return 1;
}

// --- state bits, priority, order ----------------------------------------

GraphicObject* SetObjectStateBits(GraphicObject* object, int32_t set, uint32_t bits) {
  if (!Usable(object)) return nullptr;
  if (set) {
    object->current.bits |= bits;
  } else {
    object->current.bits &= ~bits;
  }
  return object;
}

// Walks the whole table without testing for live entries, so those flagged new or deleted at this
// priority change as well.
void SetStateBitsAtPriority(int32_t priority, int32_t set) {
  if (!g_GraphicsReady) return;
  for (int i = 0; i < g_ObjectCount; ++i) {
    if (g_ObjectTable[i]->priority == priority) SetObjectStateBits(g_ObjectTable[i], set, kStateBitGroupShown);
  }
}

void SetStateBitsInPriorityRange(int32_t low, int32_t high, int32_t set) {
  if (!g_GraphicsReady) return;
  for (int i = 0; i < g_ObjectCount; ++i) {
    const int32_t p = g_ObjectTable[i]->priority;
    // Both ends are included; if low is above high nothing matches.
    if (p >= low && p <= high) SetObjectStateBits(g_ObjectTable[i], set, kStateBitGroupShown);
  }
}

// Stores the priority and moves the entry by neighbour swaps until the table is in order again.
// Returns the resulting index, or g_ObjectCount for an object outside the table, whose priority is
// still stored.
int SetObjectPriority(GraphicObject* object, int32_t priority) {
  if (!Usable(object)) return 0;
  int i = FindObjectTableIndex(object);
  const int32_t old = object->priority;
  object->priority = priority;
  if (i < 0) return g_ObjectCount;
  if (priority > old) {
    // Passing equal priorities places the object behind them. In a table of 10, 20, 20, 30,
    // raising the first to 20 leaves it at index 2.
    while (i + 1 < g_ObjectCount && g_ObjectTable[i + 1]->priority <= priority) {
      g_ObjectTable[i] = g_ObjectTable[i + 1];
      g_ObjectTable[++i] = object;
    }
  } else if (priority < old) {
    // The strict comparison stops behind entries of equal priority, so a lowered object also ends
    // up last in its group.
    while (i > 0 && g_ObjectTable[i - 1]->priority > priority) {
      g_ObjectTable[i] = g_ObjectTable[i - 1];
      g_ObjectTable[--i] = object;
    }
  }
  return i;
}

// Takes the first live holder of the id: within two frames of a given-id
// replacement the first entry with the id is usually the deleted one.
int MoveObjectInOrder(uint32_t id, int32_t places) {
  if (!g_GraphicsReady) return 0;
  int i = -1;
  for (int k = 0; k < g_ObjectCount; ++k) {
    if (g_ObjectTable[k]->id == id && IsLiveEntry(g_ObjectTable[k])) {
      i = k;
      break;
    }
  }
  if (i < 0 || g_ObjectTable[i]->pendingLoad) return 0;
  GraphicObject* object = g_ObjectTable[i];
  const int step = places > 0 ? 1 : -1;
  // The count is 64 bits wide because negating INT32_MIN does not fit in 32. Zero places moves
  // nothing and still returns 1.
  for (int64_t n = places > 0 ? places : -static_cast<int64_t>(places); n > 0; --n) {
    const int j = i + step;
    // Stops at the table's ends and at the edge of the priority group. Going further would break
    // the ascending order.
    if (j < 0 || j >= g_ObjectCount || g_ObjectTable[j]->priority != object->priority) break;
    g_ObjectTable[i] = g_ObjectTable[j];
    g_ObjectTable[j] = object;
    i = j;
  }
  return 1;
}

int32_t GetObjectFlags(const GraphicObject* object) {
  return Usable(object) ? static_cast<int32_t>(object->flags) : -1;
}

// --- finders ------------------------------------------------------------

GraphicObject* FindObjectById(int32_t id) {
  if (!g_GraphicsReady) return nullptr;
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (o->id == static_cast<uint32_t>(id) && IsLiveEntry(o)) return o;
  }
  return nullptr;
}

GraphicObject* FindObjectByName(int32_t priority, const char* name) {
  if (!g_GraphicsReady || !name) return nullptr;
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    // Compares at most kObjectNameChars characters, so names that differ only beyond that length
    // count as equal. The first match in table order wins.
    if (o->priority == priority && std::strncmp(o->objectName, name, kObjectNameChars) == 0) return o;
  }
  return nullptr;
}

GraphicObject* GetNthObject(int32_t n, int32_t limit) {
  if (!g_GraphicsReady || n < 0) return nullptr;
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (!IsLiveEntry(o)) continue;
    // Ending the search here is correct because later entries have the same or a higher priority.
    // A negative limit means none. With live priorities 10, 20, 30 and limit 30, n = 1 finds the
    // 20 and n = 2 gives null.
    if (limit >= 0 && o->priority >= limit) return nullptr;
    if (n-- == 0) return o;
  }
  return nullptr;
}

GraphicObject* FindObjectInPriorityRange(int32_t low, int32_t high, int32_t* position) {
  if (!g_GraphicsReady) return nullptr;
  // The position works as a cursor: start it at 0 and repeat the call until null to visit the
  // matches one by one. It is left alone when nothing is found. Reordering the table between calls
  // can skip or repeat objects.
  const int start = position && *position > 0 ? *position : 0;
  for (int i = start; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (IsLiveEntry(o) && o->priority >= low && o->priority <= high) {
      if (position) *position = i + 1;
      return o;
    }
  }
  return nullptr;
}

GraphicObject* FindObjectAtPriority(int32_t priority, int32_t* position) {
  return FindObjectInPriorityRange(priority, priority, position);
}

// Tests membership in the table and does not itself look at the new and deleted flags, so it is a
// different question from IsLiveEntry.
int IsObjectLive(const GraphicObject* object) { return Usable(object) && FindObjectTableIndex(object) >= 0 ? 1 : 0; }

// --- movie layers -------------------------------------------------------

int SetObjectMovieLoopMode(GraphicObject* object, int32_t mode) {
  if (!Usable(object) || ObjectKind(object->drawMode) != kObjectKindMovie || !object->movie) return 0;
  // The hook is optional; without one the call reports 0, as it does for an object that is not a
  // movie.
  if (!g_RenderHooks.setMovieLoopMode) return 0;
  const int32_t result = g_RenderHooks.setMovieLoopMode(object->movie, mode);
  // Only a positive result is taken over as the current clip. Zero or a negative result goes back
  // to the caller and leaves movieClip as it was.
  if (result > 0) object->movieClip = result;
  return result;
}

// Follows the same path as SetObjectMovieLoopMode, with the requested clip given to the hook. The
// stored clip is the hook's answer, which need not equal the request.
int JumpObjectMovieClip(GraphicObject* object, int32_t clip, int32_t /*argument*/) {
  if (!Usable(object) || ObjectKind(object->drawMode) != kObjectKindMovie || !object->movie) return 0;
  if (!g_RenderHooks.jumpMovieClip) return 0;
  const int32_t result = g_RenderHooks.jumpMovieClip(object->movie, clip);
  if (result > 0) object->movieClip = result;
  return result;
}
