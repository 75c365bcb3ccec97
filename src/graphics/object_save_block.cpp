// The layers' block of a save image: each record holds a layer's header
// words, its properties less the running totals of relative motions (those
// motions are never saved), and the definition block it was made from,
// which brings back its animation slots and children.
#include "graphics/object_save_block.h"

#include <cstring>

#include "base/game_files.h"
#include "graphics/display_pixels.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphic_object.h"
#include "graphics/graphic_pool.h"
#include "graphics/image_border.h"
#include "graphics/image_buffers.h"
#include "graphics/object_creation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/render_hooks.h"
#include "graphics/render_state.h"

namespace {

constexpr uint32_t kStateBitShowOnLoad = 0x2;
constexpr size_t kSlotFileBytes = sizeof(AnimSlotRecord::fileName);

// Looks only at the current state, so a layer deleted since the last state copy is already left
// out of a save although its record is still in the table.
bool IsLive(const GraphicObject* o) { return (o->current.flags & (kStateDeleted | kStateNew)) == 0; }

bool Saved(const GraphicObject* o) { return IsLive(o) && TestLayerPriorityClass(o->priority); }

// Hidden layers keep only their group bit; shown ones are saved shown.
uint32_t SavedStateBits(uint32_t bits) {
  // The choice rests on bit 0x2 and not on the shown bit: without 0x2 nothing but the group bit
  // survives, whatever other state bits are set.
  return (bits & kStateBitShowOnLoad) ? (bits | kStateBitShown) : (bits & kStateBitGroupShown);
}

// A text field written up to its end, bytes after its terminator as zeros,
// so that whatever the array held past the text never reaches a file.
void WriteText(ByteWriter& out, const char* text, size_t n) {
  // Stops at n as well as at a terminator, so a field filled to its last byte is written whole
  // with no zeros after it. Either way exactly n bytes go out, which keeps records at a fixed
  // size.
  size_t len = 0;
  while (len < n && text[len] != 0) ++len;
  out.Raw(text, len);
  out.Zeros(n - len);
}

void WriteSlot(ByteWriter& out, const AnimSlotRecord& r) {
  out.U8(r.used);
  WriteText(out, r.graphicName, sizeof r.graphicName);
  WriteText(out, r.fileName, kSlotFileBytes);
  out.I32(r.valueCount);
  for (int32_t v : r.values) out.I32(v);
}

// Field order and widths must match the end of ReadRecord. Together with the 116 bytes that
// WriteRecord puts before it, this makes up the fixed 2400-byte record.
void WriteDefinition(ByteWriter& out, const DefinitionBlock& b) {
  WriteText(out, b.name, sizeof b.name);
  for (const AnimSlotRecord& r : b.anim) WriteSlot(out, r);
  for (const ChildRecord& r : b.child) WriteSlot(out, r);
  out.I32(b.colourType);
  out.F32(b.initialX);
  out.F32(b.initialY);
}

// The fields up to the definition come to 116 bytes, the offset at which CheckObjectList looks for
// the name. Adding, dropping or reordering a field here means the same change in ReadRecord and in
// the sizes of ObjectListBlock.
void WriteRecord(ByteWriter& out, const GraphicObject* o) {
  const ObjectState& s = o->current;
  out.U32(o->flags);
  out.U32(o->id);
  out.U32(o->drawMode);
  out.U32(SavedStateBits(s.bits));
  out.I32(o->priority);
  // A layer at x 120 of which a relative motion contributed 20 is written as 100, so after a load
  // it stands where it would without that motion. The pivot has no running total and goes out as
  // it is.
  out.F32(s.x - s.totalX);
  out.F32(s.y - s.totalY);
  out.F32(s.pivotX);
  out.F32(s.pivotY);
  out.F32(s.rotX - s.totalRotX);
  out.F32(s.rotY - s.totalRotY);
  out.F32(s.rotZ - s.totalRotZ);
  out.F32(s.zoomX - s.totalZoomX);
  out.F32(s.zoomY - s.totalZoomY);
  out.I32(s.alpha - s.totalAlpha);
  out.I32(s.red - s.totalRed);
  out.I32(s.green - s.totalGreen);
  out.I32(s.blue - s.totalBlue);
  out.I32(s.sourceX - s.totalSourceX);
  out.I32(s.sourceY - s.totalSourceY);
  out.I32(s.viewLeft - s.totalViewLeft);
  out.I32(s.viewTop - s.totalViewTop);
  out.I32(s.viewRight - s.totalViewRight);
  out.I32(s.viewBottom - s.totalViewBottom);
  out.U8(s.wave.active);
  // Pads the one-byte wave flag to four bytes; ReadRecord skips the same three.
  out.Zeros(3);
  out.F32(s.wave.amplitude - s.wave.amplitudeTotal);
  out.F32(s.wave.step - s.wave.stepTotal);
  out.I32(s.wave.speed - s.wave.speedTotal);
  out.I32(o->movieClip);
  WriteDefinition(out, o->block);
}

struct SavedObject {
  uint32_t headerFlags, id, drawMode, stateBits;
  int32_t priority;
  float x, y, pivotX, pivotY, rotX, rotY, rotZ, zoomX, zoomY;
  int32_t alpha, red, green, blue, sourceX, sourceY;
  ObjectRect view;
  uint8_t waveActive;
  float waveAmplitude, waveFrequency;
  int32_t waveSpeed, movieClip;
  DefinitionBlock block;
};

void ReadText(ByteReader& in, char* out, size_t n) {
  in.Bytes(out, n);
  // The bytes come from a file and may lack a terminator, so the last one is overwritten. A name
  // that fills the whole field loses its final character, but string functions stop inside the
  // array.
  out[n - 1] = 0;
}

void ReadSlot(ByteReader& in, AnimSlotRecord& r) {
  in.U8(r.used);
  ReadText(in, r.graphicName, sizeof r.graphicName);
  ReadText(in, r.fileName, kSlotFileBytes);
  in.I32(r.valueCount);
  for (int32_t& v : r.values) in.I32(v);
}

// The caller has checked that a whole record remains.
void ReadRecord(ByteReader& in, SavedObject* r) {
  std::memset(r, 0, sizeof *r);
  in.U32(r->headerFlags);
  in.U32(r->id);
  in.U32(r->drawMode);
  in.U32(r->stateBits);
  in.I32(r->priority);
  // The lists follow the order in which WriteRecord emits these fields; swapping two entries would
  // swap the values without any error.
  for (float* f : {&r->x, &r->y, &r->pivotX, &r->pivotY, &r->rotX, &r->rotY, &r->rotZ, &r->zoomX, &r->zoomY}) {
    in.F32(*f);
  }
  for (int32_t* v : {&r->alpha, &r->red, &r->green, &r->blue, &r->sourceX, &r->sourceY, &r->view.left, &r->view.top,
                     &r->view.right, &r->view.bottom}) {
    in.I32(*v);
  }
  in.U8(r->waveActive);
  in.Skip(3);
  in.F32(r->waveAmplitude);
  in.F32(r->waveFrequency);
  in.I32(r->waveSpeed);
  in.I32(r->movieClip);
  ReadText(in, r->block.name, sizeof r->block.name);
  for (AnimSlotRecord& s : r->block.anim) ReadSlot(in, s);
  for (ChildRecord& s : r->block.child) ReadSlot(in, s);
  in.I32(r->block.colourType);
  in.F32(r->block.initialX);
  in.F32(r->block.initialY);
}

enum class RecordKind { kSkipped, kGraphic, kSepia, kMono, kColour, kMalformed };

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What the record's name asks for; a colour's ARGB goes to *argb.
RecordKind KindOf(const char* name, uint32_t* argb) {
  if (name[0] == '!') return RecordKind::kSkipped;
  if (std::strncmp(name, "COLOR", 5) != 0) return RecordKind::kGraphic;
  if (std::strcmp(name, "COLORSEPIA") == 0) return RecordKind::kSepia;
  if (std::strcmp(name, "COLORMONO") == 0) return RecordKind::kMono;
  uint32_t value = 0;
  for (const char* p = name + 5; *p; ++p) {
    const int d = HexDigit(*p);
    if (d < 0) return RecordKind::kMalformed;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  *argb = value;
  return RecordKind::kColour;
}

// Brings a re-created graphic layer to its saved properties, each applied as
// the difference from what creation gave it.
void ApplySaved(GraphicObject* o, const SavedObject& r) {
  ObjectState& s = o->current;
  // Written straight into the current state, replacing whatever bits creation gave the layer.
  s.bits = r.stateBits;
  SetObjectPivot(o, r.pivotX, r.pivotY);
  // The differences are taken from the live state at each call. A layer created at x 40 and saved
  // at 100 is moved by 60. Passing relative 0 keeps these changes out of the running totals, so
  // the next save writes them.
  MoveObject(o, r.x - s.x, r.y - s.y, 0);
  AddObjectRotationXYZ(o, r.rotX - s.rotX, r.rotY - s.rotY, r.rotZ - s.rotZ, 0);
  AddObjectZoomXY(o, r.zoomX - s.zoomX, r.zoomY - s.zoomY, 0);
  SetObjectViewRect(o, r.view, 0);
  AddObjectAlpha(o, r.alpha - s.alpha, 0);
  AddObjectColor(o, r.red - s.red, r.green - s.green, r.blue - s.blue, 0);
  SetObjectSourceOffset(o, r.sourceX, r.sourceY, 0);
  if (r.waveActive) {
    AddObjectWave(o, r.waveAmplitude - s.wave.amplitude, r.waveFrequency - s.wave.step, r.waveSpeed - s.wave.speed, 0);
  } else {
    // With the wave off, the values are stored directly instead of through AddObjectWave, so they
    // survive the load and a later save without the call that works on a running wave.
    s.wave.amplitude = r.waveAmplitude;
    s.wave.step = r.waveFrequency;
    s.wave.speed = r.waveSpeed;
  }
  if (r.movieClip != 0) JumpObjectMovieClip(o, r.movieClip, 0);
}

// The record count of a block that is exactly its records, else -1.
int64_t RecordCount(ByteReader& block) {
  uint32_t n = 0;
  if (!block.U32(n) || n > static_cast<uint32_t>(kMaxGraphicObjects)) return -1;
  if (block.Remaining() != static_cast<size_t>(n) * ObjectListBlock::kRecordBytes) return -1;
  return n;
}

}  // namespace

uint32_t SaveObjectList(ByteWriter* out, int32_t limit) {
  if (!g_GraphicsReady) return 0;
  int scanned = 0;
  uint32_t n = 0;
  for (; scanned < g_ObjectCount; ++scanned) {
    const GraphicObject* o = g_ObjectTable[scanned];
    if (!Saved(o)) continue;
    // The table is kept in ascending priority, so the first saved layer above the limit ends the
    // scan. The place reached bounds the writing pass too, so both passes select the same layers
    // and the count written matches the records.
    if (o->priority > limit) break;
    // Children are left out because their parent's definition block creates them again.
    if (!o->parent) ++n;
  }
  // Three layers give 4 + 3 * 2400 = 7204 bytes, the answer a caller gets with a null writer to
  // size its buffer.
  const uint32_t size = ObjectListBlock::kCountBytes + n * ObjectListBlock::kRecordBytes;
  if (!out) return size;
  const size_t start = out->Size();
  out->U32(n);
  for (int i = 0; i < scanned; ++i) {
    const GraphicObject* o = g_ObjectTable[i];
    if (Saved(o) && !o->parent) WriteRecord(*out, o);
  }
  return static_cast<uint32_t>(out->Size() - start);
}

// The reader is passed by value, so the caller's own position does not move and the same block can
// go to RestoreObjectList afterwards. Of each record only the name is examined.
bool CheckObjectList(ByteReader block) {
  const int64_t n = RecordCount(block);
  if (n < 0) return false;
  for (int64_t i = 0; i < n; ++i) {
    ByteReader record;
    block.Sub(ObjectListBlock::kRecordBytes, record);
    record.Skip(ObjectListBlock::kDefinitionOffset);
    char name[kObjectNameChars] = {};
    ReadText(record, name, sizeof name);
    uint32_t argb = 0;
    if (KindOf(name, &argb) == RecordKind::kMalformed) return false;
  }
  return true;
}

void ClearObjectsForLoad() {
  if (!g_GraphicsReady) return;
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (o->priority >= kLevelPriorityStep || TestLayerPriorityClass(o->priority)) {
      // The mark goes into the saved state, which is the one CollectDeletedObjects reads. A normal
      // delete marks the current state and would need a state copy first, leaving the layer in
      // place during the load.
      o->saved.flags |= kStateDeleted;
      // The successor goes with its predecessor, whatever its own priority is.
      if (o->chainedSuccessor) o->chainedSuccessor->saved.flags |= kStateDeleted;
    }
  }
  CollectDeletedObjects();
  // After the collection, so that the backup table is rebuilt from the survivors and records held
  // over from DeleteAllObjects are freed as well.
  SaveAllObjectStates();
  if (g_RenderHooks.freeDeletedTextSprites) g_RenderHooks.freeDeletedTextSprites();
  FreeAllImageBuffers();
}

