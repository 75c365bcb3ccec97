// Timed motions of layers, text windows and sprite cameras: 64 tracks of 20
// slots; the slots of a track run one after another, the tracks side by
// side. Every slot changes its target by the difference from what it applied
// last frame, so motions on one property (and other code) add up.
#pragma once

#include <cstdint>

#include "graphics/graphic_object.h"

constexpr int kMotionTracks = 64;
constexpr int kMotionSlotsPerTrack = 20;
constexpr uint32_t kMotionUntimed = 0xFFFFFFFFu;

enum MotionType : int32_t {
  kMotionFinished = -2,
  kMotionWait = -1,
  kMotionMove = 1,
  kMotionAccelerate = 2,
  kMotionRotateAround = 3,
  kMotionAlpha = 4,
  kMotionZoom = 5,
  kMotionRotation = 6,
  kMotionShake = 7,
  kMotionFlash = 8,
  kMotionRotationXYZ = 9,
  kMotionViewRect = 10,
  kMotionMoveWithVelocity = 11,
  kMotionOrbitTo = 12,
  kMotionZoomQuadratic = 13,
  kMotionZoomX = 14,
  kMotionZoomY = 15,
  kMotionQuadBezier = 16,
  kMotionCubicBezier = 17,
  kMotionShakeFreq = 18,
  kMotionTextWindowAlpha = 19,
  kMotionColor = 20,
  kMotionTextureScroll = 21,
  kMotionWave = 22,
  kMotionCameraMove = 23,
  kMotionCameraRotate = 24,
  kMotionCameraIntensity = 25,
  kMotionSoundCue = 26,
};

// Targets owned by folders above graphics, reached by number so that a
// track never holds a pointer to a record those folders free. They fill
// these in when they start; an empty entry changes nothing.
struct MotionHooks {
  int32_t (*getTextWindowAlpha)(int32_t window);
  void (*addTextWindowAlpha)(int32_t window, int32_t delta);
  void (*addCameraPosition)(int32_t camera, float dx, float dy, float dz);
  void (*addCameraRotation)(int32_t camera, float ax, float ay, float az);
  void (*addCameraIntensity)(int32_t camera, float delta);
  void (*playSoundEffect)(int32_t id, int32_t loop);
};
extern MotionHooks g_MotionHooks;

struct MotionSlot {
  GraphicObject* object;  // holds a key-1 reference on the object's list
  ObjectHandle flash;     // the flash's own colour layer (no reference)
  int32_t textWindow;
  int32_t camera;
  int32_t soundId;
  int32_t revert;
  int32_t type;
  // The change given when the slot was added, the start values read when it
  // became current and the last value applied; floats and integers by type.
  float change[4];
  float start[4];
  float last[4];
  float extra[6];  // speeds, accelerations, control points, shake settings
  int32_t changeInt[4];
  int32_t startInt[4];
  int32_t lastInt[4];
  int32_t requested;  // ms, 0 = the whole queue
  int32_t startTime;
  uint32_t duration;
  int32_t applied;
  int32_t refEntry;
};

class CMotionQueue {
 public:
  CMotionQueue();
  explicit CMotionQueue(int32_t relative);
  static CMotionQueue* CMotionQueueRelative(int32_t relative);
  virtual ~CMotionQueue();
  CMotionQueue(const CMotionQueue&) = delete;
  CMotionQueue& operator=(const CMotionQueue&) = delete;

  void Reset();

