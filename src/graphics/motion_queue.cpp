// The motion queue: slots added per track, started together, advanced once
// a frame by differences, finished, stopped per object and retargeted when
// an object is replaced.
#include "graphics/motion_queue.h"

#include <cmath>
#include <new>

#include "base/layer_priorities.h"
#include "base/shared_routines.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"

// Moves, fades, zooms, turns and shakes graphic objects over time, and reaches text windows,
// cameras and sound effects through g_MotionHooks. An adder takes a slot from AllocSlot and stores
// the wanted change; Start lays the slots out in time, and UpdateMotionQueue then steps the
// tracks, calling InitSlotStart when a slot is reached, ApplyFrame while it runs and ApplySlotEnd
// when its time is up. Computed values go through ApplyDelta, which hands the target just the
// difference from the slot's last values; flashes and sound cues act directly. A slot takes a
// reference on an object that has a reference list, and must give it back before it is deleted.
MotionHooks g_MotionHooks = {};

namespace {

constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.2831855f;
// The slot duration of a whole-queue slot on a queue without a time limit.
constexpr uint32_t kUntimed = 0xFFFFFFFFu;

float Radians(float degrees) { return degrees * 2.0f * kPi / 360.0f; }

// Into (-360, 360).
float ReduceTurn(float degrees) {
  // Infinity would keep the loops below running for ever, and NaN would pass through to the sine
  // and cosine.
  if (!std::isfinite(degrees)) return 0.0f;
  // Taking 360 from a large enough float leaves it unchanged, so big values go to fmod instead of
  // the loops. Smaller ones step down: 800 becomes 440, then 80.
  if (std::fabs(degrees) > 1.0e6f) return std::fmod(degrees, 360.0f);
  while (degrees >= 360.0f) degrees -= 360.0f;
  while (degrees <= -360.0f) degrees += 360.0f;
  return degrees;
}

// The divisor must not be 0; ApplyFrame is reached only with t < d, which ensures it. With an
// untimed slot's d the value hardly moves: a change of 100 is about 0.0002 after 10 seconds.
float Linear(float start, float change, uint32_t t, uint32_t d) {
  return start + change * static_cast<float>(t) / static_cast<float>(d);
}

// change x t / d rounded half away from zero, with t and d unsigned: an
// untimed slot's 0xFFFFFFFF must never read as -1 and run backwards.
int32_t ScaleByTime(int32_t change, uint32_t t, uint32_t d) {
  // With no time to spread it over, the whole change counts as done.
  if (d == 0) return change;
  const __int128 product = static_cast<__int128>(change) * t;
  const __int128 half = d / 2;
  // Integer division cuts towards zero, so half the divisor is added to the size and the sign put
  // back after. For change -5, t 1 and d 2 that is -((5 + 1) / 2) = -3, and +5 gives 3.
  const __int128 q = product >= 0 ? (product + half) / d : -((-product + half) / d);
  return static_cast<int32_t>(static_cast<int64_t>(q));
}

// The sum is taken unsigned because signed overflow is undefined in C++; a value past the end of
// the range wraps.
int32_t TimeScaled(int32_t start, int32_t change, uint32_t t, uint32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(ScaleByTime(change, t, d)));
}

// Unsigned subtraction keeps time differences right when the clock passes the top of int32_t: from
// 2147483638 to -2147483638 is 20 ms.
int32_t Diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Start + R(a) v - v, with R(a)(x, y) = (x cos a + y sin a, y cos a - x sin a).
void TurnAbout(const float* start, float vx, float vy, float degrees, float* out) {
  // Taking v off again at the end makes a turn of 0 degrees give back start itself, so the path
  // begins where the object stands.
  const float a = Radians(degrees);
  const float c = std::cos(a), s = std::sin(a);
  out[0] = start[0] + (vx * c + vy * s) - vx;
  out[1] = start[1] + (vy * c - vx * s) - vy;
}

// Picks the types whose start values are the object's x and y, which InitSlotStart reads ahead of
// its own switch.
bool IsPositionType(int32_t type) {
  switch (type) {
    case kMotionMove:
    case kMotionAccelerate:
    case kMotionMoveWithVelocity:
    case kMotionRotateAround:
    case kMotionOrbitTo:
    case kMotionQuadBezier:
    case kMotionCubicBezier:
    case kMotionShake:
    case kMotionShakeFreq: return true;
    default: return false;
  }
}

}  // namespace

// Reset is needed here because slots and current have no initial values in the class; relative
// keeps its default of 0.
CMotionQueue::CMotionQueue() { Reset(); }

CMotionQueue::CMotionQueue(int32_t relativeFlag) {
  Reset();
  relative = relativeFlag;
}

CMotionQueue* CMotionQueue::CMotionQueueRelative(int32_t relativeFlag) {
  // The result is null when memory runs out, since this form of new does not throw.
  return new (std::nothrow) CMotionQueue(relativeFlag);
}

CMotionQueue::~CMotionQueue() {
  // If the queue has already finished this returns at once, and FinishSlot below applies the end
  // of any slot still open.
  FinishAllMotions();
  for (int track = 0; track < kMotionTracks; ++track) {
    for (int i = 0; i < kMotionSlotsPerTrack; ++i) {
      if (!slots[track][i]) continue;
      // Gives back the object's reference before the slot goes. The reference was taken in this
      // queue's name, so one left behind would point at a freed queue.
      FinishSlot(track, i);
      delete slots[track][i];
      slots[track][i] = nullptr;
    }
  }
}

