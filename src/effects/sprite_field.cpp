/*
 * Moves the sprites of a set of emitters, with wind and turbulence, and projects them through the
 * cameras into one shared list of screen rectangles. UpdateEmitterField runs a frame's steps in a
 * fixed order: wind, emitters, projection, sorting, trails. DrawEmitterField then reads the
 * results: pass 1 draws the sprites nearer than the focus point, pass 0 the trails and the
 * remaining sprites. A serial number ties a sprite to the trail that follows it. The lists,
 * counters and trail settings sit in g_Field, the wind range and focus point in g_EmitterScene,
 * and both are used without a lock. A save block holds settings, not sprites.
 */
#include "effects/sprite_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/shared_routines.h"
#include "core/capacities.h"
#include "effects/effect_quads.h"
#include "graphics/draw_mode.h"
#include "graphics/graphic_object.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/render_hooks.h"
#include "graphics/screen_map.h"
#include "platform/gl_device.h"

namespace gpu = platform::gpu;

EmitterScene g_EmitterScene;
uint8_t g_SpriteFieldRunning;
uint8_t g_SpriteTrailsOn;

namespace {

constexpr uint32_t kEmitterRecordBytes = EmitterFieldSaveBlock::kEmitterRecordBytes;
constexpr uint32_t kCameraRecordBytes = EmitterFieldSaveBlock::kCameraRecordBytes;
constexpr float kLeaveBelowY = static_cast<float>(kScreenHeight);

// Trails by the serial of the sprite they follow, in one table of open
// addressing: a frame looks up every projected sprite, and the nodes of a
// chained map cost a cache miss or more each.
class TrailsBySerial {
 public:
  // The probe needs no bound because Set keeps at least half of the slots empty, so each run ends
  // at a null trail. Before the first Set there are no slots at all, hence the test for an empty
  // table.
  CSpriteTrail* Find(int32_t serial) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(serial);; i = (i + 1) & mask_) {
      if (!slots_[i].trail) return nullptr;
      if (slots_[i].serial == serial) return slots_[i].trail;
    }
  }
  void Set(int32_t serial, CSpriteTrail* trail) {
    // Growing comes before the home slot is worked out, since Grow changes the mask. With 1024
    // slots the 513th entry triggers it: 2 * 513 = 1026 > 1024. A null trail marks an empty slot,
    // so the trail passed in must not be null.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    size_t i = Home(serial);
    while (slots_[i].trail && slots_[i].serial != serial) i = (i + 1) & mask_;
    if (!slots_[i].trail) ++count_;
    slots_[i] = Slot{serial, trail};
  }
  // Removes the serial's entry; the entries after it in its run move back
  // so that every lookup still ends at the first empty slot.
  void Erase(int32_t serial) {
    if (slots_.empty()) return;
    // Blanking the slot alone would cut the run in two, and Find would stop at the hole before it
    // reached entries that had been pushed past it.
    size_t i = Home(serial);
    while (slots_[i].trail && slots_[i].serial != serial) i = (i + 1) & mask_;
    if (!slots_[i].trail) return;
    for (size_t j = (i + 1) & mask_; slots_[j].trail; j = (j + 1) & mask_) {
      const size_t home = Home(slots_[j].serial);
      // Stays when its home lies cyclically after the hole and up to it.
      const bool stays = i < j ? (home > i && home <= j) : (home > i || home <= j);
      if (stays) continue;
      // The entry's old slot is now the hole, and the scan goes on from there until the run ends.
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = Slot{};
    --count_;
  }
  void Clear() {
    slots_.clear();
    count_ = 0;
    mask_ = 0;
  }

 private:
  struct Slot {
    int32_t serial = 0;
    CSpriteTrail* trail = nullptr;
  };
  // Serials come one after another: an odd factor spreads them over the
  // low bits without a collision.
  size_t Home(int32_t serial) const { return (static_cast<uint32_t>(serial) * 0x9E3779B1u) & mask_; }
  // The size starts at 1024 and doubles, so it stays a power of two and mask_ can stand in for a
  // remainder. The count goes back to 0 because Set counts each entry again as it goes in.
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Slot& s : old) {
      if (s.trail) Set(s.serial, s.trail);
    }
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// The state shared by all functions here. The emitter, camera and trail lists own their nodes. The
// projected entries borrow their image pointers from the emitters, so the list has to be emptied
// when the emitters go.
struct FieldLists {
  CSpriteEmitter* emitters = nullptr;
  int32_t emitterCount = 0;
  CSpriteCamera* cameras = nullptr;
  int32_t cameraCount = 0;
  CSpriteTrail* trails = nullptr;
  CSpriteTrail* lastTrail = nullptr;  // where a new trail goes, without a walk down the list
  TrailsBySerial trailsBySerial;      // trails still following a sprite
  float wind[3]{};
  int32_t windCounter = 0;
  int32_t serial = 0;
  ProjectedSprite projected[kProjectedSprites]{};
  int32_t projectedCount = 0;
  bool projectedSorted = true;
  int32_t trailLength = 0, trailFadeStart = 0, trailFadeEnd = 0, trailThird = 0;
};
FieldLists g_Field;

// A float scaled to 0..255 and truncated; NaN and negatives give 0.
int32_t ToByte(float v) {
  if (!(v > 0)) return 0;
  return v >= 255.0f ? 255 : static_cast<int32_t>(v);
}

float RandomUnit() { return static_cast<float>(EngineRand()) / 32768.0f; }
// A fresh draw in [-1, 1).
float Signed() { return static_cast<float>(EngineRand()) / 16384.0f - 1.0f; }

template <typename T>
void Append(T*& head, T* item) {
  // Walks to the tail, so the cost grows with the list. The item must come with a null next and
  // prev, because neither is cleared here.
  if (!head) {
    head = item;
    return;
  }
  T* last = head;
  while (last->next) last = last->next;
  last->next = item;
  item->prev = last;
}

template <typename T>
void Unlink(T*& head, T* item) {
  // An item without a prev is taken to be the head, so passing one that is not in this list would
  // overwrite head with the item's own next.
  if (item->prev) {
    item->prev->next = item->next;
  } else {
    head = item->next;
  }
  if (item->next) item->next->prev = item->prev;
  item->prev = item->next = nullptr;
}

void ReleaseImage(GraphicObject*& image) {
  if (image) DestroyObjectRecord(image, 1);
  image = nullptr;
}

// The entry with the emitter's image, its screen rectangle and its colour.
ProjectedSprite Completed(const CSpriteEmitter& emitter, const ProjectedSprite& entry) {
  ProjectedSprite p = entry;
  // Project leaves the image and the rectangle unset, and they are filled in here. An image 64
  // wide at a sizeFactor of 0.5 gets a halfWidth of 16, so it spans x - 16 to x + 16.
  p.image = emitter.image;
  p.halfWidth = emitter.imageWidth * p.sizeFactor * 0.5f;
  p.halfHeight = emitter.imageHeight * p.sizeFactor * 0.5f;
  p.left = p.x - p.halfWidth;
  p.top = p.y - p.halfHeight;
  p.right = p.x + p.halfWidth;
  p.bottom = p.y + p.halfHeight;
  const uint32_t a = static_cast<uint32_t>(ToByte(p.alpha * 255.0f));
  // A nonzero draw mode carries the strength in all four channels, mode 0 in the top byte over
  // white. An alpha of 0.5 gives 127, so the colour is 0x7F7F7F7F or 0x7FFFFFFF.
  p.colour = (emitter.image && emitter.image->drawMode != 0) ? a * 0x01010101u : (a << 24) | 0xFFFFFFu;
  return p;
}

