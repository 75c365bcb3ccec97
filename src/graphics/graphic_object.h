// The graphic object record: one layer of the scene with its header, its
// current state and the saved copy of that state that the old frame of a
// transition is drawn from.
#pragma once

#include <cstdint>

#include "base/graphic_def.h"
#include "base/layer_priorities.h"
#include "graphics/display_layer.h"
#include "graphics/draw_mode.h"

struct GraphicImage;
struct GraphicObject;
struct PendingLoadRecord;
class CMoviePlayer;
class CAnimController;

constexpr int kMaxObjectQuads = 256;
constexpr int kObjectAnimSlots = 10;
constexpr int kObjectNameChars = 32;

// Header flags.
constexpr uint32_t kObjectChainedSuccessor = 0x4;
constexpr uint32_t kObjectIsChild = 0x10000;
constexpr uint32_t kObjectParentAlpha = 0x20000;

// Definition flags.
constexpr uint32_t kDefFlagNoCapture = 0x10000;
constexpr uint32_t kDefFlagSnapshot = 0x100000;

// Words of the record named after what they hold.
using StateFlags = uint32_t;
using StateBits = uint32_t;
using InheritFlags = uint32_t;

// Dirty bits.
constexpr uint32_t kDirtyTransform = 0x1;
constexpr uint32_t kDirtyTexCoords = 0x2;
constexpr uint32_t kDirtyPosition = 0x4;
constexpr uint32_t kDirtyAll = 0x7;

// State flags.
constexpr uint32_t kStateDeleted = 0x1;
constexpr uint32_t kStateNew = 0x2;
constexpr uint32_t kStateSweepChildren = 0x4;

// State bits: drawn only when both are set.
constexpr uint32_t kStateBitShown = 0x1;
constexpr uint32_t kStateBitGroupShown = 0x4;
constexpr uint32_t kStateBitsDrawn = kStateBitShown | kStateBitGroupShown;

// Inherit flags of children.
constexpr uint32_t kInheritPosition = 0x2;
constexpr uint32_t kInheritZoom = 0x4;
constexpr uint32_t kInheritRotation = 0x8;
constexpr uint32_t kInheritAlpha = 0x10;
constexpr uint32_t kInheritDrawnBefore = 0x20;
constexpr uint32_t kInheritColour = 0x80;
constexpr uint32_t kInheritFront = 0x100;
constexpr uint32_t kInheritPivot = 0x10000;

// Draw kinds (the record's drawKind).
enum ObjectDrawKind : int32_t {
  kDrawTiles = 0,
  kDrawPointQuad = 1,
  kDrawMultiQuad = 2,
  kDrawCapture = 4,
  kDrawFilter = 5,
};

// Kind nibble of the draw-mode word.
constexpr uint32_t kObjectKindImage = 0;
constexpr uint32_t kObjectKindColour = 1;
constexpr uint32_t kObjectKindMovie = 2;
inline uint32_t ObjectKind(DrawMode word) { return word >> 28; }

struct DefinitionBlock {
  char name[kObjectNameChars];
  AnimSlotRecord anim[kObjectAnimSlots];
  ChildRecord child[kObjectAnimSlots];
  int32_t colourType;
  float initialX, initialY;
};

// One quad (or four points of a point quad): x of the corners top-left,
// top-right, bottom-left, bottom-right, then their y.
struct QuadRow {
  float x[4];
  float y[4];
};

struct ObjectWave {
  uint8_t active;
  float phase;
  float amplitude, amplitudeTotal;
  float step, stepTotal;  // phase step per row
  int32_t speed, speedTotal;
};

// The geometry tables of a state. Point quads keep their points as
// (x, y) pairs in `quads` read as a flat float array.
struct ObjectGeometry {
  QuadRow quads[kMaxObjectQuads];
  QuadRow uvs[kMaxObjectQuads];
  QuadRow transformed[kMaxObjectQuads];
  int32_t drawn[kMaxObjectQuads];             // tile quads
  int32_t tiles[kMaxObjectQuads];             // tile quads: the image tile each one draws
  uint32_t quadColours[kMaxObjectQuads][4];   // multi-quads: as given
  uint32_t drawnColours[kMaxObjectQuads][4];  // multi-quads: object alpha applied
};