// Only forgets the slot pointers: nothing is deleted and no reference is given back, so call it on
// a queue that holds no slots. The relative flag is left as it is.
void CMotionQueue::Reset() {
  for (auto& track : slots) {
    for (MotionSlot*& s : track) s = nullptr;
  }
  for (int32_t& c : current) c = 0;
  startTime = endTime = duration = 0;
  skipLiveTest = finished = running = 0;
}

// --- slots ---------------------------------------------------------------

MotionSlot* CMotionQueue::AllocSlot(int32_t track, int32_t append) {
  int place = 0;
  // The unsigned compare sends negative track numbers the same way as those above 63. An automatic
  // pick uses the first place of a track and ignores append.
  if (static_cast<uint32_t>(track) >= kMotionTracks) {
    track = -1;
    for (int t = 0; t < kMotionTracks && track < 0; ++t) {
      if (!slots[t][0]) track = t;
    }
    for (int t = 0; t < kMotionTracks && track < 0; ++t) {
      bool idle = true;
      for (MotionSlot* s : slots[t]) {
        // Waits and finished slots have negative types, so a track holding nothing else counts as
        // idle and may be taken over.
        if (s && s->type >= 0) idle = false;
      }
      if (idle) {
        // The old slots are freed without their ends being applied.
        ClearTrack(t, 0);
        track = t;
      }
    }
    if (track < 0) return nullptr;
  } else if (append) {
    while (place < kMotionSlotsPerTrack && slots[track][place]) ++place;
    if (place == kMotionSlotsPerTrack) return nullptr;
  } else if (slots[track][0]) {
    // Without append the new motion replaces the track's old ones, and their targets stay at the
    // values last applied.
    ClearTrack(track, 0);
  }
  // The braces zero the slot, so start and last are equal until InitSlotStart runs.
  // FinishAllMotions depends on that for slots that were not reached.
  auto* slot = new (std::nothrow) MotionSlot{};
  if (!slot) return nullptr;
  slot->refEntry = -1;
  slots[track][place] = slot;
  return slot;
}

// Makes one AddRef call for the slot, which ReleaseObject matches with one Release. An object
// without a reference list is used with no reference taken.
MotionSlot* CMotionQueue::AddObjectSlot(int32_t track, GraphicObject* object, int32_t type, int32_t revert,
                                        int32_t requested, int32_t append, bool keepEntry) {
  MotionSlot* slot = AllocSlot(track, append);
  if (!slot) return nullptr;
  slot->object = object;
  slot->type = type;
  slot->revert = revert;
  slot->requested = requested;
  if (object && object->refs) {
    const int entry = object->refs->AddRef(kRefMotionQueue, this);
    // The entry is what MoveObjectTracked is given for a shake; other slots can do without it and
    // keep -1.
    if (keepEntry) slot->refEntry = entry;
  }
  return slot;
}

void CMotionQueue::ReleaseObject(MotionSlot* slot) {
  if (slot->object && slot->object->refs) slot->object->refs->Release(kRefMotionQueue, this);
  slot->object = nullptr;
}

int CMotionQueue::AddMotionMove(int32_t track, GraphicObject* object, float dx, float dy, int32_t revert, int32_t ms,
                                int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionMove, revert, ms, append, true);
  if (!s) return 0;
  s->change[0] = dx;
  s->change[1] = dy;
  return 1;
}

int CMotionQueue::AddMotionMoveTo(int32_t track, GraphicObject* object, int32_t code, int32_t revert, int32_t ms,
                                  int32_t append) {
  // The distance is found by trying it out: place the object by code, read where it landed, then
  // put it back. From (10, 20) to a coded place at (110, 20) the stored change is (100, 0).
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  GetObjectPosition(object, &x0, &y0);
  SetObjectPositionByCode(object, code, relative);
  GetObjectPosition(object, &x1, &y1);
  SetObjectPosition(object, x0, y0, relative);
  return AddMotionMove(track, object, x1 - x0, y1 - y0, revert, ms, append);
}

// Stores speeds per second and accelerations per second squared but no change, because
// ApplySlotEnd works out the end point from the slot's duration.
int CMotionQueue::AddMotionAccelerate(int32_t track, GraphicObject* object, float vx, float vy, float ax, float ay,
                                      int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionAccelerate, revert, ms, append, true);
  if (!s) return 0;
  s->extra[0] = vx;
  s->extra[1] = vy;
  s->extra[2] = ax;
  s->extra[3] = ay;
  return 1;
}

// Takes the starting speed and the full distance; the acceleration that fits both depends on the
// duration, so InitSlotStart works it out later.
int CMotionQueue::AddMotionMoveWithVelocity(int32_t track, GraphicObject* object, float vx, float vy, float dx,
                                            float dy, int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionMoveWithVelocity, revert, ms, append, true);
  if (!s) return 0;
  s->extra[0] = vx;
  s->extra[1] = vy;
  s->change[0] = dx;
  s->change[1] = dy;
  return 1;
}

int CMotionQueue::AddMotionRotateAround(int32_t track, GraphicObject* object, float cx, float cy, float angle,
                                        int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionRotateAround, revert, ms, append, true);
  if (!s) return 0;
  // (cx, cy) is the pivot as an offset from the object, so its negative is the arm from pivot to
  // object that TurnAbout swings.
  s->extra[0] = -cx;
  s->extra[1] = -cy;
  s->extra[2] = angle;
  const float zero[2] = {0.0f, 0.0f};
  // Works out the end offset once so that ApplySlotEnd can use it. A pivot at (10, 0) and a turn
  // of 90 degrees swing the arm (-10, 0) to (0, 10), a change of about (10, 10).
  TurnAbout(zero, -cx, -cy, angle, s->change);
  return 1;
}

