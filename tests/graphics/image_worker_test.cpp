// The image worker: jobs run on its thread in posting order, window-thread
// reads wait for them, and the worker stops cleanly while it is busy. Every
// case starts and joins its own worker.
#include "graphics/image_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/base_paths.h"
#include "graphics/graphic_object.h"
#include "graphics/graphic_pool.h"
#include "graphics/graphics_state.h"
#include "graphics/image_buffers.h"
#include "graphics/object_table.h"
#include "platform/files.h"
#include "support/fake_glyph_source.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/renderer_fixture.h"

namespace {

// Atomic because the hook raises it on the worker thread while the test thread polls and compares
// it.
std::atomic<int> g_JobsStarted{0};
std::atomic<int> g_DelayMs{0};

// Installed as the worker's per-job hook. The count goes up before the sleep, so a test that sees
// a nonzero count knows a job has begun and may still be in progress.
void CountAndWait() {
  ++g_JobsStarted;
  if (int ms = g_DelayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Builds a buffer from no object and fills it with one colour. EXPECT is used because gtest's
// ASSERT macros need a void function; on failure the caller gets null. The cast widens the product
// before it is used as a pointer offset.
ImageBuffer* Raw(int w, int h, uint32_t argb, int x = 0, int y = 0) {
  ImageBuffer* b = CreateImageBufferFromObject(nullptr, x, y, w, h, 0);
  EXPECT_NE(b, nullptr);
  if (b) std::fill(b->pixels, b->pixels + static_cast<size_t>(w) * h, argb);
  return b;
}

// Reads the count under the buffer's own lock, since the worker may be changing it at the same
// moment.
int Pending(ImageBuffer* b) {
  std::lock_guard<std::mutex> lock(b->lock);
  return b->pending;
}

class ImageWorker : public testing_support::GameDataTest {
 protected:
  // The counters are cleared and the hook is set before the worker starts, so its first job
  // already sees them.
  void SetUp() override {
    GameDataTest::SetUp();
    ResetGraphicsState();
    InitGraphicPool();
    InitImageBuffers();
    g_JobsStarted = 0;
    g_DelayMs = 0;
    g_ImageWorkerJobDelay = &CountAndWait;
    ASSERT_TRUE(StartImageWorker());
  }
  // The worker stops first so that no job touches the pool or graphics state while they are torn
  // down. Some tests have stopped it already, so this may be a second stop.
  void TearDown() override {
    StopImageWorker();
    ResetGraphicsState();
    ShutdownGraphicPool();
    GameDataTest::TearDown();
  }
};

// Position sets (5, 5), then the move by (-4, -3) gives (1, 2), where the copy lands. In the
// 4-wide target, index 2 * 4 + 1 is therefore green and the pixel one row above keeps its black.
// Had the copy run before the move, the source would lie wholly outside the target.
TEST_F(ImageWorker, JobsRunInPostingOrderAndReadsWaitForThem) {
  ImageBuffer* target = Raw(4, 4, 0xFF000000);
  ImageBuffer* source = Raw(2, 2, 0xFF00FF00);
  ASSERT_TRUE(QueueImageBufferPosition(source, 5, 5));
  ASSERT_TRUE(QueueImageBufferMove(source, -4, -3));
  ASSERT_TRUE(QueueImageBufferCopy(target, source, 0));
  WaitImageBufferIdle(target);
  WaitImageBufferIdle(source);
  EXPECT_EQ(g_JobsStarted.load(), 3);
  EXPECT_EQ(source->x, 1);
  EXPECT_EQ(source->y, 2);
  EXPECT_EQ(target->pixels[2 * 4 + 1], 0xFF00FF00u);
  EXPECT_EQ(target->pixels[1 * 4 + 1], 0xFF000000u);
  EXPECT_EQ(Pending(target), 0);
  EXPECT_EQ(Pending(source), 0);
  FreeImageBuffer(target);
  FreeImageBuffer(source);
}

// Four jobs sleep 20 ms each, so most are still queued when the free is called. A count of 4
// straight afterwards shows that the free did not return early.
TEST_F(ImageWorker, FreeingABufferWaitsUntilItsJobsHaveRun) {
  g_DelayMs = 20;
  ImageBuffer* b = Raw(2, 2, 0);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(QueueImageBufferMove(b, 1, 1));
  FreeImageBuffer(b);
  EXPECT_EQ(g_JobsStarted.load(), 4);
}

TEST_F(ImageWorker, StoppingWhileBusyDropsTheQueuedJobsAndLowersTheirCounts) {
  g_DelayMs = 30;
  ImageBuffer* b = Raw(2, 2, 0);
  ImageBuffer* other = Raw(2, 2, 0);
  // Posts 40 jobs, alternating a move on one buffer with a blend on the other. At 30 ms each they
  // need at least 1200 ms, so fewer than 40 starts means the rest were dropped.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(QueueImageBufferMove(b, 1, 0));
    ASSERT_TRUE(QueueImageBlend(other, "nothing.epa", 0, 0));
  }
  while (g_JobsStarted.load() == 0) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  StopImageWorker();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(IsImageWorkerRunning());
  EXPECT_LT(g_JobsStarted.load(), 40);
  EXPECT_EQ(Pending(b), 0);
  EXPECT_EQ(Pending(other), 0);
  // Moves hold the odd places in the queue, so n started jobs include n / 2 + n % 2 moves. With 5
  // started, jobs 1, 3 and 5 moved the buffer and x is 3. This also requires the job running at
  // the stop to finish.
  EXPECT_EQ(b->x, g_JobsStarted.load() / 2 + g_JobsStarted.load() % 2);
  FreeImageBuffer(b);
  FreeImageBuffer(other);
}

// A refused post must undo any count it raised, on both buffers for a copy, because no job will
// ever lower it. The unchanged x shows that the work is not done on the calling thread instead.
TEST_F(ImageWorker, PostsFailWithTheWorkerStoppedAndLeaveNoCount) {
  StopImageWorker();
  ImageBuffer* b = Raw(2, 2, 0);
  ImageBuffer* s = Raw(2, 2, 0);
  EXPECT_FALSE(QueueImageBufferPosition(b, 3, 3));
  EXPECT_FALSE(QueueImageBufferCopy(b, s, 0));
  EXPECT_FALSE(QueueImageText(b, "text", 0, 0, 10, 10, 10, 10, 8, 1, 0));
  EXPECT_FALSE(QueueImageBufferPosition(nullptr, 3, 3));
  EXPECT_EQ(Pending(b), 0);
  EXPECT_EQ(Pending(s), 0);
  EXPECT_EQ(b->x, 0);
  FreeImageBuffer(b);
  FreeImageBuffer(s);
}

bool QuickThumbName(int32_t slot, char* out, size_t size) {
  return std::snprintf(out, size, "%sthumb%03d.gra", g_BaseDir, slot) > 0;
}
// Matches the 4 by 2 buffer saved in the thumbnail test.
void SmallThumb(int32_t* w, int32_t* h) {
  *w = 4;
  *h = 2;
}

TEST_F(ImageWorker, BlendsTextAndThumbnailsRunOnTheWorker) {
  fakeglyphs::Install();
  const std::vector<uint32_t> px(2 * 2, 0xFF0000C8);
  game_.WriteFile("graph/dot.epa", testing_support::EpaFromPixels(px, 2, 2));
  g_ImageBufferHooks = {&QuickThumbName, &SmallThumb};
  ImageBuffer* b = Raw(4, 2, 0xFF000000);
  // The name works with or without its extension. This 2 by 2 image covers columns 1 and 2,
  // leaving pixel 0 black; the next one starts at column 3, so only its left column fits.
  ASSERT_TRUE(QueueImageBlend(b, "dot", 1, 0));
  ASSERT_TRUE(QueueImageBlendMode(b, "dot.epa", 3, 0, 5));
  ASSERT_TRUE(QueueImageThumbnailSave(b, 7));
  // Empty text is refused at posting, even with the worker running.
  EXPECT_FALSE(QueueImageText(b, "", 0, 0, 4, 2, 4, 2, 2, 1, 0));
  WaitImageBufferIdle(b);
  EXPECT_EQ(b->pixels[0], 0xFF000000u);
  // Blue 0xC8 is 200, and 200 * 254 / 256 truncates to 198, or 0xC6.
  EXPECT_EQ(b->pixels[1], 0xFF0000C6u);  // kind 0 at a strength of 254
  EXPECT_NE(b->pixels[3], 0xFF000000u);
  const std::string thumb = std::string(g_BaseDir) + "thumb007.gra";
  EXPECT_TRUE(platform::IsFile(thumb));
  FreeImageBuffer(b);
  // Cleared only after the wait above, so the save job has finished with the hooks.
  g_ImageBufferHooks = {};
  fakeglyphs::Uninstall();
}

// The record lives on this stack and the object points to it, so both must outlive the job. The
// object is deleted only after the worker has stopped.
TEST_F(ImageWorker, AnObjectLoadOnTheWorkerRecordsItsOutcome) {
  PendingLoadRecord record;
  GraphicObject* object = new GraphicObject();
  object->pendingLoad = &record;
  EXPECT_FALSE(IsObjectLoadFinished(&record));
  ASSERT_EQ(
      platform::PostThreadMessage(g_ImageWorkerThreadId, ImageWorkerLoadObject, 0, reinterpret_cast<intptr_t>(object)),
      1);
  while (!IsObjectLoadFinished(&record)) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> lock(g_ImageWorkerLock);
    EXPECT_EQ(record.state, kLoadFailed);  // no load request was recorded
  }
  StopImageWorker();
  // Once the worker is stopped the answer is false, even for a record that had finished.
  EXPECT_FALSE(IsObjectLoadFinished(&record));
  delete object;
}

// The last argument selects the mode: 1 stores the value and sets its flag, 0 adds to what is
// there and leaves the flags alone. Alpha is stored as 100, then -30 is added, giving 70.
TEST(PendingLoad, PropertiesAreStoredWithTheirFlagOrAddedWithout) {
  PendingLoadRecord r;
  SetPendingIntProperty(&r, 2, 100, 0, 0, 0, 1);
  SetPendingIntProperty(&r, 2, -30, 0, 0, 0, 0);
  SetPendingIntProperty(&r, 9, 1, 2, 3, 4, 0);
  SetPendingIntProperty(&r, 12, 40, 0, 0, 0, 0);  // priority only when set
  SetPendingIntProperty(&r, 13, 1, 7, 0, 0, 1);
  // An unknown property number must change neither the values nor the flags checked below.
  SetPendingIntProperty(&r, 99, 1, 1, 1, 1, 1);
  EXPECT_EQ(r.alpha, 70);
  EXPECT_EQ((std::vector<int32_t>(r.view, r.view + 4)), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(r.priority, 0);
  EXPECT_EQ(r.stateBits, 7);
  EXPECT_EQ(r.flags, kPendingAlpha | kPendingStateBits);
  SetPendingFloatProperty(&r, 5, 10, 20, 30, 0, 1);
  SetPendingFloatProperty(&r, 4, 45, 0, 0, 0, 1);  // a z rotation clears x and y
  SetPendingFloatProperty(&r, 1, 3, 4, 0, 0, 0);
  SetPendingFloatProperty(&r, 11, 1.5f, 2.5f, 0, 6, 1);
  // Adds to the stored wave: 1.5 + 1 is 2.5, 2.5 + 1 is 3.5, and 6 + 2 is 8.
  SetPendingFloatProperty(&r, 11, 1, 1, 0, 2, 0);
  EXPECT_EQ((std::vector<float>{r.rotX, r.rotY, r.rotZ, r.x, r.y}), (std::vector<float>{0, 0, 45, 3, 4}));
  EXPECT_EQ((std::vector<float>{r.waveA, r.waveB}), (std::vector<float>{2.5f, 3.5f}));
  EXPECT_EQ(r.waveC, 8);
  EXPECT_EQ(r.flags, kPendingAlpha | kPendingStateBits | kPendingRotation | kPendingWave);
}

// Pictures composed on the worker reach the screen through the window thread.
class ImageWorkerScene : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    ResetGraphicsState();
    ASSERT_TRUE(StartImageWorker());
  }
  // Stops the worker before the state and scene it could still be using are released.
  void TearDown() override {
    StopImageWorker();
    ResetGraphicsState();
    LayerSceneTest::TearDown();
  }
};