// The list in ascending distance; equal distances keep their arrival order.
void SortProjected() {
  FieldLists& f = g_Field;
  if (f.projectedSorted) return;
  // Small keys are sorted in place of the full records, which are then copied once each through
  // scratch. The index breaks ties, which gives std::sort the stable order it does not promise by
  // itself. The static buffers make the function unfit for overlapping calls.
  struct Key {
    float distance;
    int32_t index;
  };
  static Key keys[kProjectedSprites];
  static ProjectedSprite scratch[kProjectedSprites];
  for (int32_t i = 0; i < f.projectedCount; ++i) keys[i] = Key{f.projected[i].distance, i};
  std::sort(keys, keys + f.projectedCount, [](const Key& a, const Key& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
  });
  for (int32_t i = 0; i < f.projectedCount; ++i) scratch[i] = f.projected[keys[i].index];
  std::copy(scratch, scratch + f.projectedCount, f.projected);
  f.projectedSorted = true;
}

void UpdateSpriteWind() {
  FieldLists& f = g_Field;
  // The counter holds the wind steady between draws: when it is set to 9, the next nine updates
  // count down and the tenth draws again.
  if (f.windCounter > 0) {
    --f.windCounter;
    return;
  }
  const EmitterScene& s = g_EmitterScene;
  // Each axis gets its own point between windB and windA, so the two may be given in either order.
  for (int k = 0; k < 3; ++k) f.wind[k] = s.windB[k] + RandomUnit() * (s.windA[k] - s.windB[k]);
  f.windCounter = RandomInt(90) + 9;
}

void ProjectSpritesByCamera(const CSpriteCamera& camera) {
  for (CSpriteEmitter* e = g_Field.emitters; e; e = e->next) {
    if (!e->image) continue;
    // Only slots below liveCount are shown. A sprite past it may still be active and moving, but
    // it gets no entry.
    const int32_t live = std::min(e->liveCount, kEmitterSprites);
    for (int32_t i = 0; i < live; ++i) {
      const SpriteRecord& s = e->sprites[i];
      if (!s.active) continue;
      // Each camera that sees the sprite adds its own entry, so one sprite can be in the list
      // several times. The trail point is added even if the list was full and dropped the entry.
      ProjectedSprite entry{};
      if (camera.Project(s.pos, s.fade, e->imageWidth, e->imageHeight, &entry) < 0) continue;
      AddProjectedSprite(*e, entry);
      if (g_SpriteTrailsOn) AddTrailPoint(s.serial, Completed(*e, entry));
    }
  }
}

// The trail stops following its sprite.
void ForgetTrail(CSpriteTrail* t) {
  // The id must lead back to this very trail before the entry goes. A trail that was detached
  // carries a fresh id that is not in the table, so a second call does nothing.
  if (g_Field.trailsBySerial.Find(t->id) == t) g_Field.trailsBySerial.Erase(t->id);
}

void UnlinkTrail(CSpriteTrail* t) {
  // This has to come before Unlink, which clears t->prev.
  if (g_Field.lastTrail == t) g_Field.lastTrail = t->prev;
  Unlink(g_Field.trails, t);
}

void StepSpriteTrails() {
  if (!g_SpriteTrailsOn) return;
  for (CSpriteTrail* t = g_Field.trails; t;) {
    // Read before the delete below, which frees t and its links.
    CSpriteTrail* next = t->next;
    if (next) next->PrefetchYoungest();
    if (t->IsDone()) {
      // A trail can be done while the table still points to it. Leaving the entry would let the
      // next AddTrailPoint for that serial write into freed memory.
      ForgetTrail(t);
      UnlinkTrail(t);
      delete t;
    } else {
      // Runs after this frame's points are in, because Fade takes a trail without a new point as
      // one that has lost its sprite.
      t->Fade();
    }
    t = next;
  }
}

void DrawProjectedSprites(int pass) {
  SortProjected();
  const GraphicObject* bound = nullptr;
  EffectQuadBatch batch;
  const FieldLists& f = g_Field;
  for (int32_t i = 0; i < f.projectedCount; ++i) {
    const ProjectedSprite& p = f.projected[i];
    // Pass 1 takes the entries with front set, and any other pass value takes the rest, so each
    // entry with an image belongs to exactly one of passes 0 and 1.
    if ((p.front != 0) != (pass == 1) || !p.image) continue;
    if (p.image != bound) {
      // The quads gathered so far belong to the previous image, so they must go out before the
      // texture and draw mode change.
      batch.Flush();
      BindTexture(GetObjectTileTexture(p.image, 0));
      SetDrawMode(p.image->drawMode);
      bound = p.image;
    }
    const QuadRow& uv = p.image->current.geometry.uvs[0];
    // Corners run top left, top right, bottom left, bottom right, and the uv row is read with the
    // same index.
    const float xs[4] = {p.left, p.right, p.left, p.right};
    const float ys[4] = {p.top, p.top, p.bottom, p.bottom};
    ScreenVertex q[4];
    for (int k = 0; k < 4; ++k) q[k] = EffectVertex(xs[k], ys[k], p.colour, uv.x[k], uv.y[k], 1);
    batch.Add(q);
  }
}

// A camera operation by id from the motion queue: relative changes.
void AddCameraPosition(int32_t camera, float dx, float dy, float dz) { MoveSpriteCamera(camera, 0, dx, dy, dz); }
void AddCameraRotation(int32_t camera, float ax, float ay, float az) { RotateSpriteCamera(camera, 0, ax, ay, az); }
void AddCameraIntensity(int32_t camera, float delta) { SetSpriteCameraIntensity(camera, 0, delta); }

void WriteFloats(ByteWriter& out, const float* v, int n) {
  for (int i = 0; i < n; ++i) out.F32(v[i]);
}
bool ReadFloats(ByteReader& in, float* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!in.F32(v[i])) return false;
  }
  return true;
}

void WriteEmitterRecord(ByteWriter& out, const CSpriteEmitter& e) {
  // The fields and their order must match ReadEmitterRecord, and their total size must match
  // kEmitterRecordBytes, which the parser uses to check counts. The description is the live one,
  // so changes made by SetSpriteEmitterParam are saved too.
  const EmitterDescription& d = e.description;
  out.I32(e.id);
  out.FixedString(std::string(d.imageName, strnlen(d.imageName, sizeof d.imageName)), kEmitterNameBytes);
  out.I32(d.maxLive);
  WriteFloats(out, d.centre, 3);
  WriteFloats(out, d.box, 3);
  WriteFloats(out, d.baseVelocity, 3);
  out.F32(d.damping);
  out.F32(d.targetVy);
  out.F32(d.sizeScale);
  out.F32(d.turbulence);
  out.I32(d.intervalMin);
  out.I32(d.intervalMax);
}

