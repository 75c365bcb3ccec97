// Object creators: from graphic definitions or image files, colours, pixel
// arrays and captures, duplicates and replacements, with their registering
// forms.
#include "graphics/object_creation.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/data_warnings.h"
#include "base/layer_priorities.h"
#include "core/multibyte.h"
#include "graphics/anim_objects.h"
#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/graphic_pool.h"
#include "graphics/layer_animation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/render_state.h"
#include "graphics/screen_map.h"
#include "system_data/settings.h"

// Takes the image and its tiles into the object.
void TakeImage(GraphicObject* o, GraphicImage* image, int width, int height, int tiles, int tileW, int tileH) {
  o->image = image;
  o->textures = image ? image->textures : nullptr;
  o->width = width;
  o->height = height;
  o->quadCount = tiles;
  o->textureWidth = tileW;
  o->textureHeight = tileH;
}

namespace {

constexpr uint32_t kLoadFlags = kImageShareable | kImageTiled;
constexpr uint32_t kFilterDefFlags = 15;

bool TableNearlyFull(int places) { return g_ObjectCount >= kMaxGraphicObjects - places; }

void CopyName(char (&to)[kObjectNameChars], const char* from) { std::snprintf(to, sizeof to, "%s", from ? from : ""); }

uint32_t MapModeFlags(int32_t mode) {
  switch (mode) {
    case 1: return 0x40;
    case 2: return 0x80;
    case 3: return 0xC0;
    case 4: return 0x800;
    default: return 0;
  }
}

// What every creator starts from.
void SetCommonDefaults(GraphicObject* o) {
  ObjectState& s = o->current;
  s.zoomX = s.zoomY = 100.0f;
  s.alpha = 255;
  s.red = s.green = s.blue = 255;
  s.vertexColour = 0xFFFFFFFFu;
  s.bits = 7;
  s.visiblePart = 1;
  s.viewLeft = s.viewTop = 0;
  s.viewRight = o->width;
  s.viewBottom = o->height;
  o->dirty = kDirtyAll;
  o->saved.flags = kStateNew;
}

// A record with the source's fields, a fresh referrer list and handle, and
// its own reference on the image.
GraphicObject* CopyRecord(const GraphicObject* object) {
  GraphicObject* copy = AllocGraphicObject();
  if (!copy) return nullptr;
  ObjectRefList* refs = copy->refs;
  const uint32_t slot = copy->handleSlot;
  *copy = *object;
  copy->refs = refs;
  copy->handleSlot = slot;
  DropOwnedPointers(copy);
  if (copy->image) AddRefGraphicImage(copy->image);
  // A copy of a snapshot layer is one too, and is counted as such.
  if (copy->defFlags & kDefFlagSnapshot) {
    copy->defFlags &= ~kDefFlagSnapshot;
    MarkSnapshotObject(copy);
  }
  copy->current.flags = 0;
  copy->saved.flags = kStateNew;
  copy->dirty = kDirtyAll;
  copy->block.initialX = copy->current.x;
  copy->block.initialY = copy->current.y;
  return copy;
}

const char* ChildRecordName(const ChildRecord& r) { return r.graphicName[0] ? r.graphicName : r.fileName; }

bool SameNameNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }

// How the children of a definition are made.
struct ChildPlan {
  bool create = true;
  const GraphicObject* keepFrom = nullptr;  // records whose names old's children have are skipped
};

GraphicObject* Build(const char* name, int32_t code, GraphicObject* parent, uint32_t flags, uint8_t autoplay,
                     const DefinitionBlock* block, int depth, const ChildPlan& plan);

void CreateChildren(GraphicObject* o, const ChildRecord* records, int32_t code, uint8_t autoplay, int depth,
                    const ChildPlan& plan) {
  for (int i = 0; i < kObjectAnimSlots; ++i) {
    const ChildRecord& r = records[i];
    if (!r.used) continue;
    o->block.child[i] = r;
    if (!plan.create || depth >= kMaxChildDepth) continue;
    bool kept = false;
    if (plan.keepFrom) {
      for (const ChildRecord& oldRecord : plan.keepFrom->block.child) {
        if (oldRecord.used && SameNameNoCase(ChildRecordName(oldRecord), ChildRecordName(r))) kept = true;
      }
    }
    if (kept) continue;
    const uint32_t childFlags = r.valueCount > 0 ? static_cast<uint32_t>(r.values[0]) : 0;
    Build(ChildRecordName(r), code, o, childFlags, autoplay, nullptr, depth + 1, ChildPlan{});
  }
}

void CopyAnimRecords(GraphicObject* o, const AnimSlotRecord* records, const char* name) {
  for (int i = 0; i < kObjectAnimSlots; ++i) {
    if (!records[i].used) continue;
    o->block.anim[i] = records[i];
    if (!o->block.anim[i].graphicName[0]) CopyName(o->block.anim[i].graphicName, name);
  }
}

// A controller for every used slot of the block; 0 when one of the files
// draws into the object's image, which must then not be shared.
int CreateAnimSlots(GraphicObject* o, int32_t colourType, uint8_t autoplay) {
  int noImageCommands = 1;
  for (int i = 0; i < kObjectAnimSlots; ++i) {
    if (!o->block.anim[i].used) continue;
    if (!CreateObjectAnimSlot(o, i, o->block.anim[i], colourType, autoplay)) noImageCommands = 0;
  }
  return noImageCommands;
}

