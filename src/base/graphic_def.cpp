/*
 * Fills GraphicDef records from definition text and moves them to and from their fixed binary
 * form. For text, ParseGraphicDef clears the record and hands each line with its keyword to
 * GraphicDefLine, which picks a helper by keyword; a helper returns false for a malformed line.
 * For binary data, the reader and the writer each pass their own callbacks to VisitGraphicDef,
 * which alone sets the field order. The reader also terminates names and limits counts, so that
 * later code can index the tables by them.
 */
#include "base/graphic_def.h"

#include <cstddef>
#include <cstring>

#include "base/definition_text.h"
#include "core/byte_io.h"

// The struct mirrors the file layout exactly; the reader and writer below
// still go field by field, so the host's layout never reaches a file.
static_assert(sizeof(AnimSlotRecord) == kDefSlotRecordSize);
static_assert(offsetof(AnimSlotRecord, used) == 0);
static_assert(offsetof(AnimSlotRecord, graphicName) == 1);
static_assert(offsetof(AnimSlotRecord, fileName) == 33);
// 1 + 32 + 35 bytes end exactly at 68, so the int needs no padding before it. Changing the length
// of either name would move it.
static_assert(offsetof(AnimSlotRecord, valueCount) == 68);
static_assert(offsetof(AnimSlotRecord, values) == 72);
static_assert(sizeof(GraphicDef) == kGraphicDefSize);
static_assert(offsetof(GraphicDef, type) == 0);
static_assert(offsetof(GraphicDef, layer) == 4);
static_assert(offsetof(GraphicDef, chain) == 8);
static_assert(offsetof(GraphicDef, color) == 12);
static_assert(offsetof(GraphicDef, mapMode) == 16);
static_assert(offsetof(GraphicDef, given) == 20);
static_assert(offsetof(GraphicDef, unused) == 24);
static_assert(offsetof(GraphicDef, defName) == 68);
static_assert(offsetof(GraphicDef, src) == 100);
static_assert(offsetof(GraphicDef, thumb) == 132);
static_assert(offsetof(GraphicDef, anime) == 164);
// Ten slot records of 112 bytes follow offset 164: 164 + 1120 = 1284.
static_assert(offsetof(GraphicDef, child) == 1284);
static_assert(offsetof(GraphicDef, blend) == 2404);
static_assert(offsetof(GraphicDef, name) == 3524);
static_assert(offsetof(GraphicDef, meshKind) == 3556);
static_assert(offsetof(GraphicDef, maskMode) == 3560);
static_assert(offsetof(GraphicDef, mesh) == 3564);
static_assert(offsetof(GraphicDef, xsize) == 5612);
static_assert(offsetof(GraphicDef, ysize) == 5616);
static_assert(offsetof(GraphicDef, xpos) == 5620);
static_assert(offsetof(GraphicDef, ypos) == 5624);
static_assert(offsetof(GraphicDef, xcenter) == 5628);
static_assert(offsetof(GraphicDef, ycenter) == 5632);
static_assert(offsetof(GraphicDef, scaleX) == 5636);
static_assert(offsetof(GraphicDef, scaleY) == 5640);
static_assert(offsetof(GraphicDef, xdegree) == 5644);
static_assert(offsetof(GraphicDef, ydegree) == 5648);
static_assert(offsetof(GraphicDef, zdegree) == 5652);
static_assert(offsetof(GraphicDef, alpha) == 5656);
static_assert(offsetof(GraphicDef, childCount) == 5660);
static_assert(offsetof(GraphicDef, animeCount) == 5664);
static_assert(offsetof(GraphicDef, blendCount) == 5668);
static_assert(offsetof(GraphicDef, show) == 5672);
static_assert(offsetof(GraphicDef, loop) == 5676);
static_assert(offsetof(GraphicDef, meshCount) == 5680);
static_assert(offsetof(GraphicDef, rgbColor) == 5684);
static_assert(offsetof(GraphicDef, functionPass) == 5688);
static_assert(offsetof(GraphicDef, rasterAmplitude) == 5692);
static_assert(offsetof(GraphicDef, rasterFrequency) == 5696);
static_assert(offsetof(GraphicDef, rasterSpeed) == 5700);
static_assert(offsetof(GraphicDef, filePos) == 5704);
static_assert(offsetof(GraphicDef, clip) == 5720);
static_assert(offsetof(GraphicDef, zoomCenterX) == 5736);
static_assert(offsetof(GraphicDef, zoomCenterY) == 5740);
static_assert(offsetof(GraphicDef, fillColor) == 5744);
static_assert(offsetof(GraphicDef, isSrcList) == 5748);
// Both uses of the mesh area have to fit it: 42 quads of 12 words take 504 of the 512, and 256
// points of 2 words take all 512.
static_assert(kDefMaxVertexQuads * kDefVertexQuadWords <= kDefMeshWords);
static_assert(kDefMaxMaskPoints * 2 <= kDefMeshWords);