bool ReadEmitterRecord(ByteReader& in, int32_t* id, EmitterDescription* d) {
  *d = EmitterDescription{};
  if (!in.I32(*id) || !in.Bytes(d->imageName, kEmitterNameBytes)) return false;
  // The name comes as a fixed number of raw bytes that may lack a terminator, so the last byte is
  // forced to zero.
  d->imageName[kEmitterNameBytes - 1] = 0;
  return in.I32(d->maxLive) && ReadFloats(in, d->centre, 3) && ReadFloats(in, d->box, 3) &&
         ReadFloats(in, d->baseVelocity, 3) && in.F32(d->damping) && in.F32(d->targetVy) && in.F32(d->sizeScale) &&
         in.F32(d->turbulence) && in.I32(d->intervalMin) && in.I32(d->intervalMax);
}

void WriteCameraRecord(ByteWriter& out, const CSpriteCamera& c) {
  // Only the settings are written. The matrix, far limit, size slope and focus depth are derived
  // from them again when CreateSpriteCamera applies the record.
  out.I32(c.id);
  WriteFloats(out, c.pos, 3);
  WriteFloats(out, c.angles, 3);
  // ReadCameraRecord picks these up by index, so the two orders must change together. Far end
  // comes before far start here, and far size before near size.
  const float rest[8] = {c.nearFadeStart, c.nearFadeFull, c.farFadeEnd, c.farFadeStart,
                         c.focalLength,   c.sizeFar,      c.sizeNear,   c.intensity};
  WriteFloats(out, rest, 8);
}

bool ReadCameraRecord(ByteReader& in, int32_t* id, CameraDescription* d) {
  float rest[8];
  if (!in.I32(*id) || !ReadFloats(in, d->position, 3) || !ReadFloats(in, d->angles, 3) || !ReadFloats(in, rest, 8)) {
    return false;
  }
  d->nearFadeStart = rest[0];
  d->nearFadeFull = rest[1];
  d->farFadeEnd = rest[2];
  d->farFadeStart = rest[3];
  d->focalLength = rest[4];
  d->sizeFar = rest[5];
  d->sizeNear = rest[6];
  d->intensity = rest[7];
  return true;
}

std::vector<ScreenVertex>& TrailScratch() {
  // Kept between calls so that its capacity is reused and a draw seldom has to allocate.
  static std::vector<ScreenVertex> scratch;
  return scratch;
}

// Most vertices one joined draw of trails takes: well inside what one draw
// call may carry.
constexpr int32_t kTrailBatchVertices = 16384;

struct TrailBatch {
  ScreenVertex vertices[kTrailBatchVertices];
  int32_t count = 0;
  GraphicObject* image = nullptr;
};

void FlushTrailBatch(TrailBatch& b) {
  // A strip of n vertices makes n - 2 triangles, so fewer than three draw nothing. The image stays
  // set after a flush, and the next trail with the same image just starts again at count 0.
  if (b.count >= 3 && b.image) {
    BindTexture(GetObjectTileTexture(b.image, 0));
    SetDrawMode(b.image->drawMode);
    gpu::DrawPrimitiveUP(gpu::kTriangleStrip, static_cast<uint32_t>(b.count - 2), b.vertices, sizeof(ScreenVertex));
  }
  b.count = 0;
}

// Every trail in list order; the strips of neighbours with one image go
// out as one joined strip, which draws the same picture in far fewer calls.
void DrawSpriteTrails() {
  static TrailBatch batch;
  TrailBatch& b = batch;
  b.count = 0;
  b.image = nullptr;
  for (const CSpriteTrail* t = g_Field.trails; t; t = t->next) {
    if (t->next) t->next->PrefetchStrip();
    const int32_t count = t->StripVertexCount();
    if (count == 0 || !t->image) continue;
    // The 2 is room for the joining vertices, counted here even if this trail would be the first
    // in the batch.
    if (count + 2 > kTrailBatchVertices) {
      // Too long to share a draw: on its own, as ever.
      FlushTrailBatch(b);
      t->Draw();
      continue;
    }
    if (t->image != b.image || b.count + count + 2 > kTrailBatchVertices) {
      FlushTrailBatch(b);
      b.image = t->image;
    }
    // Joins only when something is already in the batch, since AppendStrip reads the vertex just
    // before its target.
    b.count += t->AppendStrip(b.vertices + b.count, b.count > 0);
  }
  FlushTrailBatch(b);
}

}  // namespace

// --- emitters -------------------------------------------------------------

CSpriteEmitter::~CSpriteEmitter() { ReleaseImage(image); }

bool CSpriteEmitter::Load(const EmitterDescription& d) {
  // Loading is also how an existing emitter is given a new description: the old image goes, all
  // sprites are switched off and running is cleared, so the emitter must be started again.
  ReleaseImage(image);
  description = d;
  description.imageName[kEmitterNameBytes - 1] = 0;
  image = CreateObjectFromName(description.imageName, 0, nullptr, 0, 1, nullptr);
  if (image) {
    // Never in the object table: freed at once, never deferred.
    image->flags |= kObjectIsChild;
    ComputeObjectQuads(image);
    int32_t w = 0, h = 0;
    GetObjectSize(image, &w, &h);
    imageWidth = static_cast<float>(w);
    imageHeight = static_cast<float>(h);
  }
  for (SpriteRecord& s : sprites) s.active = 0;
  // The cap keeps liveCount within the sprites array. A negative maxLive is left as it is and
  // simply lets no sprite start.
  description.maxLive = std::min(description.maxLive, kEmitterSprites);
  liveCount = 0;
  running = 0;
  return image != nullptr;
}

void CSpriteEmitter::Spawn(SpriteRecord& s) {
  const EmitterDescription& d = description;
  s.fade = 1.0f;
  // The box is centred: a centre of 640 and a box of 100 give positions from 590 to 690. Velocity
  // and size below use a different spread, from half to one and a half times their base value.
  for (int k = 0; k < 3; ++k) s.pos[k] = (RandomUnit() - 0.5f) * d.box[k] + d.centre[k];
  for (int k = 0; k < 3; ++k) s.vel[k] = (RandomUnit() + 0.5f) * d.baseVelocity[k];
  for (float& w : s.wind) w = 0;
  s.size = (RandomUnit() + 0.5f) * d.sizeScale;
  // A fresh serial makes the reborn sprite start a trail of its own, instead of drawing a ribbon
  // from where the old one ended to the new position.
  s.serial = g_Field.serial++;
  s.life = lifetime;
  // The slot is ready but not yet shown; an update switches it on once its index is below
  // liveCount.
  s.active = 0;
}

void CSpriteEmitter::Start() {
  // An emitter that already runs keeps its sprites, so starting the whole field twice does not
  // reset it.
  if (running) return;
  for (SpriteRecord& s : sprites) Spawn(s);
  liveCount = 0;
  spawnTimer = 0;
  // With a threshold of 1 the first update launches a sprite at once; the random intervals apply
  // from then on.
  threshold = 1;
  running = 1;
}