// Pivot and position along one axis of a child (the Part's three regimes).
void PlaceChildAxis(GraphicObject* o, uint32_t flags, bool posGiven, float pos, bool centreGiven, float centre,
                    float size, float parentPos, float parentPivot, float screenCentre, float* outPivot,
                    float* outPos) {
  float pivot;
  if (flags & kChildPlaceOnParent) {
    if (posGiven) {
      pivot = centreGiven ? centre : parentPivot - pos;
      *outPos = parentPos + pos;
    } else {
      pivot = centreGiven ? centre : size * 0.5f;
      *outPos = parentPivot + parentPos - pivot;
    }
  } else {
    if (posGiven) {
      pivot = centreGiven ? centre : parentPos + parentPivot - pos;
      *outPos = pos;
    } else {
      pivot = centreGiven ? centre : size * 0.5f;
      *outPos = screenCentre - pivot;
    }
  }
  if (!centreGiven) o->inheritFlags |= kInheritPivot;
  *outPivot = pivot;
}

// The movie layer's player, started, with the movie's sizes.
bool OpenMovieOf(GraphicObject* o, const GraphicDef& def) {
  int32_t w = 0, h = 0, tw = 0, th = 0;
  o->movie = g_ObjectOwnedHooks.openMovie(def.src, def.isSrcList, def.loop, &w, &h, &tw, &th);
  if (!o->movie) return false;
  o->width = w;
  o->height = h;
  o->quadCount = 1;
  o->textureWidth = tw;
  o->textureHeight = th;
  return true;
}

// A saved definition block overrides the definition's animations, children,
// position and colour type.
void ApplySavedBlock(GraphicDef& def, const DefinitionBlock* block) {
  if (!block) return;
  for (int i = 0; i < kObjectAnimSlots; ++i) {
    if (block->anim[i].used) def.anime[i] = block->anim[i];
    if (block->child[i].used) def.child[i] = block->child[i];
  }
  def.xpos = block->initialX;
  def.ypos = block->initialY;
  def.given |= kGivenXPos | kGivenYPos;
  def.color = block->colourType;
}

// A movie layer needs a source and the movie layer's maker; a coloured
// polygon at least one quad.
bool DefinitionCanBuild(const GraphicDef& def, uint32_t kind) {
  if (kind == kObjectKindMovie && (!def.src[0] || !g_ObjectOwnedHooks.openMovie)) return false;
  if (kind == kObjectKindColour && (def.meshKind != kMeshVertexQuads || def.meshCount < 1)) return false;
  return true;
}

// The definition's animations, attached; the load flags of its picture,
// unshared when an animation draws into it.
uint32_t AttachDefinitionAnims(GraphicObject* o, GraphicDef& def, const char* name, uint8_t autoplay) {
  CopyAnimRecords(o, def.anime, name);
  const int noImageCommands = CreateAnimSlots(o, def.color, autoplay);
  return (noImageCommands ? kLoadFlags : kLoadFlags & ~kImageShareable) | MapModeFlags(def.mapMode);
}

// The picture by the layer's kind: the src image or a solid colour, the
// movie, or only the size of a colour layer.
bool TakeDefinitionPicture(GraphicObject* o, const GraphicDef& def, const char* name, uint32_t kind,
                           uint32_t loadFlags) {
  if (kind == kObjectKindMovie) return OpenMovieOf(o, def);
  if (kind != kObjectKindImage) {
    o->width = def.xsize;
    o->height = def.ysize;
    return true;
  }
  ImageLoadResult loaded;
  GraphicImage* image;
  if (def.src[0]) {
    const ImageLoadOptions options{.colourType = def.color, .partCount = def.blendCount, .parts = def.blend};
    image = LoadGraphicImage(loadFlags, def.src, options, &loaded);
  } else {
    loaded.width = def.xsize;
    loaded.height = def.ysize;
    image = CreateSolidColorImage(loadFlags & ~kImageShareable, name, loaded.width, loaded.height,
                                  static_cast<uint32_t>(def.fillColor), nullptr, &loaded.tileCount, &loaded.tileWidth,
                                  &loaded.tileHeight, def.blendCount, def.blend);
  }
  if (!image) {
    if (def.src[0]) WarnUnusableData("definition", name, "names a src picture that cannot be loaded");
    return false;
  }
  TakeImage(o, image, loaded.width, loaded.height, loaded.tileCount, loaded.tileWidth, loaded.tileHeight);
  return true;
}

// Draw mode, chain, names, priority and colour type; a file position cuts
// the picture to its rectangle, whose corner is returned.
void CopyDefinitionRecord(GraphicObject* o, const GraphicDef& def, const char* name, int32_t* sourceX,
                          int32_t* sourceY) {
  o->flags = 0;
  o->drawMode = static_cast<uint32_t>(def.layer);
  o->repeat = (def.given & kGivenChain) ? def.chain : 0;
  CopyName(o->block.name, name);
  CopyName(o->objectName, def.name);
  CopyName(o->thumbnailName, def.thumb);
  o->priority = def.type ? def.type : kNormalPriority;
  o->block.colourType = def.color;
  *sourceX = *sourceY = 0;
  if (def.given & kGivenFilePos) {
    *sourceX = def.filePos[0];
    *sourceY = def.filePos[1];
    o->width = def.filePos[2];
    o->height = def.filePos[3];
  }
}

void ApplyDefinitionZoom(GraphicObject* o, const GraphicDef& def, const GraphicObject* parent, uint32_t flags) {
  ObjectState& s = o->current;
  if (parent && (flags & kChildTakeParentZoom)) {
    s.zoomX = parent->current.zoomX;
    s.zoomY = parent->current.zoomY;
  } else if (def.given & kGivenScaleX) {
    s.zoomX = def.scaleX;
    s.zoomY = (def.given & kGivenScaleY) ? def.scaleY : def.scaleX;
  }
}