  // Adders: 1, or 0 when no slot could be had.
  int AddMotionMove(int32_t track, GraphicObject* object, float dx, float dy, int32_t revert, int32_t duration,
                    int32_t append);
  int AddMotionMoveTo(int32_t track, GraphicObject* object, int32_t code, int32_t revert, int32_t duration,
                      int32_t append);
  int AddMotionAccelerate(int32_t track, GraphicObject* object, float vx, float vy, float ax, float ay, int32_t revert,
                          int32_t duration, int32_t append);
  int AddMotionMoveWithVelocity(int32_t track, GraphicObject* object, float vx, float vy, float dx, float dy,
                                int32_t revert, int32_t duration, int32_t append);
  int AddMotionRotateAround(int32_t track, GraphicObject* object, float cx, float cy, float angle, int32_t revert,
                            int32_t duration, int32_t append);
  int AddMotionOrbitTo(int32_t track, GraphicObject* object, float cx, float cy, float ex, float ey, int32_t turns,
                       int32_t revert, int32_t duration, int32_t append);
  int AddMotionAlpha(int32_t track, GraphicObject* object, int32_t change, int32_t duration, int32_t append);
  int AddMotionZoom(int32_t track, GraphicObject* object, float change, int32_t duration, int32_t append);
  int AddMotionZoomQuadratic(int32_t track, GraphicObject* object, int32_t n, int32_t d, int32_t duration,
                             int32_t append);
  int AddMotionZoomAxis(int32_t track, GraphicObject* object, int32_t axis, int32_t n, int32_t d, int32_t duration,
                        int32_t append);
  int AddMotionRotation(int32_t track, GraphicObject* object, float change, int32_t revert, int32_t duration,
                        int32_t append);
  int AddMotionRotationXYZ(int32_t track, GraphicObject* object, float dx, float dy, float dz, int32_t revert,
                           int32_t duration, int32_t append);
  int AddMotionViewRect(int32_t track, GraphicObject* object, int32_t d0, int32_t d1, int32_t d2, int32_t d3,
                        int32_t revert, int32_t duration, int32_t append);
  int AddMotionShake(int32_t track, GraphicObject* object, float amplitude, float frequency, float decay,
                     float direction, float turnSpeed, int32_t revert, int32_t duration, int32_t append);
  int AddMotionShakeFreq(int32_t track, GraphicObject* object, float amplitude, float frequency, float decay,
                         float direction, float turnSpeed, int32_t revert, int32_t duration, int32_t append);
  // Returns count x period (the flash's length), 0 when no slot could be had.
  int AddMotionFlash(int32_t track, int32_t count, int32_t period, uint32_t colour, int32_t duration, int32_t append);
  int AddMotionQuadBezier(int32_t track, GraphicObject* object, float ex, float ey, float cx, float cy, int32_t revert,
                          int32_t duration, int32_t append);
  int AddMotionCubicBezier(int32_t track, GraphicObject* object, float ex, float ey, float c1x, float c1y, float c2x,
                           float c2y, int32_t revert, int32_t duration, int32_t append);
  int AddMotionTextWindowAlpha(int32_t track, int32_t window, int32_t change, int32_t revert, int32_t duration,
                               int32_t append);
  int AddMotionColor(int32_t track, GraphicObject* object, int32_t dr, int32_t dg, int32_t db, int32_t revert,
                     int32_t duration, int32_t append);
  int AddMotionTextureScroll(int32_t track, GraphicObject* object, float dx, float dy, int32_t revert, int32_t duration,
                             int32_t append);
  int AddMotionWave(int32_t track, GraphicObject* object, float da, float db, int32_t dc, int32_t revert,
                    int32_t duration, int32_t append);
  int AddMotionCameraMove(int32_t track, int32_t camera, float dx, float dy, float dz, int32_t revert, int32_t duration,
                          int32_t append);
  // Angles in tenths of a degree.
  int AddMotionCameraRotate(int32_t track, int32_t camera, float ax, float ay, float az, int32_t revert,
                            int32_t duration, int32_t append);
  int AddMotionCameraIntensity(int32_t track, int32_t camera, float change, int32_t revert, int32_t duration,
                               int32_t append);
  int AddMotionSoundCue(int32_t track, int32_t soundId, int32_t revert, int32_t duration, int32_t append);
  int AddMotionWait(int32_t track, int32_t duration, int32_t append);

  // A slot of the track (above 63: any free track), or null.
  MotionSlot* AllocSlot(int32_t track, int32_t append);

  int Start(int32_t start, int32_t end);
  // 1 once the queue has finished; now = -1 finishes a timed queue at once.
  int UpdateMotionQueue(int32_t now);
  int FinishAllMotions();
  void ClearTrack(int32_t track, int32_t applyEnds);
  void FinishSlot(int32_t track, int32_t index);
  // Finishes every slot on the object and forgets it; null ends every track.
  void StopObjectMotions(GraphicObject* object);
  void RetargetObject(GraphicObject* from, GraphicObject* to);
  GraphicObject* FindObjectByPriority(int32_t priority);
  void InitSlotStart(MotionSlot* slot);
  void ApplySlotEnd(MotionSlot* slot);

  int32_t startTime = 0;
  int32_t endTime = 0;
  int32_t duration = 0;
  int32_t relative = 0;
  MotionSlot* slots[kMotionTracks][kMotionSlotsPerTrack];
  int32_t current[kMotionTracks];
  int32_t skipLiveTest = 0;
  int32_t finished = 0;
  int32_t running = 0;

 private:
  MotionSlot* AddObjectSlot(int32_t track, GraphicObject* object, int32_t type, int32_t revert, int32_t duration,
                            int32_t append, bool keepEntry);
  void ReleaseObject(MotionSlot* slot);
  void ApplyFrame(MotionSlot* slot, uint32_t t);
  void ApplyDelta(MotionSlot* slot, const float* value, const int32_t* valueInt);
};

// Finishes every track and frees the queue.
void DestroyMotionQueue(CMotionQueue* queue);

// What an object's referrer list calls for its key-1 holders.
void StopQueueObjectMotions(void* queue, GraphicObject* object);
void RetargetQueueObject(void* queue, GraphicObject* from, GraphicObject* to);