void CSpriteEmitter::PreRoll(int32_t frames) {
  if (!running) return;
  const EmitterDescription& d = description;
  for (int32_t n = 0; n < frames; ++n) {
    // One more sprite goes live per frame here, whatever the intervals say, so the field fills
    // quickly. Wind, turbulence, life and fading play no part in these frames.
    if (liveCount < d.maxLive) ++liveCount;
    for (int i = 0; i < kEmitterSprites; ++i) {
      SpriteRecord& s = sprites[i];
      if (i < liveCount) {
        s.active = 1;
      } else if (!s.active) {
        continue;
      }
      for (int k = 0; k < 3; ++k) s.pos[k] += s.vel[k];
      if (s.pos[1] > kLeaveBelowY) {
        Spawn(s);
      } else {
        // Eases the fall towards its target: at a speed of 3 with target 5 and damping 0.1 the
        // next speed is 3.2.
        s.vel[1] += (d.targetVy - s.vel[1]) * d.damping;
      }
    }
  }
}

void UpdateSpriteEmitter(CSpriteEmitter& e, const float (&wind)[3]) {
  if (!e.running) return;
  const EmitterDescription& d = e.description;
  if (e.liveCount < d.maxLive) {
    // The timer runs only while there is room under maxLive, and a new random threshold is drawn
    // after each launch.
    if (++e.spawnTimer >= e.threshold) {
      ++e.liveCount;
      e.spawnTimer = 0;
      e.threshold = RandomInt(d.intervalMax - d.intervalMin + 1) + d.intervalMin;
    }
  }
  // Follows maxLive when it has been lowered. Sprites whose index is now past the count stay
  // active and keep moving until they have faded.
  if (e.liveCount > d.maxLive) e.liveCount = std::max(d.maxLive, 0);
  for (int i = 0; i < kEmitterSprites; ++i) {
    SpriteRecord& s = e.sprites[i];
    if (i < e.liveCount) {
      s.active = 1;
    } else if (!s.active) {
      continue;
    }
    // Uses the wind left by the previous update, as ApplySpriteWind runs at the end of the step.
    for (int k = 0; k < 3; ++k) s.pos[k] += s.wind[k] + s.vel[k];
    if (s.pos[1] > kLeaveBelowY || s.life <= 0) {
      // A sprite that has left the bottom or used up its life goes on moving while it loses 0.1 of
      // fade per update, so it takes about ten updates to vanish before it is spawned again.
      if (s.fade <= 0) {
        e.Spawn(s);
        // The rebirth gives its place back, and the spawn timer has to raise the count again.
        if (e.liveCount > 0) --e.liveCount;
        continue;
      }
      s.fade -= 0.1f;
    }
    --s.life;
    s.vel[1] += (d.targetVy - s.vel[1]) * d.damping;
    if (d.turbulence != 0) {
      // Sideways speeds are replaced outright while the fall speed is only nudged. With turbulence
      // 0.25 and a fall speed of 4, t is 1: x and z land in [-1, 1) and the fall speed between 3
      // and 5.
      const float t = d.turbulence * s.vel[1];
      s.vel[0] = Signed() * t;
      s.vel[2] = Signed() * t;
      s.vel[1] += Signed() * t;
    }
    ApplySpriteWind(s, wind);
  }
}

void ApplySpriteWind(SpriteRecord& s, const float (&wind)[3]) {
  // One factor serves all three axes, so the direction of the wind is kept; a larger sprite is
  // pushed harder. The pull closes a tenth of the gap per update: towards 3 it goes 0, 0.3, 0.57
  // if the factor stays equal.
  const float k = (RandomUnit() + 0.5f) * s.size;
  for (int a = 0; a < 3; ++a) s.wind[a] += (wind[a] * k - s.wind[a]) * 0.1f;
}

// --- cameras ----------------------------------------------------------------

void CSpriteCamera::SetPosition(int absolute, float x, float y, float z) {
  const float v[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) pos[k] = absolute ? v[k] : pos[k] + v[k];
  UpdateFocusDepth();
}

void CSpriteCamera::SetRotation(int absolute, float ax, float ay, float az) {
  const float v[3] = {ax, ay, az};
  for (int k = 0; k < 3; ++k) angles[k] = absolute ? v[k] : angles[k] + v[k];
  // The matrix is rebuilt from the summed angles, in radians, so repeated relative turns add no
  // error to the matrix itself. With all angles 0 it is the identity, and the depth of a point is
  // then its z offset from the camera.
  const float sa = std::sin(angles[0]), ca = std::cos(angles[0]);
  const float sb = std::sin(angles[1]), cb = std::cos(angles[1]);
  const float sc = std::sin(angles[2]), cc = std::cos(angles[2]);
  b[0] = cb * cc;
  b[1] = cb * sc;
  b[2] = -sb;
  b[3] = sa * sb * cc - ca * sc;
  b[4] = ca * cc + sa * sb * sc;
  b[5] = sa * cb;
  b[6] = ca * sb * cc + sa * sc;
  b[7] = ca * sb * sc - sa * cc;
  b[8] = ca * cb;
  UpdateFocusDepth();
}

// The focus point's depth along the same axis that sprite depths use, so
// that the front and back passes split at the focus however the camera turns.
void CSpriteCamera::UpdateFocusDepth() {
  // The focus is read at the moment of the call. After a change to the scene's focus, a camera
  // keeps its old focusDepth until it is moved or turned.
  const float* f = g_EmitterScene.focus;
  focusDepth = (f[0] - pos[0]) * b[2] + (f[1] - pos[1]) * b[5] + (f[2] - pos[2]) * b[8];
}

// A constant size (equal sizes at both ends) has no vanishing distance: the
// far limit is then the far fade end and the size stays flat.
void CSpriteCamera::SetFades(float ns, float fe, float nf, float fs, float sn, float sf, float focal) {
  nearFadeStart = ns;
  farFadeEnd = fe;
  nearFadeFull = nf;
  farFadeStart = fs;
  sizeNear = sn;
  sizeFar = sf;
  focalLength = focal;
  if (sf != 0 && sn != sf) {
    // The size falls in a straight line through sizeNear at the near fade start and sizeFar at the
    // far fade end, and farLimit is where it reaches 0. With ns 100, fe 1100, sn 1 and sf 0.5 the
    // limit is 2100 and the slope 0.0005, so at 1100 the size is 1000 * 0.0005 = 0.5.
    farLimit = (fe * sn - ns * sf) / (sn - sf);
    sizeSlope = farLimit != ns ? sn / (farLimit - ns) : 0.0f;
  } else {
    // With a far size of 0 the size reaches 0 right at the far fade end, so that is the limit.
    farLimit = fe;
    sizeSlope = sn == sf ? 0.0f : (farLimit != ns ? sn / (farLimit - ns) : 0.0f);
  }
}

void CSpriteCamera::SetIntensity(int absolute, float value) { intensity = absolute ? value : intensity + value; }