int CMotionQueue::AddMotionOrbitTo(int32_t track, GraphicObject* object, float cx, float cy, float ex, float ey,
                                   int32_t turns, int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionOrbitTo, revert, ms, append, true);
  if (!s) return 0;
  s->extra[0] = -cx;
  s->extra[1] = -cy;
  // Full circles are added to the angle and taken off again in ApplyFrame: 90 degrees with 2 turns
  // is 810, and halfway the 405 is reduced to 45.
  s->extra[2] = VectorAngleDegrees(cx, cy, ex, ey) + 360.0f * static_cast<float>(turns);
  // The path turns the other way round from the measured sweep; the end
  // point is where the slot ends whatever the path did.
  s->change[0] = ex;
  s->change[1] = ey;
  return 1;
}

int CMotionQueue::AddMotionAlpha(int32_t track, GraphicObject* object, int32_t change, int32_t ms, int32_t append) {
  // The revert flag is fixed at 0 here and in the zoom adders, so these motions end at the changed
  // value.
  MotionSlot* s = AddObjectSlot(track, object, kMotionAlpha, 0, ms, append, true);
  if (!s) return 0;
  s->changeInt[0] = change;
  return 1;
}

int CMotionQueue::AddMotionZoom(int32_t track, GraphicObject* object, float change, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionZoom, 0, ms, append, true);
  if (!s) return 0;
  s->change[0] = change;
  return 1;
}

namespace {
float Ratio(int32_t n, int32_t d) {
  // A zero divisor gives n itself: 3 and 2 make 1.5, while 3 and 0 make 3.
  return d == 0 ? static_cast<float>(n) : static_cast<float>(n) / static_cast<float>(d);
}
}  // namespace

int CMotionQueue::AddMotionZoomQuadratic(int32_t track, GraphicObject* object, int32_t n, int32_t d, int32_t ms,
                                         int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionZoomQuadratic, 0, ms, append, true);
  if (!s) return 0;
  s->change[0] = Ratio(n, d);
  return 1;
}

int CMotionQueue::AddMotionZoomAxis(int32_t track, GraphicObject* object, int32_t axis, int32_t n, int32_t d,
                                    int32_t ms, int32_t append) {
  // An axis of 0 means x and any other value means y.
  MotionSlot* s = AddObjectSlot(track, object, axis ? kMotionZoomY : kMotionZoomX, 0, ms, append, true);
  if (!s) return 0;
  s->change[0] = Ratio(n, d);
  return 1;
}

int CMotionQueue::AddMotionRotation(int32_t track, GraphicObject* object, float change, int32_t revert, int32_t ms,
                                    int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionRotation, revert, ms, append, true);
  if (!s) return 0;
  s->change[0] = change;
  return 1;
}

int CMotionQueue::AddMotionRotationXYZ(int32_t track, GraphicObject* object, float dx, float dy, float dz,
                                       int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionRotationXYZ, revert, ms, append, true);
  if (!s) return 0;
  s->change[0] = dx;
  s->change[1] = dy;
  s->change[2] = dz;
  return 1;
}

int CMotionQueue::AddMotionViewRect(int32_t track, GraphicObject* object, int32_t d0, int32_t d1, int32_t d2,
                                    int32_t d3, int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionViewRect, revert, ms, append, true);
  if (!s) return 0;
  s->changeInt[0] = d0;
  s->changeInt[1] = d1;
  s->changeInt[2] = d2;
  s->changeInt[3] = d3;
  return 1;
}

int CMotionQueue::AddMotionShake(int32_t track, GraphicObject* object, float amplitude, float frequency, float decay,
                                 float direction, float turnSpeed, int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionShake, revert, ms, append, true);
  if (!s) return 0;
  s->extra[0] = amplitude;
  s->extra[1] = frequency;
  s->extra[2] = decay;
  s->extra[3] = direction;
  s->extra[4] = turnSpeed;
  // A shake joins a running queue at once, for the queue's whole time.
  if (running) {
    // The time counts from the start of the queue, not from now, so a shake that joins late has
    // already lost the decay up to this moment. The ms argument is not used in this case.
    s->startTime = startTime;
    s->duration = static_cast<uint32_t>(duration);
    // UpdateMotionQueue reads start values only when it steps on to a slot, so a shake that joins
    // late has to read them here.
    InitSlotStart(s);
  }
  return 1;
}

int CMotionQueue::AddMotionShakeFreq(int32_t track, GraphicObject* object, float amplitude, float frequency,
                                     float decay, float direction, float turnSpeed, int32_t revert, int32_t ms,
                                     int32_t append) {
  // Takes no part in a running queue by itself as AddMotionShake does; its start time and duration
  // come from Start.
  MotionSlot* s = AddObjectSlot(track, object, kMotionShakeFreq, revert, ms, append, true);
  if (!s) return 0;
  s->extra[0] = amplitude;
  s->extra[1] = frequency;
  s->extra[2] = decay;
  s->extra[3] = direction;
  s->extra[4] = turnSpeed;
  return 1;
}

int CMotionQueue::AddMotionFlash(int32_t track, int32_t count, int32_t period, uint32_t colour, int32_t ms,
                                 int32_t append) {
  MotionSlot* s = AllocSlot(track, append);
  if (!s) return 0;
  s->type = kMotionFlash;
  s->requested = ms;
  s->changeInt[0] = count;
  s->changeInt[1] = period;
  s->startInt[0] = -1;  // no period begun yet
  // With the table full there is no layer and the slot only takes time.
  const uint32_t id = CreateColorScreenObject(0, colour | 0xFF000000u, kFlashLayerPriority, 0);
  // Kept as a handle without a reference, so each use has to resolve it again and test for null.
  if (id != 0) s->flash = GetObjectHandle(FindObjectById(static_cast<int32_t>(id)));
  // The product is only reported to the caller and does not set the slot's time, which comes from
  // ms. A count of 3 and a period of 200 return 600.
  return static_cast<int>(static_cast<uint32_t>(count) * static_cast<uint32_t>(period));
}