int32_t ByteAlpha(int32_t alpha) { return alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha); }

void ApplyDefinitionColour(GraphicObject* o, const GraphicDef& def) {
  ObjectState& s = o->current;
  s.alpha = (def.given & kGivenAlpha) ? def.alpha : 255;
  const uint32_t alphaByte = static_cast<uint32_t>(ByteAlpha(s.alpha)) << 24;
  if (def.given & kGivenRgbColor) {
    const uint32_t rgb = static_cast<uint32_t>(def.rgbColor);
    s.red = static_cast<int32_t>((rgb >> 16) & 0xFF);
    s.green = static_cast<int32_t>((rgb >> 8) & 0xFF);
    s.blue = static_cast<int32_t>(rgb & 0xFF);
    s.vertexColour = alphaByte | (rgb & 0xFFFFFFu);
  } else {
    s.vertexColour = alphaByte | 0xFFFFFFu;
  }
}

// Vertex quads, added at full alpha (a coloured polygon then draws them
// under the layer's alpha), or the points of a polygon mask.
void ApplyDefinitionMesh(GraphicObject* o, const GraphicDef& def, uint32_t kind) {
  ObjectState& s = o->current;
  if (def.meshKind == kMeshVertexQuads) {
    o->drawKind = kDrawMultiQuad;
    o->quadCount = 0;
    const int32_t a = s.alpha;
    s.alpha = 255;
    const int n = def.meshCount < kDefMaxVertexQuads ? def.meshCount : kDefMaxVertexQuads;
    for (int i = 0; i < n; ++i) AddObjectQuad(o, def.mesh + i * kDefVertexQuadWords);
    s.alpha = a;
    const int32_t e = ByteAlpha(a);
    if (kind == kObjectKindColour && e != 255) {
      for (int i = 0; i < o->quadCount; ++i) ScaleQuadAlpha(s.geometry.quadColours[i], s.geometry.drawnColours[i], e);
    }
  } else if (def.meshKind == kMeshPolygonMask) {
    o->drawKind = kDrawPointQuad;
    const int n = def.meshCount < kDefMaxMaskPoints ? (def.meshCount > 0 ? def.meshCount : 0) : kDefMaxMaskPoints;
    for (int k = 0; k < n; ++k) {
      QuadRow& row = s.geometry.quads[k / 4];
      const int j = (k % 4) * 2;  // (x, y) pairs laid over the rows' eight floats
      float* cell0 = j < 4 ? &row.x[j] : &row.y[j - 4];
      float* cell1 = j + 1 < 4 ? &row.x[j + 1] : &row.y[j + 1 - 4];
      *cell0 = static_cast<float>(def.mesh[k * 2]);
      *cell1 = static_cast<float>(def.mesh[k * 2 + 1]);
    }
    o->quadCount = n;
    o->pointMode = def.maskMode;
  }
}

void ApplyDefinitionTurnAndShow(GraphicObject* o, const GraphicDef& def) {
  ObjectState& s = o->current;
  s.rotX = def.xdegree;
  s.rotY = def.ydegree;
  s.rotZ = def.zdegree;
  s.bits = ((def.given & kGivenShow) && def.show == 0) ? 4u : 7u;
}

// A top-level layer by its position code, then the definition's position;
// a child relative to its parent by its placement flags.
void PlaceFromDefinition(GraphicObject* o, const GraphicDef& def, const GraphicObject* parent, uint32_t flags,
                         int32_t code) {
  ObjectState& s = o->current;
  const bool xGiven = def.given & kGivenXPos, yGiven = def.given & kGivenYPos;
  const bool xcGiven = def.given & kGivenXCenter, ycGiven = def.given & kGivenYCenter;
  if (!parent) {
    s.pivotX = xcGiven ? def.xcenter : o->width * 0.5f;
    s.pivotY = ycGiven ? def.ycenter : o->height * 0.5f;
    SetObjectPositionByCode(o, code, 0);
    if (xGiven) s.x = def.xpos;
    if (yGiven) s.y = def.ypos;
    return;
  }
  o->inheritFlags = flags;
  const ObjectState& p = parent->current;
  PlaceChildAxis(o, flags, xGiven, def.xpos, xcGiven, def.xcenter, static_cast<float>(o->width), p.x, p.pivotX, 640.0f,
                 &s.pivotX, &s.x);
  PlaceChildAxis(o, flags, yGiven, def.ypos, ycGiven, def.ycenter, static_cast<float>(o->height), p.y, p.pivotY, 360.0f,
                 &s.pivotY, &s.y);
}

void ApplyDefinitionClip(GraphicObject* o, const GraphicDef& def) {
  if (!(def.given & kGivenClip)) return;
  ObjectState& s = o->current;
  s.viewLeft = def.clip[0];
  s.viewTop = def.clip[1];
  s.viewRight = def.clip[2];
  s.viewBottom = def.clip[3];
}

void ApplyDefinitionPassAndWave(GraphicObject* o, const GraphicDef& def) {
  if (def.given & kGivenFunctionPass) o->defFlags = static_cast<uint32_t>(def.functionPass);
  if (def.given & kGivenRaster) SetObjectWave(o, def.rasterAmplitude, def.rasterFrequency, def.rasterSpeed, 0);
}

// Where the layer starts is where a save puts it back; it is drawn whole.
void MarkBuilt(GraphicObject* o) {
  o->block.initialX = o->current.x;
  o->block.initialY = o->current.y;
  o->dirty = kDirtyAll;
  o->saved.flags = kStateNew;
}

