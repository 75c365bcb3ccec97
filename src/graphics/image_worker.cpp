/*
 * Runs image buffer work and object loads on one thread fed by thread messages. PostImageBufferJob
 * packs its arguments into a heap job and posts it; RunImageWorkerJob picks the operation by kind,
 * and ReleaseJob then frees the data and lowers the pending counts. Ownership of the data passes
 * at the call to PostImageBufferJob, whatever it returns, so a caller must not free it after a
 * failure. Object loads come by their own message and publish their state under g_ImageWorkerLock,
 * which IsObjectLoadFinished polls. StartImageWorker must have succeeded before a post is
 * accepted.
 */
#include "graphics/image_worker.h"

#include <atomic>
#include <new>

#include "graphics/graphic_object.h"
#include "graphics/image_border.h"
#include "graphics/image_buffers.h"
#include "graphics/object_creation.h"
#include "graphics/pixel_surfaces.h"

platform::ThreadHandle g_ImageWorkerThread = nullptr;
uint32_t g_ImageWorkerThreadId = 0;
std::mutex g_ImageWorkerLock;
std::atomic<void (*)()> g_ImageWorkerJobDelay{nullptr};

namespace {

// Asked from the worker too (its own blends free buffers), so not the handle.
std::atomic<bool> g_WorkerRunning{false};

// The buffers the job counted, besides its target.
ImageBuffer* CountedSource(const ImageWorkerJob* job) {
  return job->kind == kImageJobCopy ? static_cast<ImageBuffer*>(job->data) : nullptr;
}

// Frees what the job owns and lowers the counts its poster raised.
void ReleaseJobParts(const ImageWorkerJob* job) {
  // The text kinds hold a char array made with new[], so the pointer is cast back before delete[].
  // The data of a copy is another ImageBuffer: it is only uncounted below, not freed.
  switch (job->kind) {
    case kImageJobResample: FreeImagePixels(job->data); break;
    case kImageJobBlend:
    case kImageJobText:
    case kImageJobThumbnail:
    case kImageJobBlendMode: delete[] static_cast<char*>(job->data); break;
    default: break;
  }
  if (ImageBuffer* source = CountedSource(job)) LowerImageBufferPending(source);
  if (job->target) LowerImageBufferPending(job->target);
}

void ReleaseJob(ImageWorkerJob* job) {
  ReleaseJobParts(job);
  delete job;
}

// The data names a file, which is loaded into a temporary buffer placed at a[0], a[1] and freed
// after the blend. A file that gives no buffer leaves the target as it was.
void BlendFile(ImageWorkerJob* job, bool withMode) {
  const char* name = static_cast<const char*>(job->data);
  ImageBuffer* source = CreateImageBufferFromFile(name, 0);
  if (!source) return;
  source->x = job->a[0];
  source->y = job->a[1];
  if (withMode) {
    BlendImageBufferMode(job->target, source, job->a[2]);
  } else {
    BlendImageBuffer(job->target, source);
  }
  FreeImageBuffer(source);
}

void LoadObject(GraphicObject* object) {
  // The record is fetched once and written again after the load, so it must stay alive until its
  // state reads kLoadDone or kLoadFailed.
  PendingLoadRecord* record = object ? object->pendingLoad : nullptr;
  if (!record) return;
  {
    std::lock_guard<std::mutex> lock(g_ImageWorkerLock);
    record->state = kLoadRunning;
  }
  // The load runs with the lock released, so that IsObjectLoadFinished can answer while it is
  // going on.
  const int ok = CompleteObjectLoad(object);
  std::lock_guard<std::mutex> lock(g_ImageWorkerLock);
  record->state = ok ? kLoadDone : kLoadFailed;
}

// Jobs still queued when the worker is told to end are not run.
void DropQueuedJobs() {
  platform::ThreadMessage m;
  while (platform::PeekThreadMessage(&m, 0, 0, true)) {
    // Only job messages carry memory and counts to give back.
    if (m.message == ImageWorkerJobMessage) ReleaseJob(reinterpret_cast<ImageWorkerJob*>(m.lparam));
  }
}

}  // namespace