int CMotionQueue::AddMotionQuadBezier(int32_t track, GraphicObject* object, float ex, float ey, float cx, float cy,
                                      int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionQuadBezier, revert, ms, append, true);
  if (!s) return 0;
  s->change[0] = ex;
  s->change[1] = ey;
  // Control points, like the end point, are offsets from the start position, not places on the
  // screen.
  s->extra[0] = cx;
  s->extra[1] = cy;
  // The position is read again when the slot becomes current, so an earlier motion on the track
  // still moves the start of the curve.
  InitSlotStart(s);
  return 1;
}

int CMotionQueue::AddMotionCubicBezier(int32_t track, GraphicObject* object, float ex, float ey, float c1x, float c1y,
                                       float c2x, float c2y, int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionCubicBezier, revert, ms, append, true);
  if (!s) return 0;
  s->change[0] = ex;
  s->change[1] = ey;
  s->extra[0] = c1x;
  s->extra[1] = c1y;
  s->extra[2] = c2x;
  s->extra[3] = c2y;
  InitSlotStart(s);
  return 1;
}

int CMotionQueue::AddMotionTextWindowAlpha(int32_t track, int32_t window, int32_t change, int32_t revert, int32_t ms,
                                           int32_t append) {
  MotionSlot* s = AllocSlot(track, append);
  if (!s) return 0;
  s->type = kMotionTextWindowAlpha;
  // The window is kept by number and no object is set, so there is no reference to give back and
  // no live test at the end.
  s->textWindow = window;
  s->revert = revert;
  s->requested = ms;
  s->changeInt[0] = change;
  return 1;
}

int CMotionQueue::AddMotionColor(int32_t track, GraphicObject* object, int32_t dr, int32_t dg, int32_t db,
                                 int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionColor, revert, ms, append, true);
  if (!s) return 0;
  s->changeInt[0] = dr;
  s->changeInt[1] = dg;
  s->changeInt[2] = db;
  return 1;
}

int CMotionQueue::AddMotionTextureScroll(int32_t track, GraphicObject* object, float dx, float dy, int32_t revert,
                                         int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionTextureScroll, revert, ms, append, false);
  if (!s) return 0;
  s->change[0] = dx;
  s->change[1] = dy;
  return 1;
}

int CMotionQueue::AddMotionWave(int32_t track, GraphicObject* object, float da, float db, int32_t dc, int32_t revert,
                                int32_t ms, int32_t append) {
  MotionSlot* s = AddObjectSlot(track, object, kMotionWave, revert, ms, append, false);
  if (!s) return 0;
  s->change[0] = da;
  s->change[1] = db;
  s->changeInt[0] = dc;
  return 1;
}

namespace {
MotionSlot* CameraSlot(MotionSlot* s, int32_t type, int32_t camera, int32_t revert, int32_t ms) {
  // Lets the camera adders pass the result of AllocSlot straight in; a null comes back out and
  // makes them return 0.
  if (!s) return nullptr;
  s->type = type;
  s->camera = camera;
  s->revert = revert;
  s->requested = ms;
  return s;
}
}  // namespace

int CMotionQueue::AddMotionCameraMove(int32_t track, int32_t camera, float dx, float dy, float dz, int32_t revert,
                                      int32_t ms, int32_t append) {
  MotionSlot* s = CameraSlot(AllocSlot(track, append), kMotionCameraMove, camera, revert, ms);
  if (!s) return 0;
  s->change[0] = dx;
  s->change[1] = dy;
  s->change[2] = dz;
  return 1;
}

int CMotionQueue::AddMotionCameraRotate(int32_t track, int32_t camera, float ax, float ay, float az, int32_t revert,
                                        int32_t ms, int32_t append) {
  MotionSlot* s = CameraSlot(AllocSlot(track, append), kMotionCameraRotate, camera, revert, ms);
  if (!s) return 0;
  // A full circle is 3600 tenths of a degree, so 900 becomes about 1.571 radians.
  s->change[0] = ax * kTwoPi / 3600.0f;
  s->change[1] = ay * kTwoPi / 3600.0f;
  s->change[2] = az * kTwoPi / 3600.0f;
  return 1;
}

int CMotionQueue::AddMotionCameraIntensity(int32_t track, int32_t camera, float change, int32_t revert, int32_t ms,
                                           int32_t append) {
  MotionSlot* s = CameraSlot(AllocSlot(track, append), kMotionCameraIntensity, camera, revert, ms);
  if (!s) return 0;
  // Scales a change given in 255ths: 51 becomes 0.2.
  s->change[0] = change / 255.0f;
  return 1;
}

int CMotionQueue::AddMotionSoundCue(int32_t track, int32_t soundId, int32_t revert, int32_t ms, int32_t append) {
  MotionSlot* s = AllocSlot(track, append);
  if (!s) return 0;
  // The sound plays when the slot ends, not when it begins, so ms acts as the delay before it.
  s->type = kMotionSoundCue;
  s->soundId = soundId;
  s->revert = revert;
  s->requested = ms;
  return 1;
}

int CMotionQueue::AddMotionWait(int32_t track, int32_t ms, int32_t append) {
  MotionSlot* s = AllocSlot(track, append);
  if (!s) return 0;
  s->type = kMotionWait;
  s->requested = ms;
  return 1;
}