struct ObjectState {
  StateFlags flags;
  int32_t visiblePart;
  StateBits bits;
  float x, totalX, y, totalY;
  float pivotX, pivotY;
  float rotX, totalRotX, rotY, totalRotY, rotZ, totalRotZ;
  float zoomX, zoomY, totalZoomX, totalZoomY;
  int32_t alpha, totalAlpha, parentAlpha;
  int32_t red, totalRed, green, totalGreen, blue, totalBlue;
  uint32_t vertexColour;
  int32_t sourceX, sourceY, totalSourceX, totalSourceY;
  int32_t viewLeft, viewTop, viewRight, viewBottom;
  int32_t totalViewLeft, totalViewTop, totalViewRight, totalViewBottom;
  uint32_t* softwarePixels;
  float textureOriginX, textureOriginY;
  ObjectWave wave;
  // The record's quad count when this copy was taken: the saved copy is
  // drawn with the rows it holds, whatever the count is now.
  int32_t quadCount;
  ObjectGeometry geometry;
};

// A reference that survives the object: it resolves to null once the
// record is freed, even when a new record takes the same memory.
struct ObjectHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;
  bool operator==(const ObjectHandle&) const = default;
};

// Who refers to an object. Entry keys: 1 a motion queue, 2 a button group.
constexpr int32_t kRefMotionQueue = 1;
constexpr int32_t kRefButton = 2;

struct ObjectRef {
  void* owner;
  int32_t key;
  int32_t count;
  float dx, dy;  // the tracked moves this owner has applied
};

class ObjectRefList {
 public:
  void Init(GraphicObject* owner);
  bool Grow();
  // Returns the entry's number, which stays the holder's until it releases
  // the entry (places of released entries are reused, never shifted).
  int AddRef(int32_t key, void* owner);
  bool Release(int32_t key, void* owner);
  bool RemoveAt(uint32_t index);
  void Retarget(GraphicObject* newObject);
  ObjectRef* Find(int32_t key, void* owner);
  void Clear();

  uint32_t capacity = 0;
  uint32_t count = 0;  // places in use up to the last entry; released places are null
  GraphicObject* owner = nullptr;
  uint8_t lock = 0;
  ObjectRef** entries = nullptr;
};

struct GraphicObject {
  uint32_t flags;
  PendingLoadRecord* pendingLoad;
  uint32_t id;
  DrawMode drawMode;
  int32_t repeat;
  uint32_t defFlags;
  uint32_t dirty;
  int32_t priority;
  int32_t width, height;
  GraphicImage* image;
  DisplayTexture** textures;
  CMoviePlayer* movie;
  int32_t drawKind;
  int32_t quadCount;
  int32_t textureWidth, textureHeight;
  int32_t pointMode;
  DefinitionBlock block;
  char objectName[kObjectNameChars];
  char thumbnailName[kObjectNameChars];
  GraphicObject* parent;
  GraphicObject* attachedTo;
  GraphicObject* linkNext;
  GraphicObject* linkPrev;
  GraphicObject* chainedSuccessor;
  InheritFlags inheritFlags;
  uint32_t childCapacity, childCount;
  GraphicObject** children;
  ObjectRefList* refs;
  CAnimController* anim[kObjectAnimSlots];
  DisplaySurface* savedRenderTarget;

  ObjectState current;
  ObjectState saved;

  int32_t movieClip;

  // Where the record's handle lives.
  uint32_t handleSlot;
};

// The state a selector picks (kCurrentState or kSavedState).
inline ObjectState& ObjectStateOf(GraphicObject* object, int stateSelector) {
  return stateSelector ? object->current : object->saved;
}
inline const ObjectState& ObjectStateOf(const GraphicObject* object, int stateSelector) {
  return stateSelector ? object->current : object->saved;
}