int CSpriteCamera::Project(const float (&p)[3], float fade, float w, float h, ProjectedSprite* out) const {
  // Returns -1 for a sprite that is not to be drawn, and otherwise the front flag. The entry is
  // written only after the last rejection, so on -1 it is untouched.
  float alpha = intensity * fade;
  if (alpha <= 0) return -1;
  const float dx = p[0] - pos[0], dy = p[1] - pos[1], dz = p[2] - pos[2];
  const float m = dx * b[0] + dy * b[3] + dz * b[6];
  const float l = dx * b[1] + dy * b[4] + dz * b[7];
  const float o = fixedDepthMode ? fixedDepth : dx * b[2] + dy * b[5] + dz * b[8];
  // A fixed depth of 0 has no projection either.
  if (o <= 0 && (!fixedDepthMode || o == 0)) return -1;
  // Size and sorting go by the straight distance r, while the fades and the front flag go by the
  // depth o. A fixed depth skips the far limit, so r may exceed it there.
  const float r = std::sqrt(m * m + l * l + o * o);
  if (!fixedDepthMode && r > farLimit) return -1;
  // A point straight ahead lands on (640, 360). With a focal length of 1000, an offset of 200 at
  // depth 500 gives 400 + 640 = 1040.
  const float sx = m * focalLength / o + 640.0f;
  const float sy = l * focalLength / o + 360.0f;
  // The test uses the full image size at sizeNear, twice the half extent that Completed would
  // give, and a further border of 50, so sprites partly on screen are kept.
  const float wn = sizeNear * w, hn = sizeNear * h;
  if (sx - wn >= 1330.0f || sx + wn < -50.0f || sy - hn >= 770.0f || sy + hn < -50.0f) return -1;
  // A fade whose two depths coincide is a hard edge.
  if (o <= nearFadeFull) {
    // From 0 at the start to 1 at the full depth: with 100 and 200, a depth of 150 gives 0.5.
    // Nearer than the start the factor is negative and the check below drops the sprite.
    alpha *= nearFadeFull != nearFadeStart ? (o - nearFadeStart) / (nearFadeFull - nearFadeStart)
                                           : (o > nearFadeStart ? 1.0f : 0.0f);
  } else if (o >= farFadeStart) {
    alpha *=
        farFadeEnd != farFadeStart ? (farFadeEnd - o) / (farFadeEnd - farFadeStart) : (o < farFadeEnd ? 1.0f : 0.0f);
  }
  if (alpha <= 0) return -1;
  out->used = 1;
  out->front = o < focusDepth ? 1 : 0;
  out->x = sx;
  out->y = sy;
  out->distance = r;
  out->alpha = alpha;
  // Beyond farLimit, which a fixed depth allows, this can go negative; AddPoint skips such
  // entries.
  out->sizeFactor = (farLimit - r) * sizeSlope;
  // A zero slope stands for a constant size, which the product above would turn into 0.
  if (sizeSlope == 0) out->sizeFactor = sizeNear;
  return out->front;
}

// --- trails -------------------------------------------------------------------

void CSpriteTrail::Detach() { ForgetTrail(this); }

namespace {

// Buffers of finished trails kept for the next ones: the field starts tens
// of trails in some frames, each needing tens of kilobytes, and a buffer
// given back to the system costs a page fault a page when it is taken again.
struct TrailBuffers {
  ScreenVertex* strip;
  ProjectedSprite* points;
  int32_t pointCapacity;
};
constexpr int kSpareTrailBuffers = 512;
TrailBuffers g_SpareTrailBuffers[kSpareTrailBuffers];
int g_SpareTrailCount = 0;

bool TakeSpareBuffers(int32_t pointCapacity, ScreenVertex** strip, ProjectedSprite** points) {
  for (int i = g_SpareTrailCount - 1; i >= 0; --i) {
    // The buffers carry no other size information, so only an exact match of the capacity will do.
    // The search starts with the buffers returned last.
    if (g_SpareTrailBuffers[i].pointCapacity != pointCapacity) continue;
    *strip = g_SpareTrailBuffers[i].strip;
    *points = g_SpareTrailBuffers[i].points;
    // The last entry fills the gap, which keeps the used entries together at the front.
    g_SpareTrailBuffers[i] = g_SpareTrailBuffers[--g_SpareTrailCount];
    return true;
  }
  return false;
}

void FreeSpareTrailBuffers() {
  while (g_SpareTrailCount > 0) {
    TrailBuffers& b = g_SpareTrailBuffers[--g_SpareTrailCount];
    delete[] b.strip;
    delete[] b.points;
  }
}

// The fade step of each age from the fade start up to the fade end, as
// MulDiv gives it: every trail shares the two ages, and a division for each
// point of each trail was most of the fade's time. Null for ages too far
// apart to keep, which are worked out point by point.
constexpr int32_t kFadeStepAges = 4096;
// The table holds one pair of ages at a time and is rebuilt when another pair is asked for. For an
// end of 60 and a start of 20, age 20 gives 255 and age 52 gives 8 * 255 / 40 = 51.
const int32_t* FadeSteps(int32_t fadeEnd, int32_t fadeStart) {
  static int32_t steps[kFadeStepAges];
  static int32_t end = 0, start = 0;
  static bool made = false;
  if (fadeStart < 0 || fadeEnd <= fadeStart || fadeEnd - fadeStart > kFadeStepAges) return nullptr;
  if (!made || end != fadeEnd || start != fadeStart) {
    for (int32_t age = fadeStart; age < fadeEnd; ++age) {
      steps[age - fadeStart] = MulDiv(fadeEnd - age, 255, fadeEnd - fadeStart);
    }
    end = fadeEnd;
    start = fadeStart;
    made = true;
  }
  return steps;
}

}  // namespace

CSpriteTrail::~CSpriteTrail() {
  // Ownership of both buffers passes to the spare list when there is room, so
  // FreeSpareTrailBuffers must run after the last trail is deleted to release them all.
  if (strip && points && g_SpareTrailCount < kSpareTrailBuffers) {
    g_SpareTrailBuffers[g_SpareTrailCount++] = TrailBuffers{strip, points, pointCapacity};
    return;
  }
  delete[] strip;
  delete[] points;
}

// The history and the strip sit in buffers several windows long: a full
// trail slides its window down one point per frame and moves it back to the
// top only when it reaches the bottom, so that a point costs no copy of the
// whole trail.
bool CSpriteTrail::Init(int32_t len, int32_t thirdValue, int32_t fadeEnd, int32_t fadeStart) {
  if (len < 1 || len > (1 << 20)) return false;
  // Buffers from an earlier Init are kept only if their capacity fits the new length.
  if (pointCapacity != kTrailWindows * (len + 1)) {
    delete[] strip;
    delete[] points;
    strip = nullptr;
    points = nullptr;
  }
  pointCapacity = kTrailWindows * (len + 1);
  // Not cleared: nothing is read before it is written (the used points and
  // the written strip are known by the write positions).
  if (!strip && !points && !TakeSpareBuffers(pointCapacity, &strip, &points)) {
    strip = new (std::nothrow) ScreenVertex[static_cast<size_t>(2 * pointCapacity + 10)];
    points = new (std::nothrow) ProjectedSprite[static_cast<size_t>(pointCapacity)];
  }
  if (!strip || !points) return false;
  // The window of len + 1 points starts at the bottom of the buffer and is filled from its last
  // index towards 0, so the newest point has the lowest index. The strip's pair for point i sits
  // at 2 * i.
  base = pointCapacity - (len + 1);
  length = len;
  vertexCount = 2 * len;
  third = thirdValue;
  fadeEndAge = fadeEnd;
  fadeStartAge = fadeStart;
  stripWrite = 2 * len - 2;
  pointWrite = len;
  segments = 0;
  pointsAdded = 0;
  return true;
}