namespace {

// A line without a value counts as malformed, just like one whose value does not parse.
bool IntOf(const char* line, int32_t* out) {
  const char* v = FindLineValue(line);
  return v && ParseIntValue(v, out);
}

bool FloatOf(const char* line, float* out) {
  const char* v = FindLineValue(line);
  return v && ParseFloatValue(v, out);
}

bool TokenOf(const char* line, char* dest, size_t size) {
  const char* v = FindLineValue(line);
  return v && ReadDefToken(dest, size, v);
}

// count ints in a row, each after a ","; all must parse.
bool IntsOf(const char* line, int32_t* out, int count) {
  const char* v = FindLineValue(line);
  for (int i = 0; i < count; ++i) {
    if (i > 0) v = NextListValue(v);
    // The null test comes before the next round, so NextListValue is never handed a null. Values
    // parsed before a failure stay in out, which is why callers set their given bit only after
    // success.
    if (!v || !ParseIntValue(v, &out[i])) return false;
  }
  return true;
}

// anime, child and blend: a name, then ints until one does not parse. A full
// table ignores the line.
bool SlotLine(const char* line, AnimSlotRecord* slots, int32_t* count, int max_values, bool mark_used) {
  // Reporting success here lets parsing go on after an eleventh entry; false would mark the whole
  // text as malformed.
  if (*count < 0 || *count >= kDefSlotCount) return true;
  const char* v = FindLineValue(line);
  if (!v) return false;
  AnimSlotRecord& rec = slots[*count];
  if (!ReadDefToken(rec.fileName, sizeof rec.fileName, v)) return false;
  int n = 0;
  // max_values may be less than the record holds: blend lines stop at 7 although there is room for
  // 10. Further values are ignored without an error.
  for (const char* p = NextListValue(v); p && n < max_values; p = NextListValue(p)) {
    int32_t x;
    if (!ParseIntValue(p, &x)) break;
    rec.values[n++] = x;
  }
  rec.valueCount = n;
  if (mark_used) rec.used = 1;
  // The count moves only once the entry is complete, so a line that fails on its name does not add
  // a slot.
  ++*count;
  return true;
}

// Vertex quads come as x, y, colour per corner and are stored as the four
// positions followed by the four colours. Quads past the table are dropped.
bool VertexLine(const char* line, GraphicDef* def) {
  int32_t in[kDefVertexQuadWords];
  // Parsed before the table is checked, so a malformed line is an error even when there is no room
  // left for its quad.
  if (!IntsOf(line, in, kDefVertexQuadWords)) return false;
  if (def->meshCount < 0 || def->meshCount >= kDefMaxVertexQuads) return true;
  // Each quad takes 12 words, so with two quads stored the next one starts at mesh[24].
  int32_t* quad = &def->mesh[def->meshCount * kDefVertexQuadWords];
  for (int corner = 0; corner < 4; ++corner) {
    // For corner 1, in[3] and in[4] go to quad[2] and quad[3], and its colour in[5] goes to
    // quad[9].
    quad[corner * 2] = in[corner * 3];
    quad[corner * 2 + 1] = in[corner * 3 + 1];
    quad[8 + corner] = in[corner * 3 + 2];
  }
  ++def->meshCount;
  def->meshKind = kMeshVertexQuads;
  return true;
}

// The mask mode, then (x, y) pairs up to the first that does not parse.
bool PolygonMaskLine(const char* line, GraphicDef* def) {
  const char* v = FindLineValue(line);
  // The mode is the one required value. A line with no points after it is still accepted and
  // leaves meshCount at 0.
  if (!v || !ParseIntValue(v, &def->maskMode)) return false;
  int n = 0;
  for (const char* p = v; n < kDefMaxMaskPoints;) {
    const char* px = NextListValue(p);
    int32_t x, y;
    if (!px || !ParseIntValue(px, &x)) break;
    const char* py = NextListValue(px);
    // x is stored only once its y has parsed. From the values 1, 10, 20, 30 come mode 1 and the
    // single point (10, 20); the lone 30 is dropped.
    if (!py || !ParseIntValue(py, &y)) break;
    def->mesh[n * 2] = x;
    def->mesh[n * 2 + 1] = y;
    ++n;
    p = py;
  }
  // Assigned, not added: points are written from the start of mesh, so a second mask line replaces
  // the count of the first.
  def->meshCount = n;
  def->meshKind = kMeshPolygonMask;
  return true;
}

bool ScaleLine(const char* line, GraphicDef* def) {
  const char* v = FindLineValue(line);
  if (!v || !ParseFloatValue(v, &def->scaleX)) return false;
  // The two axes have separate bits, so a line with one value marks only the x scale as given and
  // leaves scaleY alone.
  def->given |= kGivenScaleX;
  if (*FindCharInLine(v, ',') != ',') return true;
  // A second value, once announced by ",", must be there.
  const char* y = NextListValue(v);
  if (!y || !ParseFloatValue(y, &def->scaleY)) return false;
  def->given |= kGivenScaleY;
  return true;
}

// Amplitude and frequency (floats) and speed (int); later values may be missing.
bool RasterLine(const char* line, GraphicDef* def) {
  const char* v = FindLineValue(line);
  if (!v || !ParseFloatValue(v, &def->rasterAmplitude)) return false;
  const char* f = NextListValue(v);
  if (!f || !ParseFloatValue(f, &def->rasterFrequency)) return true;
  const char* s = NextListValue(f);
  if (!s || !ParseIntValue(s, &def->rasterSpeed)) return true;
  // Set only when all three values parsed. A shorter line succeeds and keeps the values it had,
  // but the bit is not set by it.
  def->given |= kGivenRaster;
  return true;
}

bool ZoomCenterLine(const char* line, GraphicDef* def) {
  const char* v = FindLineValue(line);
  if (!v || !ParseFloatValue(v, &def->zoomCenterX)) return false;
  const char* y = NextListValue(v);
  if (!y || !ParseFloatValue(y, &def->zoomCenterY)) return true;
  // As with raster, a line with only the x value is accepted and stores it without setting the
  // bit.
  def->given |= kGivenZoomCenter;
  return true;
}

// The record starts out as zeros, so an explicit alpha of 0 looks the same as no alpha line. The
// bit in given tells the two apart, and it is set only after the value has parsed.
bool GivenInt(const char* line, int32_t* field, uint32_t* given, uint32_t bit) {
  if (!IntOf(line, field)) return false;
  *given |= bit;
  return true;
}

bool GivenFloat(const char* line, float* field, uint32_t* given, uint32_t bit) {
  if (!FloatOf(line, field)) return false;
  *given |= bit;
  return true;
}

// One line of a graphic definition; false on a malformed handled line.
bool GraphicDefLine(const char* line, int keyword, GraphicDef* def) {
  int32_t v;
  switch (keyword) {
    case kKeyType:
      if (!IntOf(line, &v)) return false;
      // Repeated type lines add up: 1 and then 4 give 5.
      def->type |= v;
      return true;
    case kKeySamplingmode:
      if (!IntOf(line, &v)) return false;
      // Samplingmode adds bits to the word that a layer line assigns outright. A layer of 1
      // followed by a samplingmode of 2 gives 3; in the opposite order the layer value replaces
      // what was there.
      def->layer |= v;
      return true;
    case kKeySrc: return TokenOf(line, def->src, sizeof def->src);
    case kKeySrclist:
      if (!TokenOf(line, def->src, sizeof def->src)) return false;
      // A source list uses the same src field as a single source, and this flag is what tells them
      // apart.
      def->isSrcList = 1;
      return true;
    case kKeyThumb: return TokenOf(line, def->thumb, sizeof def->thumb);
    case kKeyName: return TokenOf(line, def->name, sizeof def->name);
    case kKeyAnime: return SlotLine(line, def->anime, &def->animeCount, kDefSlotValues, true);
    case kKeyChild: return SlotLine(line, def->child, &def->childCount, kDefSlotValues, true);
    // Blend entries are counted in blendCount, but their used byte is left at 0, unlike anime and
    // child entries.
    case kKeyBlend: return SlotLine(line, def->blend, &def->blendCount, kDefBlendValues, false);
    case kKeyXpos: return GivenFloat(line, &def->xpos, &def->given, kGivenXPos);
    case kKeyYpos: return GivenFloat(line, &def->ypos, &def->given, kGivenYPos);
    case kKeyXcenter: return GivenFloat(line, &def->xcenter, &def->given, kGivenXCenter);
    case kKeyYcenter: return GivenFloat(line, &def->ycenter, &def->given, kGivenYCenter);
    case kKeyScale: return ScaleLine(line, def);
    case kKeyXdegree: return FloatOf(line, &def->xdegree);
    case kKeyYdegree: return FloatOf(line, &def->ydegree);
    case kKeyZdegree:
    // Both keywords write the same field, so the later line wins.
    case kKeyRotate: return FloatOf(line, &def->zdegree);
    case kKeyLayer: return IntOf(line, &def->layer);
    case kKeyXsize: return IntOf(line, &def->xsize);
    case kKeyYsize: return IntOf(line, &def->ysize);
    case kKeyColor: return IntOf(line, &def->color);
    case kKeyLoop: return IntOf(line, &def->loop);
    case kKeyFillcolor: return IntOf(line, &def->fillColor);
    case kKeyAlpha: return GivenInt(line, &def->alpha, &def->given, kGivenAlpha);
    case kKeyShow: return GivenInt(line, &def->show, &def->given, kGivenShow);
    case kKeyChain: return GivenInt(line, &def->chain, &def->given, kGivenChain);
    case kKeyMapmode: return GivenInt(line, &def->mapMode, &def->given, kGivenMapMode);
    case kKeyRgbcolor: return GivenInt(line, &def->rgbColor, &def->given, kGivenRgbColor);
    case kKeyFunctionpass:
    case kKeyFuncpass: return GivenInt(line, &def->functionPass, &def->given, kGivenFunctionPass);
    case kKeyFilepos:
      // The four values are required together; with fewer the line is malformed and the bit is not
      // set.
      if (!IntsOf(line, def->filePos, 4)) return false;
      def->given |= kGivenFilePos;
      return true;
    case kKeyClip:
      if (!IntsOf(line, def->clip, 4)) return false;
      def->given |= kGivenClip;
      return true;
    case kKeyVertex: return VertexLine(line, def);
    case kKeyPolygonmask: return PolygonMaskLine(line, def);
    case kKeyRaster: return RasterLine(line, def);
    case kKeyZoomcenter: return ZoomCenterLine(line, def);
    default: return true;  // not a graphic keyword, or one graphics ignore
  }
}

}  // namespace