GraphicObject* BuildFromDefinition(const char* name, GraphicDef& def, int32_t code, GraphicObject* parent,
                                   uint32_t flags, uint8_t autoplay, const DefinitionBlock* block, int depth,
                                   const ChildPlan& plan) {
  ApplySavedBlock(def, block);
  const uint32_t kind = ObjectKind(static_cast<uint32_t>(def.layer));
  if (!DefinitionCanBuild(def, kind)) return nullptr;
  GraphicObject* o = AllocGraphicObject();
  if (!o) return nullptr;
  const uint32_t loadFlags = AttachDefinitionAnims(o, def, name, autoplay);
  if (!TakeDefinitionPicture(o, def, name, kind, loadFlags)) {
    DestroyObjectRecord(o, 1);
    return nullptr;
  }
  int32_t sourceX, sourceY;
  CopyDefinitionRecord(o, def, name, &sourceX, &sourceY);
  SetCommonDefaults(o);
  ApplyDefinitionZoom(o, def, parent, flags);
  ApplyDefinitionColour(o, def);
  ApplyDefinitionMesh(o, def, kind);
  ApplyDefinitionTurnAndShow(o, def);
  PlaceFromDefinition(o, def, parent, flags, code);
  ApplyDefinitionClip(o, def);
  SetObjectSourceOffset(o, sourceX, sourceY, 0);
  if (parent && !AddChildObject(parent, o, flags)) {
    DestroyObjectRecord(o, 1);
    return nullptr;
  }
  CreateChildren(o, def.child, code, autoplay, depth, plan);
  ApplyDefinitionPassAndWave(o, def);
  MarkBuilt(o);
  return o;
}

// An image file of that name: as given when it has an extension, else the
// first of .epa, .tga and .bmp that loads.
GraphicImage* LoadNamedImageFile(const char* name, ImageLoadResult* loaded) {
  const char* base = std::strrchr(name, '\\');
  const char* slash = std::strrchr(name, '/');
  if (slash > base) base = slash;
  if (std::strchr(base ? base : name, '.')) return LoadGraphicImage(kLoadFlags, name, {}, loaded);
  for (const char* ext : {".epa", ".tga", ".bmp"}) {
    char file[kImageNameChars];
    if (std::snprintf(file, sizeof file, "%s%s", name, ext) >= static_cast<int>(sizeof file)) return nullptr;
    GraphicImage* image = LoadGraphicImage(kLoadFlags, file, {}, loaded);
    if (image) return image;
  }
  WarnUnusableData("picture", name, "has no readable .epa, .tga or .bmp file in graph/ or archive.chs");
  return nullptr;
}

GraphicObject* BuildFromFile(const char* name, int32_t code, GraphicObject* parent, uint32_t flags, uint8_t autoplay,
                             const DefinitionBlock* block, int depth) {
  ImageLoadResult loaded;
  GraphicImage* image = LoadNamedImageFile(name, &loaded);
  if (!image) return nullptr;
  const int w = loaded.width, h = loaded.height;
  GraphicObject* o = AllocGraphicObject();
  if (!o) {
    ReleaseGraphicImage(image);
    return nullptr;
  }
  if (block) {
    CopyAnimRecords(o, block->anim, name);
    CreateAnimSlots(o, block->colourType, autoplay);
  }
  TakeImage(o, image, w, h, loaded.tileCount, loaded.tileWidth, loaded.tileHeight);
  CopyName(o->block.name, name);
  o->priority = kNormalPriority;
  SetCommonDefaults(o);
  ObjectState& s = o->current;
  if (parent && (flags & kChildTakeParentZoom)) {
    s.zoomX = parent->current.zoomX;
    s.zoomY = parent->current.zoomY;
  }
  s.pivotX = w * 0.5f;
  s.pivotY = h * 0.5f;
  if (parent) {
    o->inheritFlags = flags | kInheritPivot;
    const ObjectState& p = parent->current;
    if (flags & kChildPlaceOnParent) {
      s.x = p.pivotX + p.x - s.pivotX;
      s.y = p.pivotY + p.y - s.pivotY;
    } else {
      s.x = 640.0f - s.pivotX;
      s.y = 360.0f - s.pivotY;
    }
  } else if (block) {
    s.x = block->initialX;
    s.y = block->initialY;
  } else {
    SetObjectPositionByCode(o, code, 0);
  }
  if (parent && !AddChildObject(parent, o, o->inheritFlags)) {
    DestroyObjectRecord(o, 1);
    return nullptr;
  }
  if (block) CreateChildren(o, block->child, code, autoplay, depth, ChildPlan{});
  o->block.initialX = s.x;
  o->block.initialY = s.y;
  return o;
}

GraphicObject* Build(const char* name, int32_t code, GraphicObject* parent, uint32_t flags, uint8_t autoplay,
                     const DefinitionBlock* block, int depth, const ChildPlan& plan) {
  if (block && block->name[0]) name = block->name;
  if (!name || !name[0] || !g_GraphicsReady) return nullptr;
  GraphicDef def;
  if (FindGraphicDef(name, &def)) {
    return BuildFromDefinition(name, def, code, parent, flags, autoplay, block, depth, plan);
  }
  return BuildFromFile(name, code, parent, flags, autoplay, block, depth);
}

// Puts a new object at an index of the table, the later entries moving up.
void InsertAt(int index, GraphicObject* object) {
  for (int i = g_ObjectCount; i > index; --i) g_ObjectTable[i] = g_ObjectTable[i - 1];
  g_ObjectTable[index] = object;
  ++g_ObjectCount;
}

