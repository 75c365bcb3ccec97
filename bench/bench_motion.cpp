// One frame of motions and animations on their own (no drawing): 64 tracks
// moving 64 layers, and 100 ANM players in a tween. Each reports its time per
// frame over a baseline measured in the same run: the same number of plain
// MoveObject calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/byte_io.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_hooks.h"
#include "graphics/graphics_state.h"
#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts from a reset graphics state, so layers left by an earlier benchmark don't add to the
// count. The returned pointers are the registered objects themselves, so they are for use only
// until the caller's closing ResetGraphicsState.
std::vector<GraphicObject*> MakeLayers(int n) {
  ResetGraphicsState();
  RegisterGraphicsHooks();
  g_GraphicsReady = 1;
  std::vector<GraphicObject*> layers;
  for (int i = 0; i < n; ++i) {
    GraphicObject* o = AllocGraphicObject();
    o->current.zoomX = o->current.zoomY = 100.0f;
    o->current.alpha = 255;
    o->current.bits = 7;
    o->priority = 5;
    RegisterObject(o, 0);
    layers.push_back(o);
  }
  return layers;
}

// Nanoseconds per frame of n plain moves.
double BaselineNs(const std::vector<GraphicObject*>& layers) {
  // One repetition is one frame, so 64 layers give 256000 MoveObject calls and the result is the
  // average cost of 64 of them.
  constexpr int kReps = 4000;
  const auto start = Clock::now();
  for (int r = 0; r < kReps; ++r) {
    for (GraphicObject* o : layers) MoveObject(o, 0.5f, 0.25f, 0);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kReps;
}

// Reads the clock itself, so it must be called straight after the timed loop: work done between
// the two would be counted as frame time. Both times are in nanoseconds, so 3000 against a
// baseline of 1500 gives a ratio of 2.
void Report(benchmark::State& state, Clock::time_point start, double baseline) {
  const double perFrame =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["ns/frame"] = perFrame;
  state.counters["baseline_ns"] = baseline;
  state.counters["ratio"] = perFrame / baseline;
}

void BM_MotionQueue64Tracks(benchmark::State& state) {
  std::vector<GraphicObject*> layers = MakeLayers(64);
  auto* queue = new CMotionQueue();
  // Each track gets its own layer, which needs kMotionTracks to be no more than the 64 layers made
  // above.
  for (int t = 0; t < kMotionTracks; ++t) {
    queue->AddMotionMove(t, layers[t], 1000, 500, 0, 0, 0);
  }
  queue->Start(0, 1000000000);
  // Measured before the start time is taken, so the plain moves don't count towards the queue's
  // time.
  const double baseline = BaselineNs(layers);
  int32_t now = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    // At 17 a frame, now reaches the 1000000000 given to Start after about 58.8 million
    // iterations.
    now += 17;
    benchmark::DoNotOptimize(queue->UpdateMotionQueue(now));
  }
  Report(state, start, baseline);
  delete queue;
  ResetGraphicsState();
  g_GraphicsReady = 0;
}
BENCHMARK(BM_MotionQueue64Tracks)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> LongTweenFile() {
  ByteWriter w;
  w.Raw("ANM1", 4);
  w.U32(0);
  w.U32(16);
  w.U32(0);
  for (uint32_t word : {7u, 1u, 1u, 1700000000u, 2u, 0u, 0u}) w.U32(word);
  return w.Take();
}

void BM_AnimPlayers100(benchmark::State& state) {
  std::vector<GraphicObject*> layers = MakeLayers(100);
  const std::vector<uint8_t> file = LongTweenFile();
  for (GraphicObject* o : layers) {
    // Each layer gets its own controller with its own data loaded from the same bytes. The data
    // and the owner are set before PlayDefault starts it.
    auto* c = new CAnimController();
    o->anim[0] = c;
    LoadAnimBytes("bench.anm", file, &c->data, 0, nullptr);
    c->owner = o;
    c->PlayDefault(0);
  }
  const double baseline = BaselineNs(layers);
  const auto start = Clock::now();
  // No layers are passed in: the players are reached through the global state that MakeLayers and
  // the loop above filled.
  for (auto _ : state) RunAnimations(0);
  Report(state, start, baseline);
  ResetGraphicsState();
  g_GraphicsReady = 0;
}
BENCHMARK(BM_AnimPlayers100)->Unit(benchmark::kMicrosecond);

}  // namespace