// Two opposite corners of each end's rectangle, chosen by the direction of
// travel so that the ribbon keeps its width.
void CSpriteTrail::WriteSegment(int32_t at, const ProjectedSprite& now, const ProjectedSprite& before) {
  // Travel from (100, 100) to (110, 120) gives 20 * 10 > 0, so the top right and bottom left
  // corners are used, which lie across that direction. No movement counts as not rising.
  const bool rising = (now.y - before.y) * (now.x - before.x) > 0;
  const ProjectedSprite* ends[2] = {&now, &before};
  for (int e = 0; e < 2; ++e) {
    const ProjectedSprite& p = *ends[e];
    // The older end is written again too, with its full colour and the new corner choice. Fade,
    // which runs later in the same update, has to dim it again if it is old enough.
    ScreenVertex* v = &Vertex(at + 2 * e);
    if (rising) {
      v[0] = ScreenVertex{p.right, p.top, 0, 1.0f, p.colour, 0, 1, 0};
      v[1] = ScreenVertex{p.left, p.bottom, 0, 1.0f, p.colour, 0, 0, 1};
    } else {
      v[0] = ScreenVertex{p.left, p.top, 0, 1.0f, p.colour, 0, 0, 0};
      v[1] = ScreenVertex{p.right, p.bottom, 0, 1.0f, p.colour, 0, 1, 1};
    }
  }
}

void CSpriteTrail::AddPoint(const ProjectedSprite& entry) {
  addedThisFrame = 1;
  // The frame has been marked by now, so a sprite with a negative size keeps its trail attached
  // without adding a point.
  if (entry.sizeFactor < 0) return;
  ProjectedSprite point = entry;
  point.used = 1;
  point.age = 0;
  if (pointWrite >= 0) {
    Point(pointWrite) = point;
    // The first point has nothing to connect to. With a length of 3 the points go to 3, 2, 1, 0
    // and the segments to vertices 4, 2, 0, after which the window is full.
    if (pointsAdded > 0) {
      WriteSegment(stripWrite, Point(pointWrite), Point(pointWrite + 1));
      stripWrite -= 2;
      ++segments;
    }
    --pointWrite;
  } else {
    // Full: the oldest point falls off the end and the new one goes first.
    if (base == 0) {
      // Both buffers must move by the same number of points, or the vertex pairs would no longer
      // match their points. kTrailWindows has to be at least 2: with 1, top would be 0 and the
      // step below would take base negative.
      const int32_t top = pointCapacity - (length + 1);
      std::memmove(&points[top], &points[0], sizeof(ProjectedSprite) * static_cast<size_t>(length + 1));
      std::memmove(&strip[2 * top], &strip[0], sizeof(ScreenVertex) * static_cast<size_t>(2 * length + 2));
      base = top;
    }
    // Moving the window by one turns the former Point(0) into Point(1) and leaves the oldest point
    // outside. The segment count stays at its maximum.
    --base;
    Point(0) = point;
    WriteSegment(0, Point(0), Point(1));
  }
  ++pointsAdded;
}

void CSpriteTrail::Fade() {
  // No point this frame means the sprite was not projected. The trail leaves the table and takes
  // an unused serial, so a sprite that comes back into view starts a new trail while this one
  // fades out.
  if (!addedThisFrame && !detached) {
    Detach();
    id = g_Field.serial++;
    detached = 1;
  }
  addedThisFrame = 0;
  if (pointsAdded == 0) return;
  const int32_t* steps = FadeSteps(fadeEndAge, fadeStartAge);
  for (int32_t i = FirstPoint(); i <= length; ++i) {
    ProjectedSprite& p = Point(i);
    // Ages rise from the newest point to the oldest, so everything after the first expired point
    // has expired as well.
    if (!p.used) break;
    if (p.age >= fadeStartAge) {
      const int32_t step = steps && p.age < fadeEndAge ? steps[p.age - fadeStartAge]
                                                       : MulDiv(fadeEndAge - p.age, 255, fadeEndAge - fadeStartAge);
      // The step is scaled by the point's own alpha: a step of 51 at alpha 0.5 gives 25, a grey of
      // 0xFF191919. Younger points keep the colour WriteSegment gave them.
      const int32_t g = ToByte(static_cast<float>(step) * p.alpha);
      const uint32_t grey = 0xFF000000u | static_cast<uint32_t>(g) * 0x010101u;
      Vertex(2 * i).diffuse = grey;
      Vertex(2 * i + 1).diffuse = grey;
    }
    if (++p.age >= fadeEndAge) p.used = 0;
  }
}

// The first lines a fade or a draw of the trail reads: the walk over the
// trails jumps from buffer to buffer, where the processor's own prefetch
// starts late.
void CSpriteTrail::PrefetchYoungest() const {
  if (!points) return;
  const int32_t first = base + FirstPoint();
  for (int32_t i = 0; i < 8 && first + i < pointCapacity; ++i) __builtin_prefetch(&points[first + i]);
  // The last argument asks for the lines in order to write, as Fade stores colours there.
  for (int32_t i = 0; i < 16 && 2 * first + i < 2 * pointCapacity; i += 2) __builtin_prefetch(&strip[2 * first + i], 1);
}

void CSpriteTrail::PrefetchStrip() const {
  if (!strip || segments <= 0) return;
  const ScreenVertex* first = &strip[2 * base + stripWrite + 2];
  for (int32_t i = 0; i < 32 && i < 2 * segments + 2; i += 2) __builtin_prefetch(&first[i]);
}

bool CSpriteTrail::IsDone() const {
  // A trail of no or one point has no strip to fade, so it ends as soon as it has lost its sprite.
  if (pointsAdded < 2) return detached != 0;
  // The youngest point expires last, so when it is unused the whole trail is.
  return !points[base + FirstPoint()].used;
}

int32_t CSpriteTrail::AppendStrip(ScreenVertex* to, bool join) const {
  const int32_t count = StripVertexCount();
  if (count == 0 || !image) return 0;
  const ScreenVertex* first = &strip[2 * base + stripWrite + 2];
  int32_t written = 0;
  if (join) {
    // Repeating the previous last vertex and the new first one gives four triangles of zero area,
    // which link the strips without drawing anything. The first copy was mapped to the screen when
    // its own strip was added, so only the second needs it. The target must have room for two more
    // vertices than the strip.
    to[0] = to[-1];
    to[1] = first[0];
    MapVerticesToScreen(to + 1, 1);
    to += 2;
    written = 2;
  }
  std::memcpy(to, first, sizeof(ScreenVertex) * static_cast<size_t>(count));
  MapVerticesToScreen(to, static_cast<size_t>(count));
  return written + count;
}