void RunImageWorkerJob(ImageWorkerJob* job) {
  if (!job) return;
  if (void (*delay)() = g_ImageWorkerJobDelay.load()) delay();
  ImageBuffer* target = job->target;
  const int32_t* a = job->a;
  if (target) {
    switch (job->kind) {
      case kImageJobResample:
        // a[0] x a[1] is the size of the source pixels, which are stretched to the target's own
        // size. Another kind of target, null pixels or a size of 0 or less skips the work, but the
        // job is still released.
        if (target->kind == kImageBufferRaw && job->data && a[0] > 0 && a[1] > 0) {
          ResamplePixels32(static_cast<const uint32_t*>(job->data), a[0], a[1], target->pixels, target->width,
                           target->height);
        }
        break;
      case kImageJobCopy: CopyImageBufferPixels(target, static_cast<ImageBuffer*>(job->data), a[0]); break;
      case kImageJobSetPosition: SetImageBufferPosition(target, a[0], a[1]); break;
      case kImageJobMove: MoveImageBufferPosition(target, a[0], a[1]); break;
      case kImageJobBlend: BlendFile(job, false); break;
      case kImageJobBlendMode: BlendFile(job, true); break;
      case kImageJobText:
        DrawTextToImageBuffer(target, static_cast<const char*>(job->data), a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                              a[7], static_cast<uint32_t>(a[8]));
        break;
      case kImageJobThumbnail: SaveImageBufferThumbnail(target, static_cast<const char*>(job->data), a[1], a[2]); break;
      default: break;
    }
  }
  // Runs for every kind, and for a job without a target. It must stay last, since it frees the
  // data and lowers the counts that cover the buffers used above.
  ReleaseJob(job);
}

int ImageWorkerThread(void*) {
  for (;;) {
    platform::ThreadMessage m;
    // A quit jumps the queue: the jobs behind it are dropped.
    if (platform::PeekThreadMessage(&m, ImageWorkerQuit, ImageWorkerQuit, true)) break;
    if (!platform::GetThreadMessage(&m)) continue;
    // A quit that arrives after the peek above, while the thread blocks in the get, comes through
    // here.
    if (m.message == ImageWorkerQuit) break;
    if (m.message == ImageWorkerLoadObject) {
      LoadObject(reinterpret_cast<GraphicObject*>(m.lparam));
    } else if (m.message == ImageWorkerJobMessage) {
      RunImageWorkerJob(reinterpret_cast<ImageWorkerJob*>(m.lparam));
    }
  }
  DropQueuedJobs();
  return 0;
}

bool StartImageWorker() {
  if (g_ImageWorkerThread) return true;
  g_ImageWorkerThread = platform::StartThread(&ImageWorkerThread, nullptr, &g_ImageWorkerThreadId);
  if (!g_ImageWorkerThread) {
    g_ImageWorkerThreadId = 0;
    return false;
  }
  g_WorkerRunning.store(true);
  return true;
}

void StopImageWorker() {
  if (!g_ImageWorkerThread) return;
  platform::PostThreadMessage(g_ImageWorkerThreadId, ImageWorkerQuit, 0, 0, 10, 1);
  // A worker stuck in a job is left to itself; nothing waits for it any more.
  platform::JoinThread(g_ImageWorkerThread, kImageWorkerStopWaitMs);
  platform::CloseThread(g_ImageWorkerThread);
  // Set whether or not the join ended in time. With the handle cleared as well, PostImageBufferJob
  // refuses jobs from here on.
  g_WorkerRunning.store(false);
  g_ImageWorkerThread = nullptr;
  g_ImageWorkerThreadId = 0;
}

bool IsImageWorkerRunning() { return g_WorkerRunning.load(); }