// --- running -------------------------------------------------------------

int CMotionQueue::Start(int32_t start, int32_t end) {
  startTime = start;
  endTime = end;
  // An end one below the start gives -1, which marks a queue without a time limit: Start(5000,
  // 4999) runs until it is finished by a call. Cast to unsigned, the -1 becomes kUntimed for
  // whole-queue slots.
  duration = Diff(end, start);
  for (int track = 0; track < kMotionTracks; ++track) {
    uint32_t clock = static_cast<uint32_t>(start);
    for (MotionSlot* s : slots[track]) {
      // Slots fill a track from the front without gaps, so the first null ends it.
      if (!s) break;
      if (s->requested != 0) {
        s->startTime = static_cast<int32_t>(clock);
        s->duration = static_cast<uint32_t>(s->requested);
        // Timed slots follow one another: with a start of 1000, requests of 300 and 200 ms begin
        // at 1000 and 1300.
        clock += static_cast<uint32_t>(s->requested);
      } else {
        // A whole-queue slot spans start to end and does not move the clock on. A slot placed
        // after it is not reached before the queue finishes, and then gets its end applied by
        // FinishAllMotions.
        s->startTime = start;
        s->duration = static_cast<uint32_t>(duration);
      }
      // Clearing the mark lets the ends be applied again when a queue is started a second time.
      s->applied = 0;
    }
    current[track] = 0;
    // Only the first slot is read now. Later ones must wait until the slots before them have
    // ended, or they would start from old values.
    InitSlotStart(slots[track][0]);
  }
  finished = 0;
  running = 1;
  return 1;
}

int CMotionQueue::UpdateMotionQueue(int32_t now) {
  if (finished) return 1;
  // now = -1 is the script's cut: every queue finishes at once, an untimed
  // one too (its slots would otherwise run at a time near 2^32).
  if (now == -1 || (duration != -1 && Diff(now, startTime) >= duration)) {
    FinishAllMotions();
    return 1;
  }
  for (int track = 0; track < kMotionTracks; ++track) {
    int32_t i = current[track];
    // An index past the last slot means the track has run out, and it is skipped from then on.
    if (i < 0 || i >= kMotionSlotsPerTrack || !slots[track][i]) continue;
    MotionSlot* s = slots[track][i];
    bool done = false;
    // A loop, because one long frame can pass several slots. With slots at 1000 for 300 ms and at
    // 1300 for 200 ms, a call at 1550 ends both in order. The unsigned compare keeps an untimed
    // slot running, and leaving the loop means t < d, so ApplyFrame does not divide by 0.
    while (static_cast<uint32_t>(Diff(now, s->startTime)) >= s->duration) {
      ApplySlotEnd(s);
      current[track] = ++i;
      if (i == kMotionSlotsPerTrack || !slots[track][i]) {
        done = true;
        break;
      }
      s = slots[track][i];
      // Must follow the end of the slot before, so that the start values include its final change.
      InitSlotStart(s);
    }
    if (!done) ApplyFrame(s, static_cast<uint32_t>(Diff(now, s->startTime)));
  }
  return 0;
}

int CMotionQueue::FinishAllMotions() {
  if (finished) return 1;
  for (auto& track : slots) {
    for (MotionSlot* s : track) {
      // A fresh slot that was not reached has equal start and last values, so its whole change is
      // added here, or nothing if it reverts. The slots stay allocated and keep their references.
      if (s && !s->applied) ApplySlotEnd(s);
    }
  }
  running = 0;
  finished = 1;
  return 1;
}

void CMotionQueue::ClearTrack(int32_t track, int32_t applyEnds) {
  if (static_cast<uint32_t>(track) >= kMotionTracks) return;
  for (MotionSlot*& s : slots[track]) {
    if (!s) continue;
    if (applyEnds && !s->applied) ApplySlotEnd(s);
    // Has to come before the delete, since the slot holds the only pointer this queue has for
    // giving the reference back.
    ReleaseObject(s);
    delete s;
    s = nullptr;
  }
}

void CMotionQueue::FinishSlot(int32_t track, int32_t index) {
  if (static_cast<uint32_t>(track) >= kMotionTracks || static_cast<uint32_t>(index) >= kMotionSlotsPerTrack) return;
  MotionSlot* s = slots[track][index];
  if (!s) return;
  if (!s->applied) {
    ApplySlotEnd(s);
    // The slot stays in its place and keeps its time, so later slots on the track still begin when
    // planned; a null here would look like the end of the track.
    s->type = kMotionFinished;
    s->applied = 0;
  }
  // Always let go: the object may be on its way to being freed.
  ReleaseObject(s);
}

void CMotionQueue::StopObjectMotions(GraphicObject* object) {
  for (int track = 0; track < kMotionTracks; ++track) {
    if (!object) {
      // With no object given, the slots are freed as well as ended, unlike the case below, which
      // leaves them in place.
      ClearTrack(track, 1);
      continue;
    }
    for (int i = 0; i < kMotionSlotsPerTrack; ++i) {
      if (slots[track][i] && slots[track][i]->object == object) FinishSlot(track, i);
    }
  }
}

void CMotionQueue::RetargetObject(GraphicObject* from, GraphicObject* to) {
  if (!to) return;
  for (auto& track : slots) {
    for (MotionSlot* s : track) {
      // Swaps the pointer and nothing else: no reference is taken or released here. Start and last
      // values stay, so the new object receives only the changes still to come.
      if (s && s->object == from) s->object = to;
    }
  }
}