TEST_F(ImageWorkerScene, ABufferComposedOnTheWorkerIsPastedIntoALayerAndDrawn) {
  WriteImage("red.epa", 8, 8, 0xFFFF0000);
  const std::vector<uint32_t> grey(16 * 16, 0xFF404040);
  GraphicObject* layer = AllocGraphicObject();
  void* key = nullptr;
  int tiles = 0, tw = 0, th = 0;
  GraphicImage* image = CreateImageFromPixels(0, grey.data(), &key, 16, 16, &tiles, &tw, &th);
  rendertest::AdoptImage(layer, image, 16, 16, tiles, tw, th);
  layer->priority = 5;
  rendertest::ShowState(layer->current, 16, 16, 0, 0);
  ASSERT_NE(RegisterObject(layer, 0), 0u);
  // The buffer starts with the layer's own pixels, hence the grey check.
  ImageBuffer* b = CreateImageBufferFromObject(layer, 0, 0, 16, 16, 9);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pixels[0], 0xFF404040u);
  // The 8 by 8 red square covers 4 to 11 on both axes, so (6, 6) turns red and (2, 2) stays grey.
  ASSERT_TRUE(QueueImageBlend(b, "red", 4, 4));
  ASSERT_TRUE(QueueImageBufferPosition(b, 0, 0));
  // No explicit wait comes before this, so the paste itself has to wait for the two queued jobs.
  PasteImageBufferToObject(layer, b);
  RenderFrame(0, 1, 1);
  EXPECT_TRUE(rendertest::NearRgb(gltest::ReadPixel(6, 6), 0xFFFE0000, 2));
  EXPECT_TRUE(rendertest::NearRgb(gltest::ReadPixel(2, 2), 0xFF404040, 2));
  FreeImageBuffer(b);
}

}  // namespace
