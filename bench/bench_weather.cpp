// One frame of heavy snow (256 flakes, all in play) and of the busiest sprite
// field (two emitters at their 1024 sprites seen through one camera, more
// than the projected list holds), update and vertex building, then the same
// with trails behind every projected sprite, without a device: the
// CPU time the engine spends outside the driver. The baseline, measured in
// the same run, moves and projects as many points in a plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "base/shared_routines.h"
#include "effects/sprite_field.h"
#include "effects/weather.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_state.h"
#include "graphics/object_table.h"

namespace {

using Clock = std::chrono::steady_clock;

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

void RunFrames(benchmark::State& state, bool trails) {
  ResetEngineState();
  g_GraphicsReady = 1;
  EngineSeedRand(1);
  SetUpSnow();
  SetUpField();
  if (trails) EnableSpriteTrails(256, 64, 16);
  for (int i = 0; i < 100; ++i) UpdateEmitterField();
  const double baseline = BaselineNs(kSnowFlakes + 2 * kEmitterSprites);
  int32_t projected = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    UpdateSnow();
    UpdateEmitterField();
    DrawWeather(0, 1);
    DrawWeather(1, 1);
    DrawEmitterField(0);
    DrawEmitterField(1);
    projected = GetProjectedSpriteCount();
  }
  Report(state, start, baseline);
  state.counters["projected"] = projected;
  state.counters["trails"] = GetSpriteTrailCount();
  ResetEngineState();
  g_GraphicsReady = 0;
}

void BM_HeavySnowAndBusiestSpriteField(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_HeavySnowAndBusiestSpriteField)->Unit(benchmark::kMicrosecond);

void BM_HeavySnowAndSpriteFieldWithTrails(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_HeavySnowAndSpriteFieldWithTrails)->Unit(benchmark::kMicrosecond);

}  // namespace
