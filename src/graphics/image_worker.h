// The image worker: one thread that runs the image buffers' jobs one at a
// time in posting order, and the pending-load records of the asynchronous
// object load it would carry. The worker makes no display call: its loads
// ask the pool for untiled images only, so no texture is made off the
// window thread (and any texture work another thread queues reaches the
// device through the window thread's queue).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/threads.h"

struct GraphicObject;
struct ImageBuffer;

// Thread messages of the worker.
constexpr uint32_t ImageWorkerQuit = 0x500;
constexpr uint32_t ImageWorkerLoadObject = 0x506;
constexpr uint32_t ImageWorkerJobMessage = 0x508;
constexpr uint32_t kImageWorkerStopWaitMs = 3000;

enum ImageJobKind : int32_t {
  kImageJobResample = 0,
  kImageJobCopy = 1,
  kImageJobSetPosition = 2,
  kImageJobMove = 3,
  kImageJobBlend = 4,
  kImageJobText = 5,
  kImageJobThumbnail = 6,
  kImageJobBlendMode = 7,
};

// One job, owned by the worker once posted. data: the source buffer (copy),
// pixels (resample) or an owned zero-ended text (blends, text, thumbnail
// file name).
struct ImageWorkerJob {
  int32_t kind = 0;
  void* data = nullptr;
  ImageBuffer* target = nullptr;
  int32_t a[9] = {};
};

// Recorded kinds of a pending load (PendingLoadRecord::flags).
constexpr uint32_t kPendingPosition = 0x1;
constexpr uint32_t kPendingAlpha = 0x2;
constexpr uint32_t kPendingZoom = 0x4;
constexpr uint32_t kPendingRotation = 0x8;
constexpr uint32_t kPendingColour = 0x10;
constexpr uint32_t kPendingPivot = 0x20;
constexpr uint32_t kPendingSourceOffset = 0x40;
constexpr uint32_t kPendingViewRect = 0x80;
constexpr uint32_t kPendingTextureOrigin = 0x100;
constexpr uint32_t kPendingWave = 0x200;
constexpr uint32_t kPendingPriority = 0x400;
constexpr uint32_t kPendingStateBits = 0x800;

enum PendingLoadState : int32_t { kLoadQueued = 0, kLoadRunning = 1, kLoadDone = 2, kLoadFailed = 3 };

// Property changes made to an object whose load is still queued.
struct PendingLoadRecord {
  uint32_t flags = 0;
  int32_t state = kLoadQueued;
  void* request = nullptr;
  int32_t stateBitsSet = 0, stateBits = 0;
  float x = 0, y = 0;
  float pivotX = 0, pivotY = 0;
  float rotX = 0, rotY = 0, rotZ = 0;
  float zoomX = 0, zoomY = 0;
  int32_t alpha = 0;
  int32_t red = 0, green = 0, blue = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t priority = 0;
  int32_t view[4] = {};
  float textureOriginX = 0, textureOriginY = 0;
  float waveA = 0, waveB = 0;
  int32_t waveC = 0;
};

extern platform::ThreadHandle g_ImageWorkerThread;
extern uint32_t g_ImageWorkerThreadId;
// Guards the pending-load states.
extern std::mutex g_ImageWorkerLock;

bool StartImageWorker();
// Asks the worker to end (jobs still queued behind the current one are
// dropped, their counts lowered) and waits for it; a worker that does not
// end in time is given up on.
void StopImageWorker();
bool IsImageWorkerRunning();
int ImageWorkerThread(void* arg);

// False when the worker is not running or the job cannot be queued; the
// data the job would own is freed and the counts its poster raised are
// lowered again.
bool PostImageBufferJob(int32_t kind, void* data, ImageBuffer* target, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0,
                        int32_t a4 = 0, int32_t a5 = 0, int32_t a6 = 0, int32_t a7 = 0, int32_t a8 = 0, int32_t a9 = 0);
// Runs one job and frees it (the worker; tests call it directly).
void RunImageWorkerJob(ImageWorkerJob* job);

bool IsObjectLoadFinished(const PendingLoadRecord* record);
// set != 0 stores the values and sets the kind's flag; 0 adds them to the
// stored ones. Int kinds: 2 alpha, 6 colour, 8 source offset, 9 view
// rectangle, 12 priority, 13 state bits (12 and 13 only when set). Float
// kinds: 1 position, 3 zoom, 4 z rotation, 5 x, y, z rotations, 7 pivot,
// 10 texture origin, 11 wave (c in the integer).
void SetPendingIntProperty(PendingLoadRecord* record, int32_t kind, int32_t v0, int32_t v1, int32_t v2, int32_t v3,
                           int32_t set);
void SetPendingFloatProperty(PendingLoadRecord* record, int32_t kind, float f0, float f1, float f2, int32_t i0,
                             int32_t set);

// Called by the worker before each job (tests slow it down with it).
extern std::atomic<void (*)()> g_ImageWorkerJobDelay;
