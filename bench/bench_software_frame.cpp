// One frame of the reference scene (20 full-screen layers with alpha and 40
// small sprites) composed by the software back-end into its 1280 x 720
// frame, against the same scene drawn by the GL path on the same run's
// device (llvmpipe here) and read back, so that both frames are finished.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_ratio.h"
#include "bench_window.h"
#include "graphics/display_pixels.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/software_renderer.h"
#include "system_data/settings.h"

namespace {

const std::vector<uint32_t>& LayerPixels() {
  static const std::vector<uint32_t> layer = [] {
    std::vector<uint32_t> px(1280 * 720);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0x20000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return px;
  }();
  return layer;
}

const std::vector<uint32_t> kSprite(64 * 64, 0xC0FF8040u);

bool BuildScene() {
  g_SettingsFlags = 0;
  if (InitGraphics(benchsupport::ShownWindow(), "bench", 1) != 1) return false;
  for (int i = 0; i < 20; ++i) {
    if (!CreatePixelObject(LayerPixels().data(), 1280, 720, 1 + i % 8, 0)) return false;
  }
  for (int i = 0; i < 40; ++i) {
    if (!CreatePixelObject(kSprite.data(), 64, 64, 20 + i % 10, 0)) return false;
  }
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    if (o->width != 64) continue;
    o->current.x = static_cast<float>((i * 97) % 1200);
    o->current.y = static_cast<float>((i * 53) % 640);
    o->dirty |= kDirtyPosition;
  }
  // The device's quads are made by this first frame; the software frame is
  // made beside the device and draws the same table from the image pixels.
  RedrawScreen(0);
  return InitSoftwareRenderer(0, 0) == 1 && g_SoftwareFrame;
}

void BM_SoftwareFrameAgainstGl(benchmark::State& state) {
  if (!BuildScene()) {
    state.SkipWithError("no window, GL device or scene");
    ShutdownGraphics();
    return;
  }
  std::vector<uint32_t> device(1280 * 720);
  benchsupport::PairedTimer timer;
  for (auto _ : state) {
    timer.Subject([&] {
      ComposeFrameSoftware(0, 1);
      benchmark::DoNotOptimize(g_SoftwareFrame->pixels);
    });
    timer.Baseline([&] {
      RenderFrame(1, 1, 1);
      CaptureBackBuffer();
      ReadCapturedPixels(device.data(), 0, 0, 1280, 720, 1280 * 4);
      benchmark::DoNotOptimize(device.data());
    });
  }
  timer.Report(state);
  RestoreDisplaySoftware();
  ShutdownGraphics();
}

BENCHMARK(BM_SoftwareFrameAgainstGl)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