int FirstLiveIndex(uint32_t id) {
  for (int i = 0; i < g_ObjectCount; ++i) {
    const GraphicObject* o = g_ObjectTable[i];
    if (o->id == id && (o->current.flags & (kStateDeleted | kStateNew)) == 0) return i;
  }
  return -1;
}

// The new object takes the old one's id and index; the old one goes, deferred.
void TakePlace(int index, GraphicObject* old, GraphicObject* replacement) {
  replacement->id = old->id;
  DeleteObject(old);
  InsertAt(index, replacement);
}

uint32_t Register(GraphicObject* o, uint32_t id) { return o ? RegisterObject(o, id) : 0; }

}  // namespace

// --- creators -----------------------------------------------------------

GraphicObject* CreateObjectFromName(const char* name, int32_t code, GraphicObject* parent, uint32_t flags,
                                    uint8_t autoplay, const DefinitionBlock* block) {
  return Build(name, code, parent, flags, autoplay, block, 0, ChildPlan{});
}

GraphicObject* CreateColorObject(DrawMode mode, int32_t width, int32_t height, uint32_t argb) {
  if (!g_GraphicsReady) return nullptr;
  GraphicObject* o = AllocGraphicObject();
  if (!o) return nullptr;
  std::snprintf(o->block.name, sizeof o->block.name, "COLOR%x", argb);
  o->drawMode = ObjectKind(mode) == kObjectKindColour ? mode : (mode | kDrawModeColour);
  o->width = width;
  o->height = height;
  if (IsSoftwareBackend()) {
    // The software back-end draws colour layers as images of the colour.
    int tiles = 0, tw = 0, th = 0;
    GraphicImage* image =
        CreateSolidColorImage(kImageTiled, o->block.name, width, height, argb, nullptr, &tiles, &tw, &th, 0, nullptr);
    if (!image) {
      DestroyObjectRecord(o, 1);
      return nullptr;
    }
    TakeImage(o, image, width, height, tiles, tw, th);
    SetCommonDefaults(o);
    o->current.pivotX = o->current.pivotY = 128.0f;
    return o;
  }
  SetCommonDefaults(o);
  o->current.pivotX = o->current.pivotY = 128.0f;
  const int32_t c = static_cast<int32_t>(argb);
  const int32_t quad[12] = {0, 0, width, 0, 0, height, width, height, c, c, c, c};
  AddObjectQuad(o, quad);
  o->drawKind = kDrawMultiQuad;
  return o;
}

GraphicObject* CreateObjectFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t priority,
                                      int shared) {
  if (!g_GraphicsReady || !pixels || width <= 0 || height <= 0) return nullptr;
  int tiles = 0, tw = 0, th = 0;
  GraphicImage* image =
      CreateImageFromPixels(shared ? kLoadFlags : kImageTiled, pixels, nullptr, width, height, &tiles, &tw, &th);
  if (!image) return nullptr;
  GraphicObject* o = AllocGraphicObject();
  if (!o) {
    ReleaseGraphicImage(image);
    return nullptr;
  }
  TakeImage(o, image, width, height, tiles, tw, th);
  o->priority = priority;
  SetCommonDefaults(o);
  o->current.pivotX = width * 0.5f;
  o->current.pivotY = height * 0.5f;
  return o;
}

GraphicObject* CreateObjectFromPixelsDefault(const uint32_t* pixels, int32_t width, int32_t height, int32_t priority) {
  return CreateObjectFromPixels(pixels, width, height, priority, 1);
}

GraphicObject* CreateFilterObject(int32_t kind, GraphicObject* capture) {
  if (!g_GraphicsReady || (kind != kDrawCapture && kind != kDrawFilter)) return nullptr;
  GraphicObject* o = AllocGraphicObject();
  if (!o) return nullptr;
  if (kind == kDrawCapture) {
    o->flags = kObjectChainedSuccessor;
    int w = 0, h = 0, tiles = 0, tw = 0, th = 0;
    GraphicImage* image = CreateRenderTargetImage(nullptr, &w, &h, &tiles, &tw, &th);
    if (!image) {
      DestroyObjectRecord(o, 1);
      return nullptr;
    }
    TakeImage(o, image, w, h, tiles, tw, th);
  } else {
    o->chainedSuccessor = capture;
  }
  o->drawKind = kind;
  o->defFlags = kFilterDefFlags;
  SetCommonDefaults(o);
  o->current.pivotX = o->width * 0.5f;
  o->current.pivotY = o->height * 0.5f;
  return o;
}

GraphicObject* DuplicateObject(const GraphicObject* object, uint32_t flags) {
  if (!object || !g_GraphicsReady) return nullptr;
  GraphicObject* copy = CopyRecord(object);
  if (!copy) return nullptr;
  if (flags & kCopyAnimations) {
    CloneObjectAnims(object, copy);
    // Both layers' animations would draw into one image: the copy gets
    // pixels of its own.
    if (copy->image && ObjectAnimsDrawIntoImage(copy)) {
      if (GraphicImage* own = CreateRecolouredImage(copy->image, nullptr, 0)) {
        ReleaseGraphicImage(copy->image);
        copy->image = own;
        copy->textures = own->textures;
      }
    }
  }
  if (flags & kCopyChildren) {
    for (uint32_t i = 0; i < object->childCount; ++i) {
      GraphicObject* child = DuplicateObject(object->children[i], flags);
      if (child && !AddChildObject(copy, child, child->inheritFlags)) DestroyObjectRecord(child, 1);
    }
  }
  return copy;
}