int ParseGraphicDef(const char* text, GraphicDef* def) {
  if (!def) return 0;
  // The line handlers depend on this: type and layer are ORed into, the counts index the next free
  // entry, and given has to start without bits.
  std::memset(def, 0, sizeof *def);
  return ForEachDefLine(text, [def](const char* line, int keyword) { return GraphicDefLine(line, keyword, def); });
}

namespace {
// The counts are signed, so both ends need a limit: with a max of 10, -3 becomes 0 and 12 becomes
// 10.
int32_t ClampCount(int32_t n, int32_t max) { return n < 0 ? 0 : (n > max ? max : n); }
}  // namespace

bool ReadSlotRecord(ByteReader& r, AnimSlotRecord* out) {
  // Filled locally and copied out at the end, so a failed read leaves the caller's record as it
  // was.
  AnimSlotRecord rec;
  bool ok = r.U8(rec.used) && r.Bytes(rec.graphicName, sizeof rec.graphicName) &&
            r.Bytes(rec.fileName, sizeof rec.fileName) && r.I32(rec.valueCount);
  for (int i = 0; ok && i < kDefSlotValues; ++i) ok = r.I32(rec.values[i]);
  if (!ok) return false;
  // Names are used as zero-terminated texts; a full field is cut at its last byte.
  rec.graphicName[sizeof rec.graphicName - 1] = 0;
  rec.fileName[sizeof rec.fileName - 1] = 0;
  rec.valueCount = ClampCount(rec.valueCount, kDefSlotValues);
  *out = rec;
  return true;
}