bool PostImageBufferJob(int32_t kind, void* data, ImageBuffer* target, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                        int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9) {
  ImageWorkerJob* job = new (std::nothrow) ImageWorkerJob;
  if (!job) {
    // Without memory for a job, a stack copy carries the fields to ReleaseJobParts. ReleaseJob
    // would not do, as it also deletes the job.
    ImageWorkerJob unposted;
    unposted.kind = kind;
    unposted.data = data;
    unposted.target = target;
    ReleaseJobParts(&unposted);
    return false;
  }
  job->kind = kind;
  job->data = data;
  job->target = target;
  // The parameters count from 1 and the array from 0: the blend mode passed as a3 is read by
  // BlendFile as a[2].
  const int32_t args[9] = {a1, a2, a3, a4, a5, a6, a7, a8, a9};
  for (int i = 0; i < 9; ++i) job->a[i] = args[i];
  // After a successful post the worker may already have run and deleted the job, so it must not be
  // touched again here.
  if (!g_ImageWorkerThread ||
      !platform::PostThreadMessage(g_ImageWorkerThreadId, ImageWorkerJobMessage, 0, reinterpret_cast<intptr_t>(job))) {
    ReleaseJob(job);
    return false;
  }
  return true;
}

bool IsObjectLoadFinished(const PendingLoadRecord* record) {
  if (!record || !g_ImageWorkerThread) return false;
  std::lock_guard<std::mutex> lock(g_ImageWorkerLock);
  // kLoadFailed (3) is above kLoadDone (2), so a failed load counts as finished too.
  return record->state >= kLoadDone;
}

void SetPendingIntProperty(PendingLoadRecord* r, int32_t kind, int32_t v0, int32_t v1, int32_t v2, int32_t v3,
                           int32_t set) {
  if (!r) return;
  // Stores or adds (wrapping, as all script arithmetic does).
  auto put = [set](int32_t& field, int32_t v) {
    field = set ? v : static_cast<int32_t>(static_cast<uint32_t>(field) + static_cast<uint32_t>(v));
  };
  uint32_t flag = 0;
  switch (kind) {
    case 2:
      put(r->alpha, v0);
      flag = kPendingAlpha;
      break;
    case 6:
      put(r->red, v0);
      put(r->green, v1);
      put(r->blue, v2);
      flag = kPendingColour;
      break;
    case 8:
      put(r->sourceX, v0);
      put(r->sourceY, v1);
      flag = kPendingSourceOffset;
      break;
    case 9:
      put(r->view[0], v0);
      put(r->view[1], v1);
      put(r->view[2], v2);
      put(r->view[3], v3);
      flag = kPendingViewRect;
      break;
    case 12:
      if (!set) return;
      r->priority = v0;
      flag = kPendingPriority;
      break;
    case 13:
      if (!set) return;
      r->stateBitsSet = v0;
      r->stateBits = v1;
      flag = kPendingStateBits;
      break;
    default: return;
  }
  // Adding does not raise the flag. Setting alpha to 200 and then adding -50 leaves 150 with the
  // flag up; an add alone changes the field and leaves the flag as it was.
  if (set) r->flags |= flag;
}

void SetPendingFloatProperty(PendingLoadRecord* r, int32_t kind, float f0, float f1, float f2, int32_t i0,
                             int32_t set) {
  if (!r) return;
  auto put = [set](float& field, float v) { field = set ? v : field + v; };
  uint32_t flag = 0;
  switch (kind) {
    case 1:
      put(r->x, f0);
      put(r->y, f1);
      flag = kPendingPosition;
      break;
    case 3:
      put(r->zoomX, f0);
      put(r->zoomY, f1);
      flag = kPendingZoom;
      break;
    case 4:
      put(r->rotZ, f0);
      // Kind 4 states a rotation about z alone, so setting it clears x and y, while adding leaves
      // them.
      if (set) r->rotX = r->rotY = 0;
      flag = kPendingRotation;
      break;
    case 5:
      put(r->rotX, f0);
      put(r->rotY, f1);
      put(r->rotZ, f2);
      flag = kPendingRotation;
      break;
    case 7:
      put(r->pivotX, f0);
      put(r->pivotY, f1);
      flag = kPendingPivot;
      break;
    case 10:
      put(r->textureOriginX, f0);
      put(r->textureOriginY, f1);
      flag = kPendingTextureOrigin;
      break;
    case 11:
      put(r->waveA, f0);
      put(r->waveB, f1);
      // This field is an integer, which the float helper cannot take, so the wrapping add is
      // written out.
      r->waveC = set ? i0 : static_cast<int32_t>(static_cast<uint32_t>(r->waveC) + static_cast<uint32_t>(i0));
      flag = kPendingWave;
      break;
    default: return;
  }
  if (set) r->flags |= flag;
}