GraphicObject* DuplicateObjectWithColorType(const GraphicObject* object, int32_t colourType) {
  if (!object || !g_GraphicsReady) return nullptr;
  GraphicObject* copy = DuplicateObject(object, kCopyAnimations);
  if (!copy) return nullptr;
  for (uint32_t i = 0; i < object->childCount; ++i) {
    GraphicObject* child = DuplicateObjectWithColorType(object->children[i], colourType);
    if (child && !AddChildObject(copy, child, child->inheritFlags)) DestroyObjectRecord(child, 1);
  }
  // Colour and movie layers have no image to recolour: they are copied as
  // they are. An image is recoloured from its pixels in normal colours (those
  // a variant was made from), never loaded again by name: pixel layers and
  // captures all share one name, and the parts blended onto a definition's
  // image are only in its pixels.
  if (copy->image) {
    GraphicImage* old = copy->image;
    GraphicImage* image = CreateColourVariantImage(old, colourType);
    if (!image) {
      DestroyObjectRecord(copy, 1);
      return nullptr;
    }
    ReleaseGraphicImage(old);
    copy->image = image;
    copy->textures = image->textures;
    copy->block.colourType = colourType;
  }
  if (!RecolorObjectAnims(copy, colourType)) {
    DestroyObjectRecord(copy, 1);
    return nullptr;
  }
  return copy;
}

namespace {

// The animation slots of a replacement: all ten of old's controllers, or
// those whose file the new definition names in the same slot; otherwise
// the new object keeps its own.
void TakeOverAnims(GraphicObject* o, GraphicObject* old, uint32_t mode) {
  if (mode != kReplaceTakeAll && mode != kReplaceTakeMatching) return;
  for (int i = 0; i < kObjectAnimSlots; ++i) {
    CAnimController* c = old->anim[i];
    bool move = mode == kReplaceTakeAll;
    if (mode == kReplaceTakeMatching) {
      move = c && o->block.anim[i].used && SameNameNoCase(c->data.fileName, o->block.anim[i].fileName);
    }
    if (!move) continue;
    DestroyAnimController(o->anim[i]);
    o->anim[i] = c;
    old->anim[i] = nullptr;
    if (!c) continue;
    c->owner = o;
    o->block.anim[i] = old->block.anim[i];
  }
}

// Priority, and the function pass and chain unless the new definition
// gives them.
void TakeOverRecord(GraphicObject* o, const GraphicObject* old, const GraphicDef* def) {
  o->priority = old->priority;
  if (!def || !(def->given & kGivenFunctionPass)) o->defFlags = old->defFlags & ~kDefFlagSnapshot;
  if (!def || !(def->given & kGivenChain)) o->repeat = old->repeat;
}

// Zoom, alpha, colour, rotation, state bits, wave and the inherited totals.
void TakeOverLook(GraphicObject* o, const ObjectState& was) {
  ObjectState& s = o->current;
  s.zoomX = was.zoomX;
  s.zoomY = was.zoomY;
  s.totalZoomX = was.totalZoomX;
  s.totalZoomY = was.totalZoomY;
  s.alpha = was.alpha;
  s.totalAlpha = was.totalAlpha;
  s.red = was.red;
  s.green = was.green;
  s.blue = was.blue;
  s.totalRed = was.totalRed;
  s.totalGreen = was.totalGreen;
  s.totalBlue = was.totalBlue;
  s.vertexColour = was.vertexColour;
  // A coloured polygon draws its quads under the alpha it took over.
  if (ObjectKind(o->drawMode) == kObjectKindColour) {
    const int32_t e = static_cast<int32_t>(s.vertexColour >> 24);
    for (int i = 0; i < o->quadCount && i < kMaxObjectQuads; ++i) {
      ScaleQuadAlpha(s.geometry.quadColours[i], s.geometry.drawnColours[i], e);
    }
  }
  s.rotX = was.rotX;
  s.rotY = was.rotY;
  s.rotZ = was.rotZ;
  s.totalRotX = was.totalRotX;
  s.totalRotY = was.totalRotY;
  s.totalRotZ = was.totalRotZ;
  s.bits = was.bits;
  if (was.wave.active) {
    s.wave.active = 1;
    s.wave.phase = was.wave.phase;
    s.wave.amplitude = was.wave.amplitude;
    s.wave.step = was.wave.step;
    s.wave.speed = was.wave.speed;
  }
  s.totalX = was.totalX;
  s.totalY = was.totalY;
}

// Old's pivot and position, or, when the pivot spot is to stay put, the
// new pivot placed where old's was; the view is the whole new picture.
void TakeOverPlacement(GraphicObject* o, const ObjectState& was, uint32_t flags, const GraphicDef* def) {
  ObjectState& s = o->current;
  if (flags & kReplaceKeepPivotSpot) {
    s.pivotX = (def && (def->given & kGivenXCenter)) ? def->xcenter : o->width * 0.5f;
    s.pivotY = (def && (def->given & kGivenYCenter)) ? def->ycenter : o->height * 0.5f;
    s.x = was.x + was.pivotX - s.pivotX;
    s.y = was.y + was.pivotY - s.pivotY;
  } else {
    s.pivotX = was.pivotX;
    s.pivotY = was.pivotY;
    s.x = was.x;
    s.y = was.y;
  }
  s.viewLeft = s.viewTop = 0;
  s.viewRight = o->width;
  s.viewBottom = o->height;
  s.totalViewLeft = s.totalViewTop = s.totalViewRight = s.totalViewBottom = 0;
}

// Children that stay: every one, or those whose definition records the new
// definition also names. Each moves over and a copy of it stays in old.
void TakeOverChildren(GraphicObject* o, GraphicObject* old, uint32_t mode, const GraphicDef* def) {
  if (mode != kReplaceTakeAll && mode != kReplaceTakeMatching) return;
  for (uint32_t i = 0; i < old->childCount; ++i) {
    GraphicObject* child = old->children[i];
    bool move = mode == kReplaceTakeAll;
    if (!move && def) {
      for (const ChildRecord& r : def->child) {
        if (r.used && SameNameNoCase(ChildRecordName(r), child->block.name)) move = true;
      }
    }
    if (move) SwapChildForClone(old, i, o);
  }
}

// A child's replacement takes its place among the parent's children.
void TakeParentPlace(GraphicObject* o, GraphicObject* old) {
  GraphicObject* parent = old->parent;
  if (!parent) return;
  for (uint32_t i = 0; i < parent->childCount; ++i) {
    if (parent->children[i] != old) continue;
    parent->children[i] = o;
    o->parent = parent;
    o->flags |= kObjectIsChild;
    o->inheritFlags = old->inheritFlags;
    old->parent = nullptr;
    return;
  }
}

void TakeLinkPlace(GraphicObject* o, GraphicObject* old) {
  o->linkPrev = old->linkPrev;
  o->linkNext = old->linkNext;
  if (o->linkPrev) o->linkPrev->linkNext = o;
  if (o->linkNext) o->linkNext->linkPrev = o;
  old->linkPrev = old->linkNext = nullptr;
}

// The new object takes old's referrers; old keeps the new object's own
// list (nobody refers to the new object yet) and frees it when it goes.
void TakeReferrers(GraphicObject* o, GraphicObject* old) {
  if (!old->refs || !o->refs) return;
  std::swap(o->refs, old->refs);
  old->refs->owner = old;
  o->refs->Retarget(o);
}

}  // namespace