// Repeats the field order of ReadSlotRecord by hand, so the two have to be changed together.
void WriteSlotRecord(ByteWriter& w, const AnimSlotRecord& rec) {
  w.U8(rec.used);
  w.Raw(rec.graphicName, sizeof rec.graphicName);
  w.Raw(rec.fileName, sizeof rec.fileName);
  w.I32(rec.valueCount);
  // All ten values are written whatever valueCount says, since the record has to keep its 112
  // bytes.
  for (int32_t v : rec.values) w.I32(v);
}

namespace {

// Walks every field of the record in file order with one visitor, so that the
// reader and the writer cannot drift apart.
template <typename Ints, typename Floats, typename Chars, typename Slots>
bool VisitGraphicDef(GraphicDef& d, Ints ints, Floats floats, Chars chars, Slots slots) {
  // The chain stops at the first callback that returns false, so no later field is touched. A new
  // or moved field has to take the same place here as in the struct, or the bytes would no longer
  // match the offsets checked above.
  return ints(&d.type, 1) && ints(&d.layer, 1) && ints(&d.chain, 1) && ints(&d.color, 1) && ints(&d.mapMode, 1) &&
         ints(reinterpret_cast<int32_t*>(&d.given), 1) && chars(reinterpret_cast<char*>(d.unused), sizeof d.unused) &&
         chars(d.defName, sizeof d.defName) && chars(d.src, sizeof d.src) && chars(d.thumb, sizeof d.thumb) &&
         slots(d.anime) && slots(d.child) && slots(d.blend) && chars(d.name, sizeof d.name) && ints(&d.meshKind, 1) &&
         ints(&d.maskMode, 1) && ints(d.mesh, kDefMeshWords) && ints(&d.xsize, 1) && ints(&d.ysize, 1) &&
         floats(&d.xpos, 1) && floats(&d.ypos, 1) && floats(&d.xcenter, 1) && floats(&d.ycenter, 1) &&
         floats(&d.scaleX, 1) && floats(&d.scaleY, 1) && floats(&d.xdegree, 1) && floats(&d.ydegree, 1) &&
         floats(&d.zdegree, 1) && ints(&d.alpha, 1) && ints(&d.childCount, 1) && ints(&d.animeCount, 1) &&
         ints(&d.blendCount, 1) && ints(&d.show, 1) && ints(&d.loop, 1) && ints(&d.meshCount, 1) &&
         ints(&d.rgbColor, 1) && ints(&d.functionPass, 1) && floats(&d.rasterAmplitude, 1) &&
         floats(&d.rasterFrequency, 1) && ints(&d.rasterSpeed, 1) && ints(d.filePos, 4) && ints(d.clip, 4) &&
         floats(&d.zoomCenterX, 1) && floats(&d.zoomCenterY, 1) && ints(&d.fillColor, 1) && ints(&d.isSrcList, 1);
}

}  // namespace