void CSpriteTrail::Draw() const {
  if (segments <= 0 || !image) return;
  const int32_t count = 2 * segments + 2;
  std::vector<ScreenVertex>& v = TrailScratch();
  v.resize(static_cast<size_t>(count));
  // stripWrite points at the next free segment, so the newest vertices begin two further on. The
  // copy leaves the stored strip in unmapped coordinates for later frames.
  const ScreenVertex* first = &strip[2 * base + stripWrite + 2];
  for (int32_t i = 0; i < count; ++i) {
    v[static_cast<size_t>(i)] = first[i];
    v[static_cast<size_t>(i)].x = MapXToScreen(first[i].x);
    v[static_cast<size_t>(i)].y = MapYToScreen(first[i].y);
  }
  BindTexture(GetObjectTileTexture(image, 0));
  SetDrawMode(image->drawMode);
  gpu::DrawPrimitiveUP(gpu::kTriangleStrip, static_cast<uint32_t>(2 * segments), v.data(), sizeof(ScreenVertex));
}

// --- the field --------------------------------------------------------------

EmitterScene* GetEmitterScene() { return &g_EmitterScene; }

CSpriteEmitter* FindSpriteEmitter(int32_t id) {
  for (CSpriteEmitter* e = g_Field.emitters; e; e = e->next) {
    if (e->id == id) return e;
  }
  return nullptr;
}

int32_t GetSpriteEmitterCount() { return g_Field.emitterCount; }
int32_t GetSpriteCameraCount() { return g_Field.cameraCount; }

bool CreateSpriteEmitter(int32_t id, const EmitterDescription& description) {
  // A known id reloads that emitter in place. If the image cannot be made, the result is false but
  // the emitter stays in the list, where projection passes over it.
  CSpriteEmitter* e = FindSpriteEmitter(id);
  if (!e) {
    e = new (std::nothrow) CSpriteEmitter();
    if (!e) return false;
    e->id = id;
    Append(g_Field.emitters, e);
    ++g_Field.emitterCount;
  }
  return e->Load(description);
}

bool SetSpriteEmitterParam(int32_t id, int32_t kind, int32_t p1, int32_t p2, int32_t p3) {
  CSpriteEmitter* e = FindSpriteEmitter(id);
  if (!e) return false;
  EmitterDescription& d = e->description;
  if (kind == 1) {
    d.intervalMin = p1;
    d.intervalMax = p2;
    // Redrawn at once so that the wait already under way follows the new interval; the timer
    // itself is not set back.
    e->threshold = RandomInt(p2 - p1 + 1) + p1;
    return true;
  }
  if (kind == 2) {
    // The values come in thousandths: 1500 means 1.5. Sprites already in flight keep their speed,
    // and the new base counts from their next spawn.
    d.baseVelocity[0] = static_cast<float>(p1) / 1000.0f;
    d.baseVelocity[1] = static_cast<float>(p2) / 1000.0f;
    d.baseVelocity[2] = static_cast<float>(p3) / 1000.0f;
  }
  return false;
}

void StartSpriteEmitters() {
  for (CSpriteEmitter* e = g_Field.emitters; e; e = e->next) e->Start();
  g_SpriteFieldRunning = 1;
  // Makes the first update draw a wind instead of waiting out an old countdown.
  g_Field.windCounter = 0;
}

void AdvanceSpriteEmitters(int32_t frames) {
  for (CSpriteEmitter* e = g_Field.emitters; e; e = e->next) e->PreRoll(frames);
}

bool CreateSpriteCamera(int32_t id, const CameraDescription& d) {
  CSpriteCamera* c = FindSpriteCamera(id);
  if (!c) {
    c = new (std::nothrow) CSpriteCamera();
    if (!c) return false;
    c->id = id;
    Append(g_Field.cameras, c);
    ++g_Field.cameraCount;
  }
  // For a known id this replaces the settings of the existing camera but leaves its fixed depth
  // alone. Rotation follows position, so the final focus depth is computed with both new values.
  c->SetPosition(1, d.position[0], d.position[1], d.position[2]);
  c->SetRotation(1, d.angles[0], d.angles[1], d.angles[2]);
  c->SetFades(d.nearFadeStart, d.farFadeEnd, d.nearFadeFull, d.farFadeStart, d.sizeNear, d.sizeFar, d.focalLength);
  c->SetIntensity(1, d.intensity);
  return true;
}

CSpriteCamera* FindSpriteCamera(int32_t id) {
  for (CSpriteCamera* c = g_Field.cameras; c; c = c->next) {
    if (c->id == id) return c;
  }
  return nullptr;
}

bool MoveSpriteCamera(int32_t id, int absolute, float x, float y, float z) {
  CSpriteCamera* c = FindSpriteCamera(id);
  if (!c) return false;
  c->SetPosition(absolute, x, y, z);
  return true;
}

bool RotateSpriteCamera(int32_t id, int absolute, float x, float y, float z) {
  CSpriteCamera* c = FindSpriteCamera(id);
  if (!c) return false;
  c->SetRotation(absolute, x, y, z);
  return true;
}

bool SetSpriteCameraIntensity(int32_t id, int absolute, float value) {
  CSpriteCamera* c = FindSpriteCamera(id);
  if (!c) return false;
  c->SetIntensity(absolute, value);
  return true;
}

bool SetSpriteCameraFixedDepth(int32_t id, int32_t mode, float depth) {
  CSpriteCamera* c = FindSpriteCamera(id);
  if (!c) return false;
  c->fixedDepthMode = mode;
  c->fixedDepth = depth;
  return true;
}

void EnableSpriteTrails(int32_t length, int32_t fadeEndAge, int32_t fadeStartAge) {
  // Existing trails were sized for the old length. This call also turns trails off, so the flag
  // can only be set after it.
  FreeSpriteTrails();
  g_Field.trailLength = length;
  g_Field.trailFadeEnd = fadeEndAge;
  g_Field.trailFadeStart = fadeStartAge;
  g_Field.trailThird = 0;
  g_SpriteTrailsOn = 1;
}

int32_t GetSpriteTrailCount() {
  int32_t n = 0;
  for (CSpriteTrail* t = g_Field.trails; t; t = t->next) ++n;
  return n;
}

void FreeSpriteEmittersAndCameras() {
  FieldLists& f = g_Field;
  while (f.emitters) {
    CSpriteEmitter* e = f.emitters;
    Unlink(f.emitters, e);
    delete e;
  }
  while (f.cameras) {
    CSpriteCamera* c = f.cameras;
    Unlink(f.cameras, c);
    delete c;
  }
  f.emitterCount = 0;
  f.cameraCount = 0;
  g_SpriteFieldRunning = 0;
  // The entries still name images that were released with the emitters above.
  f.projectedCount = 0;
  f.projectedSorted = true;
}

void FreeSpriteTrails() {
  // The table goes first because its pointers would be left dangling by the deletes below.
  g_Field.trailsBySerial.Clear();
  while (g_Field.trails) {
    CSpriteTrail* t = g_Field.trails;
    UnlinkTrail(t);
    delete t;
  }
  // Must follow the loop, whose deletes put the trails' buffers on the spare list.
  FreeSpareTrailBuffers();
  g_SpriteTrailsOn = 0;
}