GraphicObject* CreateObjectReplacing(const char* name, GraphicObject* old, uint32_t flags) {
  if (!old || !g_GraphicsReady) return nullptr;
  const uint32_t mode = flags & kReplaceModeMask;
  ChildPlan plan;
  plan.create = mode != kReplaceTakeAll;
  if (mode == kReplaceTakeMatching) plan.keepFrom = old;
  GraphicDef found{};
  const GraphicDef* def = name && FindGraphicDef(name, &found) ? &found : nullptr;
  GraphicObject* o = Build(name, 0, nullptr, 0, 1, nullptr, 0, plan);
  if (!o) return nullptr;
  TakeOverAnims(o, old, mode);
  TakeOverRecord(o, old, def);
  TakeOverLook(o, old->current);
  TakeOverPlacement(o, old->current, flags, def);
  TakeOverChildren(o, old, mode, def);
  TakeParentPlace(o, old);
  TakeLinkPlace(o, old);
  TakeReferrers(o, old);
  o->dirty = kDirtyAll;
  o->saved.flags = kStateNew;
  return o;
}

int CompleteObjectLoad(GraphicObject* /*object*/) { return 0; }

// --- create and register ------------------------------------------------

GraphicObject* CreateNamedObjectPtr(const char* name, int32_t code, uint32_t id, int32_t priorityOffset) {
  if (TableNearlyFull(1)) return nullptr;
  GraphicObject* o = CreateObjectFromName(name, code, nullptr, 0, 1, nullptr);
  if (!o) return nullptr;
  o->priority += priorityOffset;
  return RegisterObject(o, id) ? o : nullptr;
}

int32_t CreateNamedObject(const char* name, int32_t code, int32_t id, int32_t priorityOffset) {
  GraphicObject* o = CreateNamedObjectPtr(name, code, static_cast<uint32_t>(id), priorityOffset);
  return o ? static_cast<int32_t>(o->id) : 0;
}

GraphicObject* CreateNamedObjectAt(const char* name, int32_t code, uint32_t id, int32_t priority) {
  if (TableNearlyFull(1)) return nullptr;
  GraphicObject* o = CreateObjectFromName(name, code, nullptr, 0, 1, nullptr);
  if (!o) return nullptr;
  o->priority = priority;
  return RegisterObject(o, id) ? o : nullptr;
}

uint32_t CreateNamedObjectWithDef(const char* name, int32_t code, int32_t priority, uint32_t id,
                                  const DefinitionBlock* block) {
  if (TableNearlyFull(1)) return 0;
  GraphicObject* o = CreateObjectFromName(name, code, nullptr, 0, 1, block);
  if (!o) return 0;
  o->priority = priority;
  return RegisterObject(o, id);
}

uint32_t CreateColorScreenObject(DrawMode mode, uint32_t argb, int32_t priority, uint32_t id) {
  if (TableNearlyFull(1)) return 0;
  GraphicObject* o = CreateColorObject(mode, kScreenWidth, kScreenHeight, argb);
  if (!o) return 0;
  o->priority = priority;
  return RegisterObject(o, id);
}

uint32_t CreatePixelObject(const uint32_t* pixels, int32_t width, int32_t height, int32_t priority, uint32_t id) {
  if (TableNearlyFull(1)) return 0;
  return Register(CreateObjectFromPixelsDefault(pixels, width, height, priority), id);
}