// Creation happens record by record with no rollback. CheckObjectList applies the same count and
// name tests beforehand, so calling it first finds a bad block while the scene is still untouched.
int RestoreObjectList(ByteReader block) {
  if (!g_GraphicsReady) return 0;
  const int64_t n = RecordCount(block);
  if (n < 0) return 0;
  for (int64_t i = 0; i < n; ++i) {
    SavedObject r;
    ReadRecord(block, &r);
    uint32_t argb = 0;
    switch (KindOf(r.block.name, &argb)) {
      case RecordKind::kSkipped: break;
      case RecordKind::kGraphic: {
        const uint32_t id = CreateNamedObjectWithDef(r.block.name, 0, r.priority, r.id, &r.block);
        // An id of 0 means nothing was created; the record is then passed over and the load goes
        // on. Only graphic layers get their saved properties applied, while filters and colour
        // screens take just what their creation call is given.
        if (GraphicObject* o = id ? FindObjectById(static_cast<int32_t>(id)) : nullptr) ApplySaved(o, r);
        break;
      }
      case RecordKind::kSepia: CreateColorFilter(kFilterModeSepia, r.priority, 0); break;
      case RecordKind::kMono: CreateColorFilter(kFilterModeMono, r.priority, 0); break;
      case RecordKind::kColour: CreateColorScreenObject(r.drawMode, argb, r.priority, r.id); break;
      case RecordKind::kMalformed: return 0;
    }
  }
  return 1;
}