// Searches track by track and returns the first match. Slots that were let go have a null object
// and are passed over.
GraphicObject* CMotionQueue::FindObjectByPriority(int32_t priority) {
  for (auto& track : slots) {
    for (MotionSlot* s : track) {
      if (s && s->object && s->object->priority == priority) return s->object;
    }
  }
  return nullptr;
}

// Reads the target's present values when a slot begins and derives what depends on them or on the
// duration, so the duration must be set first for kMotionMoveWithVelocity.
void CMotionQueue::InitSlotStart(MotionSlot* s) {
  if (!s) return;
  GraphicObject* o = s->object;
  float* f = s->start;
  int32_t* n = s->startInt;
  if (IsPositionType(s->type)) {
    f[0] = f[1] = 0.0f;
    GetObjectPosition(o, &f[0], &f[1]);
  }
  switch (s->type) {
    case kMotionMoveWithVelocity: {
      const float h = static_cast<float>(s->duration) / 1000.0f;
      // Solves distance = v h + a h² / 2 for a. A distance of 300 in 2 s from a speed of 100 gives
      // 2 x (150 - 100) / 2 = 50. A zero duration gives 0 instead of a division by zero.
      s->extra[2] = h > 0.0f ? 2.0f * (s->change[0] / h - s->extra[0]) / h : 0.0f;
      s->extra[3] = h > 0.0f ? 2.0f * (s->change[1] / h - s->extra[1]) / h : 0.0f;
      break;
    }
    case kMotionAlpha: n[0] = GetObjectAlpha(o); break;
    case kMotionZoom:
    case kMotionZoomX: f[0] = GetObjectZoom(o); break;
    case kMotionZoomY: GetObjectZoomXY(o, nullptr, &f[0]); break;
    case kMotionZoomQuadratic: {
      f[0] = GetObjectZoom(o);
      const float end = f[0] + s->change[0];
      // Keeps the squares of the start and end zoom so that the square, and with it the area,
      // changes evenly. From 1 to 2 the squares run from 1 to 4, and halfway the zoom is the root
      // of 2.5, about 1.58.
      s->extra[0] = f[0] * f[0];
      s->extra[1] = end * end - s->extra[0];
      break;
    }
    case kMotionRotation: f[0] = GetObjectRotation(o); break;
    case kMotionRotationXYZ: GetObjectRotationXYZ(o, &f[0], &f[1], &f[2]); break;
    case kMotionViewRect: {
      ObjectRect r{};
      GetObjectViewRect(o, &r);
      n[0] = r.left;
      n[1] = r.top;
      n[2] = r.right;
      n[3] = r.bottom;
      break;
    }
    case kMotionTextWindowAlpha:
      n[0] = g_MotionHooks.getTextWindowAlpha ? g_MotionHooks.getTextWindowAlpha(s->textWindow) : 0;
      break;
    case kMotionColor: GetObjectColor(o, &n[0], &n[1], &n[2]); break;
    case kMotionTextureScroll: GetObjectTextureOrigin(o, &f[0], &f[1]); break;
    case kMotionWave: GetObjectWave(o, nullptr, &f[0], &f[1], &n[0]); break;
    case kMotionCameraMove:
    case kMotionCameraRotate:
    // No hook reads a camera, so its motions count from 0 and only the differences matter.
    case kMotionCameraIntensity: f[0] = f[1] = f[2] = 0.0f; break;
    default: break;
  }
  // A flash uses startInt to remember its period and does not go through ApplyDelta, so it needs
  // no last values.
  if (s->type == kMotionFlash) return;
  for (int k = 0; k < 4; ++k) {
    // With last equal to start, the first frame adds only the motion's own part. Alpha 200 with a
    // change of -100 is 150 halfway, a difference of -50; a last of 0 would add 150.
    s->last[k] = f[k];
    s->lastInt[k] = n[k];
  }
}

// Changes the target by value - last and keeps value as the last.
void CMotionQueue::ApplyDelta(MotionSlot* s, const float* v, const int32_t* vi) {
  GraphicObject* o = s->object;
  const float d0 = v[0] - s->last[0], d1 = v[1] - s->last[1], d2 = v[2] - s->last[2];
  const int32_t i0 = Diff(vi[0], s->lastInt[0]), i1 = Diff(vi[1], s->lastInt[1]);
  const int32_t i2 = Diff(vi[2], s->lastInt[2]), i3 = Diff(vi[3], s->lastInt[3]);
  switch (s->type) {
    case kMotionMove:
    case kMotionAccelerate:
    case kMotionMoveWithVelocity:
    case kMotionRotateAround:
    case kMotionOrbitTo:
    case kMotionQuadBezier:
    case kMotionCubicBezier: MoveObject(o, d0, d1, relative); break;
    case kMotionShake:
    // A shake passes its reference entry along with the move, which is why its adders ask
    // AddObjectSlot to keep it.
    case kMotionShakeFreq: MoveObjectTracked(o, d0, d1, s->refEntry, relative); break;
    case kMotionAlpha: AddObjectAlpha(o, i0, relative); break;
    case kMotionZoom:
    case kMotionZoomQuadratic: AddObjectZoom(o, d0, relative); break;
    case kMotionZoomX: AddObjectZoomXY(o, d0, 0.0f, relative); break;
    case kMotionZoomY: AddObjectZoomXY(o, 0.0f, d0, relative); break;
    case kMotionRotation: AddObjectRotation(o, d0, relative); break;
    case kMotionRotationXYZ: AddObjectRotationXYZ(o, d0, d1, d2, relative); break;
    case kMotionViewRect: AddObjectViewRect(o, ObjectRect{i0, i1, i2, i3}, relative); break;
    case kMotionTextWindowAlpha:
      if (g_MotionHooks.addTextWindowAlpha) g_MotionHooks.addTextWindowAlpha(s->textWindow, i0);
      break;
    case kMotionColor: AddObjectColor(o, i0, i1, i2, relative); break;
    case kMotionTextureScroll: AddObjectTextureOrigin(o, d0, d1); break;
    case kMotionWave: AddObjectWave(o, d0, d1, i0, relative); break;
    case kMotionCameraMove:
      if (g_MotionHooks.addCameraPosition) g_MotionHooks.addCameraPosition(s->camera, d0, d1, d2);
      break;
    case kMotionCameraRotate:
      if (g_MotionHooks.addCameraRotation) g_MotionHooks.addCameraRotation(s->camera, d0, d1, d2);
      break;
    case kMotionCameraIntensity:
      if (g_MotionHooks.addCameraIntensity) g_MotionHooks.addCameraIntensity(s->camera, d0);
      break;
    default: return;
  }
  for (int k = 0; k < 4; ++k) {
    // Remembers the computed value, not one read back from the target, so changes made by other
    // motions are neither undone nor counted twice.
    s->last[k] = v[k];
    s->lastInt[k] = vi[k];
  }
}