bool ReadGraphicDefRecord(ByteReader& r, GraphicDef* out) {
  // Asking for the full 5752 bytes first turns away a short record before any field is read.
  if (!out || !r.Has(kGraphicDefSize)) return false;
  // The fields go into a local record, so out changes only after the whole record has been read
  // and its names and counts adjusted.
  GraphicDef d;
  auto ints = [&](int32_t* p, int n) {
    for (int i = 0; i < n; ++i)
      if (!r.I32(p[i])) return false;
    return true;
  };
  auto floats = [&](float* p, int n) {
    for (int i = 0; i < n; ++i)
      if (!r.F32(p[i])) return false;
    return true;
  };
  auto chars = [&](char* p, size_t n) { return r.Bytes(p, n); };
  // Each slot record terminates its own names and limits its own valueCount, so only the fields of
  // the outer record are left to adjust below.
  auto slots = [&](AnimSlotRecord* s) {
    for (int i = 0; i < kDefSlotCount; ++i)
      if (!ReadSlotRecord(r, &s[i])) return false;
    return true;
  };
  if (!VisitGraphicDef(d, ints, floats, chars, slots)) return false;
  // Keeps a name that fills all 32 bytes from running on into the next field; such a name loses
  // its last character.
  d.defName[sizeof d.defName - 1] = 0;
  d.src[sizeof d.src - 1] = 0;
  d.thumb[sizeof d.thumb - 1] = 0;
  d.name[sizeof d.name - 1] = 0;
  // Counts from a file never reach past their tables.
  d.animeCount = ClampCount(d.animeCount, kDefSlotCount);
  d.childCount = ClampCount(d.childCount, kDefSlotCount);
  d.blendCount = ClampCount(d.blendCount, kDefSlotCount);
  // The limit depends on how mesh is used. A count of 300 becomes 42 for vertex quads, and 256 for
  // a polygon mask or any other kind.
  d.meshCount = ClampCount(d.meshCount, d.meshKind == kMeshVertexQuads ? kDefMaxVertexQuads : kDefMaxMaskPoints);
  *out = d;
  return true;
}

void WriteGraphicDefRecord(ByteWriter& w, const GraphicDef& def) {
  w.Reserve(kGraphicDefSize);
  // The visitor takes a record it may change, because the reader fills it through the same code.
  // The writer therefore works on a copy of its const input.
  GraphicDef d = def;
  auto ints = [&](int32_t* p, int n) {
    for (int i = 0; i < n; ++i) w.I32(p[i]);
    return true;
  };
  auto floats = [&](float* p, int n) {
    for (int i = 0; i < n; ++i) w.F32(p[i]);
    return true;
  };
  auto chars = [&](char* p, size_t n) {
    w.Raw(p, n);
    return true;
  };
  auto slots = [&](AnimSlotRecord* s) {
    for (int i = 0; i < kDefSlotCount; ++i) WriteSlotRecord(w, s[i]);
    return true;
  };
  // The writer's callbacks all return true, so the chain runs through to the last field and its
  // result carries no information.
  VisitGraphicDef(d, ints, floats, chars, slots);
}