namespace {

// Where the game picture lies in the back buffer: the whole 1280 x 720 of
// a window, or the scaled or centred picture of full screen.
PixelRect ScreenPictureRect() {
  if (!IsFullScreenSetting()) return PixelRect{0, 0, kScreenWidth, kScreenHeight};
  float width = static_cast<float>(kScreenWidth), height = static_cast<float>(kScreenHeight);
  float left = 0.0f, top = 0.0f;
  if (g_FullscreenMode == 1 || g_FullscreenMode == 2) {
    width *= g_ScreenScaleX;
    height *= g_ScreenScaleY;
  }
  if (g_FullscreenMode >= 1 && g_FullscreenMode <= 3) {
    left = g_ScreenOffsetX;
    top = g_ScreenOffsetY;
  }
  // Rounded to whole pixels, inside the back buffer of the mode.
  auto edge = [](float v, uint32_t limit) {
    const long e = std::lround(v);
    return static_cast<int>(e < 0 ? 0 : (e > static_cast<long>(limit) ? static_cast<long>(limit) : e));
  };
  return PixelRect{edge(left, g_BackBufferWidth), edge(top, g_BackBufferHeight), edge(left + width, g_BackBufferWidth),
                   edge(top + height, g_BackBufferHeight)};
}

// The captured back buffer's game picture as 1280 x 720 pixels, resampled
// when full screen shows it at another size.
bool ReadScreenPicture(uint32_t* pixels) {
  const PixelRect r = ScreenPictureRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w == kScreenWidth && h == kScreenHeight) {
    return ReadCapturedPixels(pixels, r.left, r.top, w, h, kScreenWidth * 4);
  }
  if (w <= 0 || h <= 0) return false;
  std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
  if (!ReadCapturedPixels(shown.data(), r.left, r.top, w, h, w * 4)) return false;
  ResamplePixels32(shown.data(), w, h, pixels, kScreenWidth, kScreenHeight);
  return true;
}

}  // namespace

uint32_t CreateScreenCaptureObject(uint32_t id, int32_t priorityOffset) {
  if (TableNearlyFull(1) || !g_GraphicsReady) return 0;
  PixelSurface* surface = CreateMemorySurface(0, 0, kScreenWidth, kScreenHeight);
  if (!surface) return 0;
  CaptureBackBuffer();
  GraphicObject* o = nullptr;
  if (ReadScreenPicture(surface->pixels)) {
    o = CreateObjectFromPixelsDefault(surface->pixels, kScreenWidth, kScreenHeight, 1 + priorityOffset);
  }
  FreeSurface(surface);
  const uint32_t result = Register(o, id);
  if (result) MarkSnapshotObject(o);
  return result;
}

uint32_t DuplicateAndRegisterObject(const GraphicObject* object, uint32_t id, int32_t priorityOffset, uint32_t flags) {
  if (!object || TableNearlyFull(1)) return 0;
  GraphicObject* copy = DuplicateObject(object, flags);
  if (!copy) return 0;
  // The offset comes from scripts: the sum wraps rather than overflows.
  copy->priority =
      static_cast<int32_t>(static_cast<uint32_t>(object->priority) + static_cast<uint32_t>(priorityOffset));
  return RegisterObject(copy, id);
}

uint32_t CreateColorFilter(DrawMode mode, int32_t priority, uint32_t id) {
  if (TableNearlyFull(2) || !g_GraphicsReady) return 0;
  DeleteFilterObjects();
  GraphicObject* capture = CreateFilterObject(kDrawCapture, nullptr);
  if (!capture) return 0;
  capture->priority = 0;
  if (!RegisterObject(capture, 0)) return 0;
  GraphicObject* wrapper = CreateFilterObject(kDrawFilter, capture);
  if (wrapper) {
    wrapper->drawMode = mode;
    wrapper->priority = priority;
    if (mode == kFilterModeMono) CopyName(wrapper->block.name, "COLORMONO");
    if (mode == kFilterModeSepia) CopyName(wrapper->block.name, "COLORSEPIA");
    const uint32_t result = RegisterObject(wrapper, id);
    if (result) return result;
  }
  // Without its wrapper the capture may go by itself.
  capture->flags &= ~kObjectChainedSuccessor;
  DeleteObject(capture);
  return 0;
}

GraphicObject* CreateChildObject(GraphicObject* parent, const char* name, int32_t flags) {
  if (!parent) return nullptr;
  if (flags != -1) return CreateObjectFromName(name, -1, parent, static_cast<uint32_t>(flags), 1, nullptr);
  GraphicObject* o = CreateNamedObjectPtr(name, 0, 0, (parent->priority / kLevelPriorityStep) * kLevelPriorityStep);
  if (o) o->attachedTo = parent;
  return o;
}

// --- replacements -------------------------------------------------------

// Replaces the first live holder of the id: within a frame of a given-id
// replacement the first entry with the id can be the deleted one.
bool ReplaceObjectGraphic(uint32_t id, const char* name, uint32_t flags) {
  if (!g_GraphicsReady || TableNearlyFull(1)) return false;
  const int index = FirstLiveIndex(id);
  if (index < 0) return false;
  GraphicObject* old = g_ObjectTable[index];
  GraphicObject* replacement = CreateObjectReplacing(name, old, flags);
  if (!replacement) return false;
  TakePlace(index, old, replacement);
  return true;
}

// Refused when only one place is left, as every creator is.
int ReplaceObjectVariant(uint32_t id, int32_t colourType) {
  if (!g_GraphicsReady || TableNearlyFull(1)) return 0;
  const int index = FirstLiveIndex(id);
  if (index < 0) return 0;
  GraphicObject* old = g_ObjectTable[index];
  GraphicObject* replacement = DuplicateObjectWithColorType(old, colourType);
  if (!replacement) return 0;
  TakePlace(index, old, replacement);
  return 1;
}