void CMotionQueue::ApplyFrame(MotionSlot* s, uint32_t t) {
  const uint32_t d = s->duration;
  const float* f0 = s->start;
  const int32_t* n0 = s->startInt;
  const float* c = s->change;
  const int32_t* ci = s->changeInt;
  // Begins with the last values, so any component a case leaves alone has a difference of 0.
  float v[4] = {s->last[0], s->last[1], s->last[2], s->last[3]};
  int32_t vi[4] = {s->lastInt[0], s->lastInt[1], s->lastInt[2], s->lastInt[3]};
  switch (s->type) {
    case kMotionMove:
    case kMotionTextureScroll:
      v[0] = Linear(f0[0], c[0], t, d);
      v[1] = Linear(f0[1], c[1], t, d);
      break;
    case kMotionAccelerate:
    case kMotionMoveWithVelocity: {
      const float T = static_cast<float>(t) / 1000.0f;
      // The usual v T + a T² / 2, with T in seconds. A speed of 100 and an acceleration of 50 give
      // 2 x (100 + 50) = 300 after 2 s.
      v[0] = f0[0] + T * (s->extra[0] + s->extra[2] * T / 2.0f);
      v[1] = f0[1] + T * (s->extra[1] + s->extra[3] * T / 2.0f);
      break;
    }
    case kMotionRotateAround:
    case kMotionOrbitTo:
      TurnAbout(f0, s->extra[0], s->extra[1], ReduceTurn(s->extra[2] * static_cast<float>(t) / static_cast<float>(d)),
                v);
      break;
    case kMotionAlpha:
    case kMotionTextWindowAlpha: vi[0] = TimeScaled(n0[0], ci[0], t, d); break;
    case kMotionZoom:
    case kMotionZoomX:
    case kMotionZoomY:
    case kMotionRotation: v[0] = Linear(f0[0], c[0], t, d); break;
    case kMotionZoomQuadratic:
      v[0] = std::sqrt(s->extra[0] + s->extra[1] * static_cast<float>(t) / static_cast<float>(d));
      break;
    case kMotionRotationXYZ:
    case kMotionCameraMove:
    case kMotionCameraRotate:
    case kMotionCameraIntensity:
      for (int k = 0; k < 3; ++k) v[k] = Linear(f0[k], c[k], t, d);
      break;
    case kMotionViewRect:
      for (int k = 0; k < 4; ++k) vi[k] = TimeScaled(n0[k], ci[k], t, d);
      break;
    case kMotionColor:
      for (int k = 0; k < 3; ++k) vi[k] = TimeScaled(n0[k], ci[k], t, d);
      break;
    case kMotionWave:
      v[0] = Linear(f0[0], c[0], t, d);
      v[1] = Linear(f0[1], c[1], t, d);
      vi[0] = TimeScaled(n0[0], ci[0], t, d);
      break;
    case kMotionQuadBezier: {
      const float r = static_cast<float>(t) / static_cast<float>(d);
      // The start point's weight is left out because the other points are offsets from it. At half
      // time the control offset counts 0.5 and the end offset 0.25, so 100 and 200 make 100.
      v[0] = f0[0] + 2.0f * r * (1.0f - r) * s->extra[0] + r * r * c[0];
      v[1] = f0[1] + 2.0f * r * (1.0f - r) * s->extra[1] + r * r * c[1];
      break;
    }
    case kMotionCubicBezier: {
      const float r = static_cast<float>(t) / static_cast<float>(d);
      // Weights of the first control point, the second and the end; at half time they are 0.375,
      // 0.375 and 0.125.
      const float a = 3.0f * r * (1.0f - r) * (1.0f - r), b = 3.0f * r * r * (1.0f - r), e = r * r * r;
      v[0] = f0[0] + a * s->extra[0] + b * s->extra[2] + e * c[0];
      v[1] = f0[1] + a * s->extra[1] + b * s->extra[3] + e * c[1];
      break;
    }
    case kMotionShake:
    case kMotionShakeFreq: {
      // Decay is the loss per second: 10 with a decay of 4 is down to 2 after 2 s. An untimed
      // shake does not fade.
      const float amplitude =
          d == kMotionUntimed ? s->extra[0] : s->extra[0] - s->extra[2] * static_cast<float>(t) / 1000.0f;
      // A swing of less than 1 is dropped and the object rests at its start.
      if (amplitude < 1.0f) {
        v[0] = f0[0];
        v[1] = f0[1];
        break;
      }
      const float ft = static_cast<float>(t);
      // The two types scale frequency differently. For kMotionShake, 1000 makes one swing in about
      // 39.5 ms; for kMotionShakeFreq the unit is a thousandth of a swing per second, so 5000 is
      // five swings a second and peaks first at 50 ms.
      const float r = s->type == kMotionShake ? amplitude * std::sin(s->extra[1] * ft / 6283.185f)
                                              : amplitude * std::sin(s->extra[1] * ft * kPi / 500000.0f);
      float dir;
      // A turn speed of exactly -1 means a new random direction on every frame; any other value
      // turns the direction steadily by that many degrees a second.
      if (s->extra[4] != -1.0f) {
        dir = s->extra[3] + s->extra[4] * ft / 1000.0f;
      } else {
        dir = static_cast<float>(EngineRand() * 360 / kEngineRandMax);
      }
      const float a = Radians(ReduceTurn(dir));
      v[0] = f0[0] + r * std::cos(a);
      // The sine is subtracted, so a direction of 90 degrees points towards smaller y.
      v[1] = f0[1] - r * std::sin(a);
      break;
    }
    case kMotionFlash: {
      // Each period starts at full alpha, holds for a quarter, falls to 0 at
      // three quarters and stays there.
      const int32_t period = ci[1];
      GraphicObject* layer = ResolveObjectHandle(s->flash);
      if (period <= 0 || !layer) return;
      const int32_t k = static_cast<int32_t>(t) / period;
      const int32_t m = MulDiv(static_cast<int32_t>(t) % period, 512, period);
      // The first frame to land in a new period shows full alpha however late it comes, so a slow
      // frame rate does not swallow the start of a flash.
      if (k > s->startInt[0]) {
        SetObjectAlpha(layer, 255, relative);
        s->startInt[0] = k;
      } else {
        // m runs from 0 to 512 over the period. With a period of 400, 200 ms in gives m = 256 and
        // an alpha of 128. The first quarter yields values above 255 and the last quarter values
        // below 0.
        SetObjectAlpha(layer, 384 - m, relative);
      }
      return;
    }
    default: return;
  }
  ApplyDelta(s, v, vi);
}