int SaveObjectPixels(GraphicObject* object, const char* path, const void* header, uint32_t headerSize) {
  if (!object || !path || !object->image) return 0;
  int width = 0, height = 0;
  uint32_t* pixels = CopyImagePixels(object->image, &width, &height);
  if (!pixels) return 0;
  int result = 1;
  // Without a header the file is not truncated, so the pixels land after whatever it already
  // holds. If writing the header fails, the append is skipped, but the pixel copy is still freed
  // below.
  if (header) result = WriteWholeFile(path, header, headerSize);
  if (result) {
    // Four bytes a pixel with no gaps between rows: 640 x 480 appends 1,228,800 bytes.
    result = AppendToFile(path, pixels, static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u);
  }
  FreeImagePixels(pixels);
  return result;
}

int CaptureScreenToBuffer(uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  if (!pixels || width <= 0 || height <= 0 || !DrawThumbnailObjects(width, height)) return 0;
  // The order matters: the scaled scene has to be drawn before the back buffer is captured, and
  // the pixels are read from that capture.
  CaptureBackBuffer();
  return ReadCapturedPixels(pixels, 0, 0, width, height, stride) ? 1 : 0;
}

void DeformObjectQuads(GraphicObject* object, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t dx2,
                       int32_t dy2, int32_t dx3, int32_t dy3) {
  // Corners run row by row, not round the outline: index 2 is the bottom-left corner and index 3
  // the bottom-right.
  const int32_t dx[4] = {dx0, dx1, dx2, dx3}, dy[4] = {dy0, dy1, dy2, dy3};
  DeformObjectMesh(object, dx, dy);
}
