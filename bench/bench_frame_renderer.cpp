// One frame of a reference scene: 20 full-screen layers with alpha and 40
// small sprites. RenderFrame is timed alone (the CPU side of a frame), and
// with a one-pixel read-back that waits for the software rasteriser (the
// whole frame time), and an empty scene presented.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/display_pixels.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "system_data/settings.h"

namespace {

bool BuildScene() {
  g_SettingsFlags = 0;
  if (InitGraphics(0, "bench", 1) != 1) return false;
  std::vector<uint32_t> layer(1280 * 720);
  for (size_t i = 0; i < layer.size(); ++i) layer[i] = 0x20000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  for (int i = 0; i < 20; ++i) {
    if (!CreatePixelObject(layer.data(), 1280, 720, 1 + i % 8, 0)) return false;
  }
  std::vector<uint32_t> sprite(64 * 64, 0xC0FF8040u);
  for (int i = 0; i < 40; ++i) {
    if (!CreatePixelObject(sprite.data(), 64, 64, 20 + i % 10, 0)) return false;
  }
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (o->width == 64) {
      o->current.x = static_cast<float>((i * 97) % 1200);
      o->current.y = static_cast<float>((i * 53) % 640);
      o->current.rotZ = static_cast<float>(i * 9 % 360);
      o->dirty |= kDirtyTransform;
    }
  }
  RedrawScreen(0);
  return true;
}

void BM_RenderFrameCpu(benchmark::State& state) {
  if (!BuildScene()) {
    state.SkipWithError("no GL device or scene");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(RenderFrame(1, 1, 1));
  ShutdownGraphics();
}

void BM_RenderFrameFinished(benchmark::State& state) {
  if (!BuildScene()) {
    state.SkipWithError("no GL device or scene");
    return;
  }
  uint32_t pixel = 0;
  for (auto _ : state) {
    RenderFrame(1, 1, 1);
    CaptureBackBuffer();
    ReadCapturedPixels(&pixel, 640, 360, 1, 1, 4);
    benchmark::DoNotOptimize(pixel);
  }
  ShutdownGraphics();
}

// An empty scene: the cleared back buffer drawn and presented, as the main
// loop does every 17 ms before any layer exists.
void BM_ClearedFramePresented(benchmark::State& state) {
  g_SettingsFlags = 0;
  if (InitGraphics(0, "bench", 1) != 1) {
    state.SkipWithError("no GL device");
    return;
  }
  uint32_t pixel = 0;
  for (auto _ : state) {
    RenderFrame(1, 1, 1);
    PresentScreen(0);
    CaptureBackBuffer();
    ReadCapturedPixels(&pixel, 640, 360, 1, 1, 4);
    benchmark::DoNotOptimize(pixel);
  }
  ShutdownGraphics();
}

BENCHMARK(BM_RenderFrameCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameFinished)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearedFramePresented)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