void CMotionQueue::ApplySlotEnd(MotionSlot* s) {
  // The applied mark makes sure an end is applied once per run, however many of the finishing
  // calls reach the slot.
  if (!s || s->applied) return;
  // An object that is no longer live is not touched, and the slot stays unmarked. A nonzero
  // skipLiveTest leaves this check out.
  if (s->object && !skipLiveTest && !IsObjectLive(s->object)) return;
  const int32_t type = s->type;
  // Waits, finished slots and slots whose type was not set have nothing to apply and are only
  // marked.
  if (type < kMotionMove || type > kMotionSoundCue) {
    s->applied = 1;
    return;
  }
  const float* f0 = s->start;
  const int32_t* n0 = s->startInt;
  float v[4];
  int32_t vi[4];
  for (int k = 0; k < 4; ++k) {
    // The end comes from start and change, not from the last frame, so it is exact whatever frames
    // were missed. For a move of 100 with 97 applied so far, ApplyDelta adds 3, or takes back 97
    // if the slot reverts.
    v[k] = s->revert ? f0[k] : f0[k] + s->change[k];
    vi[k] =
        s->revert ? n0[k] : static_cast<int32_t>(static_cast<uint32_t>(n0[k]) + static_cast<uint32_t>(s->changeInt[k]));
  }
  switch (type) {
    case kMotionAccelerate:
      if (!s->revert && s->duration == kUntimed) {
        // No end time, so no end point: a cut leaves it where it got to.
        v[0] = s->last[0];
        v[1] = s->last[1];
      } else if (!s->revert) {
        const float T = static_cast<float>(s->duration) / 1000.0f;
        v[0] = f0[0] + T * (s->extra[0] + s->extra[2] * T / 2.0f);
        v[1] = f0[1] + T * (s->extra[1] + s->extra[3] * T / 2.0f);
      }
      break;
    case kMotionShake:
    case kMotionShakeFreq:
      // A shake goes back to its start with or without revert, so it leaves no lasting shift.
      v[0] = f0[0];
      v[1] = f0[1];
      break;
    case kMotionFlash:
      if (GraphicObject* layer = ResolveObjectHandle(s->flash)) DeleteObject(layer);
      // Clearing the handle leaves the slot with no link to the layer just deleted.
      s->flash = {};
      s->applied = 1;
      return;
    case kMotionSoundCue:
      if (g_MotionHooks.playSoundEffect) g_MotionHooks.playSoundEffect(s->soundId, 0);
      // Set here because this path returns before the common mark at the end; the cue counts as
      // done even with no hook to play it.
      s->applied = 1;
      return;
    case kMotionCameraMove:
    case kMotionCameraRotate:
    case kMotionCameraIntensity:
      // Camera values count from 0, so the end is the change itself, and reverting takes back what
      // was added.
      for (int k = 0; k < 3; ++k) v[k] = s->revert ? 0.0f : s->change[k];
      break;
    default: break;
  }
  ApplyDelta(s, v, vi);
  s->applied = 1;
}

// The destructor applies the ends still open, so targets may change during this call. A null queue
// is allowed, as delete ignores it.
void DestroyMotionQueue(CMotionQueue* queue) { delete queue; }

// The cast checks nothing: queue must be the same pointer that AddObjectSlot handed to AddRef.
void StopQueueObjectMotions(void* queue, GraphicObject* object) {
  static_cast<CMotionQueue*>(queue)->StopObjectMotions(object);
}

void RetargetQueueObject(void* queue, GraphicObject* from, GraphicObject* to) {
  static_cast<CMotionQueue*>(queue)->RetargetObject(from, to);
}