void FreeEmitterField() {
  FreeSpriteTrails();
  FreeSpriteEmittersAndCameras();
}

int32_t GetProjectedSpriteCount() { return g_Field.projectedCount; }

const ProjectedSprite* GetProjectedSprites() {
  // The array is reused by the next update, so the pointer shows this frame's entries until then.
  SortProjected();
  return g_Field.projected;
}

// Appends the entry with its rectangle and colour; the list is put in order
// of distance before anyone reads it. A full list drops the entry.
void AddProjectedSprite(const CSpriteEmitter& emitter, const ProjectedSprite& entry) {
  FieldLists& f = g_Field;
  if (f.projectedCount >= kProjectedSprites) return;
  f.projected[f.projectedCount++] = Completed(emitter, entry);
  f.projectedSorted = false;
}

void AddTrailPoint(int32_t serial, const ProjectedSprite& entry) {
  FieldLists& f = g_Field;
  if (CSpriteTrail* found = f.trailsBySerial.Find(serial)) {
    found->AddPoint(entry);
    return;
  }
  CSpriteTrail* t = new (std::nothrow) CSpriteTrail();
  if (!t) return;
  // If memory or the length does not allow a trail, the point is dropped and the next frame tries
  // again.
  if (!t->Init(f.trailLength, f.trailThird, f.trailFadeEnd, f.trailFadeStart)) {
    delete t;
    return;
  }
  t->id = serial;
  // Borrowed from the emitter, not owned; the destructor does not release it.
  t->image = entry.image;
  if (f.lastTrail) {
    f.lastTrail->next = t;
    t->prev = f.lastTrail;
  } else {
    f.trails = t;
  }
  f.lastTrail = t;
  f.trailsBySerial.Set(serial, t);
  t->AddPoint(entry);
}

void UpdateEmitterField() {
  FieldLists& f = g_Field;
  // Without an emitter or a camera nothing advances, and the projected list stays as the last
  // update left it.
  if (!g_SpriteFieldRunning || !f.emitters || !f.cameras) return;
  UpdateSpriteWind();
  f.projectedCount = 0;
  f.projectedSorted = true;
  // All emitters move before the first camera looks, so every camera sees the same positions.
  for (CSpriteEmitter* e = f.emitters; e; e = e->next) UpdateSpriteEmitter(*e, f.wind);
  for (CSpriteCamera* c = f.cameras; c; c = c->next) {
    if (c->intensity > 0) ProjectSpritesByCamera(*c);
  }
  SortProjected();
  StepSpriteTrails();
}

void DrawEmitterField(int pass) {
  // Trails are drawn first in pass 0 and so lie beneath the sprites of both passes if pass 0 is
  // drawn first.
  if (pass == 0 && g_SpriteTrailsOn) DrawSpriteTrails();
  DrawProjectedSprites(pass);
}

uint32_t SaveEmitterField(ByteWriter* out) {
  const FieldLists& f = g_Field;
  const uint32_t size =
      EmitterFieldSaveBlock::Bytes(static_cast<uint32_t>(f.emitterCount), static_cast<uint32_t>(f.cameraCount));
  // Without a writer the call only reports the size, so a caller can ask for it beforehand.
  if (!out) return size;
  const size_t before = out->Size();
  out->U32(g_SpriteFieldRunning ? 1 : 0);
  WriteFloats(*out, g_EmitterScene.windA, 3);
  WriteFloats(*out, g_EmitterScene.windB, 3);
  WriteFloats(*out, g_EmitterScene.focus, 3);
  out->U32(static_cast<uint32_t>(f.emitterCount));
  for (const CSpriteEmitter* e = f.emitters; e; e = e->next) WriteEmitterRecord(*out, *e);
  out->U32(static_cast<uint32_t>(f.cameraCount));
  for (const CSpriteCamera* c = f.cameras; c; c = c->next) WriteCameraRecord(*out, *c);
  return static_cast<uint32_t>(out->Size() - before);
}

bool ParseEmitterFieldBlock(ByteReader& in, EmitterFieldRecords* out) {
  EmitterFieldRecords& r = *out;
  uint32_t emitterCount = 0, cameraCount = 0;
  if (!in.U32(r.running) || r.running > 1 || !ReadFloats(in, r.scene.windA, 3) || !ReadFloats(in, r.scene.windB, 3) ||
      !ReadFloats(in, r.scene.focus, 3) || !in.U32(emitterCount)) {
    return false;
  }
  // The count is checked against the bytes left before the resize, so a damaged count cannot ask
  // for a huge allocation. With room for 3 records, a count of 4 is refused.
  if (emitterCount > in.Remaining() / kEmitterRecordBytes) return false;
  r.emitters.resize(emitterCount);
  for (EmitterFieldRecords::Emitter& e : r.emitters) {
    if (!ReadEmitterRecord(in, &e.id, &e.description)) return false;
  }
  if (!in.U32(cameraCount) || cameraCount > in.Remaining() / kCameraRecordBytes) return false;
  r.cameras.resize(cameraCount);
  for (EmitterFieldRecords::Camera& c : r.cameras) {
    if (!ReadCameraRecord(in, &c.id, &c.description)) return false;
  }
  return true;
}

// Sprites are not saved: a restored field starts its emitters afresh.
bool RestoreEmitterField(ByteReader& in) {
  EmitterFieldRecords records;
  // The whole block is read before anything is freed, so a bad block leaves the running field as
  // it was.
  if (!ParseEmitterFieldBlock(in, &records)) return false;
  FreeSpriteEmittersAndCameras();
  // Has to precede the cameras, which take their focus depth from this scene as they are created.
  g_EmitterScene = records.scene;
  for (const EmitterFieldRecords::Emitter& e : records.emitters) CreateSpriteEmitter(e.id, e.description);
  for (const EmitterFieldRecords::Camera& c : records.cameras) CreateSpriteCamera(c.id, c.description);
  // Comes last because loading an emitter clears its running flag.
  if (records.running) StartSpriteEmitters();
  return true;
}

void RegisterSpriteFieldHooks() {
  g_RenderHooks.updateEmitterField = &UpdateEmitterField;
  g_RenderHooks.drawEmitterField = &DrawEmitterField;
  g_RenderHooks.freeSpriteEmittersAndCameras = &FreeSpriteEmittersAndCameras;
  g_RenderHooks.freeEmitterField = &FreeEmitterField;
  g_MotionHooks.addCameraPosition = &AddCameraPosition;
  g_MotionHooks.addCameraRotation = &AddCameraRotation;
  g_MotionHooks.addCameraIntensity = &AddCameraIntensity;
}

void ResetSpriteFieldState() {
  FreeEmitterField();
  FieldLists& f = g_Field;
  g_EmitterScene = EmitterScene{};
  for (float& w : f.wind) w = 0;
  f.windCounter = 0;
  // Serials can start again at 0 because the trails and their table were cleared first, so no old
  // trail can match a new sprite.
  f.serial = 0;
  f.trailLength = f.trailFadeStart = f.trailFadeEnd = f.trailThird = 0;
}
