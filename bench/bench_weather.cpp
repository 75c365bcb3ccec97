// One frame of heavy snow (256 flakes, all in play) and of the busiest sprite
// field (two emitters at their 1024 sprites seen through one camera, more
// than the projected list holds), update and vertex building, then the same
// with trails behind every projected sprite, without a device: the
// CPU time the engine spends outside the driver. The field's baseline,
// measured in the same run, moves and projects as many points in a plain
// loop; the trails' one builds as many ribbons in a plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "base/shared_routines.h"
#include "bench_ratio.h"
#include "effects/sprite_field.h"
#include "effects/weather.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_state.h"
#include "graphics/object_table.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUpFrames = 100;

// Nanoseconds per frame of n points moved by a velocity and divided by depth.
double BaselineNs(int n) {
  std::vector<float> x(static_cast<size_t>(n), 1.0f), y(static_cast<size_t>(n), 2.0f), z(static_cast<size_t>(n), 3.0f);
  std::vector<float> sx(static_cast<size_t>(n));
  constexpr int kReps = 2000;
  const auto start = Clock::now();
  for (int r = 0; r < kReps; ++r) {
    for (size_t i = 0; i < x.size(); ++i) {
      y[i] += 0.5f;
      sx[i] = x[i] * 500.0f / (z[i] + 1.0f) + 640.0f + std::sqrt(y[i] * y[i] + z[i] * z[i]);
    }
    benchmark::DoNotOptimize(sx.data());
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kReps;
}

void Report(benchmark::State& state, Clock::time_point start, double baseline) {
  const double perFrame =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["us/frame"] = perFrame / 1000.0;
  state.counters["baseline_us"] = baseline / 1000.0;
  state.counters["ratio"] = perFrame / baseline;
}

// Stands for a loaded image: the effects only read its size and tiles here.
GraphicObject* BareImage() {
  GraphicObject* o = AllocGraphicObject();
  o->width = o->height = 32;
  return o;
}

void SetUpSnow() {
  ResetSnow(nullptr);
  g_Snow.image = BareImage();
  g_Snow.imageWidth = g_Snow.imageHeight = 32;
  SetSnowParam(5, 256);
  SetSnowParam(4, 240);
  StartSnow();
  for (int i = 0; i < 300; ++i) UpdateSnow();
}

void AddEmitter(int32_t id) {
  EmitterDescription d{};
  std::strcpy(d.imageName, "spark.epa");
  d.maxLive = kEmitterSprites;
  d.centre[1] = -200;
  d.centre[2] = 2000;
  d.box[0] = 1600;
  d.box[1] = 1000;
  d.box[2] = 1000;
  d.damping = 0.05f;
  d.targetVy = 1.0f;
  d.sizeScale = 1.0f;
  d.turbulence = 0.2f;
  d.baseVelocity[1] = 0.5f;
  CreateSpriteEmitter(id, d);  // no device: the image is set by hand below
  CSpriteEmitter* e = FindSpriteEmitter(id);
  e->image = BareImage();
  e->imageWidth = e->imageHeight = 16;
}

void SetUpField() {
  GetEmitterScene()->windA[0] = 1.0f;
  GetEmitterScene()->windB[0] = -1.0f;
  GetEmitterScene()->focus[2] = 2000;
  AddEmitter(1);
  AddEmitter(2);
  CameraDescription c{};
  c.nearFadeStart = 10;
  c.nearFadeFull = 100;
  c.farFadeStart = 3500;
  c.farFadeEnd = 4000;
  c.focalLength = 800;
  c.sizeNear = 1.0f;
  c.sizeFar = 0.25f;
  c.intensity = 1.0f;
  CreateSpriteCamera(1, c);
  StartSpriteEmitters();
  SetSpriteEmitterParam(1, 1, 0, 0, 0);
  SetSpriteEmitterParam(2, 1, 0, 0, 0);
  AdvanceSpriteEmitters(kEmitterSprites);
}

void SetUpFrames(bool trails) {
  ResetEngineState();
  g_GraphicsReady = 1;
  EngineSeedRand(1);
  SetUpSnow();
  SetUpField();
  if (trails) EnableSpriteTrails(256, 64, 16);
  for (int i = 0; i < kWarmUpFrames; ++i) UpdateEmitterField();
}

void Frame() {
  UpdateSnow();
  UpdateEmitterField();
  DrawWeather(0, 1);
  DrawWeather(1, 1);
  DrawEmitterField(0);
  DrawEmitterField(1);
}

void TearDownFrames() {
  ResetEngineState();
  g_GraphicsReady = 0;
}

void BM_HeavySnowAndBusiestSpriteField(benchmark::State& state) {
  SetUpFrames(false);
  const double baseline = BaselineNs(kSnowFlakes + 2 * kEmitterSprites);
  const auto start = Clock::now();
  for (auto _ : state) Frame();
  Report(state, start, baseline);
  state.counters["projected"] = GetProjectedSpriteCount();
  TearDownFrames();
}
BENCHMARK(BM_HeavySnowAndBusiestSpriteField)->Unit(benchmark::kMicrosecond);

// A frame's trails in a plain loop: per ribbon one new segment of four
// vertices, the grey of its points from the fade start to the fade end
// (the same arithmetic, the step of each age from a table) and its strip,
// of as many segments as the field's trails have at most by then, copied
// out to a batch of the field's size.
class PlainRibbons {
 public:
  explicit PlainRibbons(int ribbons)
      : ribbons_(ribbons), strips_(static_cast<size_t>(ribbons) * kStripVertices), alpha_(kFadeEnd) {
    for (int age = kFadeStart; age < kFadeEnd; ++age) steps_[age - kFadeStart] = MulDiv(kFadeEnd - age, 255, 48);
    for (int i = 0; i < kFadeEnd; ++i) alpha_[static_cast<size_t>(i)] = 0.5f + 0.005f * static_cast<float>(i);
  }
  void Frame(int frame) {
    const int segments = std::min(frame, kLength);
    const int at = 2 * (frame % (kLength + 1));
    int32_t batched = 0;
    for (int r = 0; r < ribbons_; ++r) {
      ScreenVertex* v = &strips_[static_cast<size_t>(r) * kStripVertices];
      const float x = static_cast<float>(r);
      for (int k = 0; k < 4; ++k) v[(at + k) % kStripVertices] = ScreenVertex{x, x, 0, 1.0f, ~0u, 0, 0, 0};
      for (int age = kFadeStart; age < kFadeEnd; ++age) {
        const float g = static_cast<float>(steps_[age - kFadeStart]) * alpha_[static_cast<size_t>(age)];
        const uint32_t b = g > 0 ? (g >= 255.0f ? 255u : static_cast<uint32_t>(g)) : 0u;
        const uint32_t grey = 0xFF000000u | b * 0x010101u;
        v[2 * age].diffuse = grey;
        v[2 * age + 1].diffuse = grey;
      }
      const int32_t count = 2 * segments + 2;
      if (batched + count + 2 > kBatchVertices) {
        benchmark::DoNotOptimize(batch_.data());
        batched = 0;
      }
      std::memcpy(&batch_[static_cast<size_t>(batched)], v, sizeof(ScreenVertex) * static_cast<size_t>(count));
      batched += count + 2;
    }
    benchmark::DoNotOptimize(batch_.data());
    benchmark::ClobberMemory();
  }

 private:
  static constexpr int kLength = 256, kFadeStart = 16, kFadeEnd = 64;
  static constexpr int kStripVertices = 2 * kLength + 2;
  static constexpr int32_t kBatchVertices = 16384;
  int ribbons_;
  std::vector<ScreenVertex> strips_;
  std::vector<ScreenVertex> batch_ = std::vector<ScreenVertex>(kBatchVertices);
  std::vector<float> alpha_;
  int32_t steps_[kFadeEnd - kFadeStart]{};
};

// The same frames with trails: the field's frames without them run first,
// as many in the same process, and the trails' share is the difference,
// set against the plain ribbons built beside every frame with trails. The
// number of frames is fixed: the trails grow for the first 256.
void BM_HeavySnowAndSpriteFieldWithTrails(benchmark::State& state) {
  SetUpFrames(false);
  const int frames = static_cast<int>(state.max_iterations);
  const auto fieldStart = Clock::now();
  for (int i = 0; i < frames; ++i) Frame();
  const double fieldNs = std::chrono::duration<double, std::nano>(Clock::now() - fieldStart).count() / frames;
  TearDownFrames();
  SetUpFrames(true);
  PlainRibbons plain(GetSpriteTrailCount());
  benchsupport::PairedTimer timer;
  int frame = kWarmUpFrames;
  for (auto _ : state) {
    timer.Subject(Frame);
    timer.Baseline([&] { plain.Frame(frame); });
    ++frame;
  }
  timer.Report(state);
  // The paired ratio is the whole frame's; the trails' own share is this one.
  const double trailsUs = state.counters["engine_us"] - fieldNs / 1000.0;
  state.counters["field_us"] = fieldNs / 1000.0;
  state.counters["trails_us"] = trailsUs;
  state.counters["trails_ratio"] = trailsUs / state.counters["baseline_us"];
  state.counters["trails"] = GetSpriteTrailCount();
  TearDownFrames();
}
BENCHMARK(BM_HeavySnowAndSpriteFieldWithTrails)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
