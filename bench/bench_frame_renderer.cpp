// One frame of a reference scene: 20 full-screen layers with alpha and 40
// small sprites. RenderFrame is timed alone (the CPU side of a frame); the
// finished frame in a shown 1280x720 window is timed against a bare GL
// program drawing the same layers from a texture each (1, 5, 20 and 50
// layers, and 20 with 40 or 200 sprites), both finished by reading the
// frame back, in wall time and in the CPU time of all the process's
// threads; and a cleared frame presented to the shown window.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_cpu.h"
#include "bench_window.h"
#include "gl_reference_frame.h"
#include "graphics/display_pixels.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "platform/gl_context.h"
#include "platform/gl_frame_list.h"
#include "platform/window.h"
#include "system_data/settings.h"

namespace {

using benchsupport::ShownWindow;

const std::vector<uint32_t>& LayerPixels() {
  static const std::vector<uint32_t> layer = [] {
    std::vector<uint32_t> px(1280 * 720);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0x20000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return px;
  }();
  return layer;
}

const std::vector<uint32_t> kSprite(64 * 64, 0xC0FF8040u);

bool BuildScene(int layers = 20, int sprites = 40, bool shown = false) {
  g_SettingsFlags = 0;
  if (InitGraphics(shown ? ShownWindow() : 0, "bench", 1) != 1) return false;
  for (int i = 0; i < layers; ++i) {
    if (!CreatePixelObject(LayerPixels().data(), 1280, 720, 1 + i % 8, 0)) return false;
  }
  const std::vector<uint32_t>& sprite = kSprite;
  for (int i = 0; i < sprites; ++i) {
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

// The same quads for the bare program, each with a texture of its own as
// the engine has: the layers, then the sprites where the scene put them
// (unrotated: the rasteriser's work is the same area).
struct ReferenceScene {
  std::vector<platform::gpu::ReferenceTexture> textures;
  std::vector<platform::gpu::ReferenceQuad> quads;
};
ReferenceScene BareScene(int layers) {
  ReferenceScene scene;
  for (int i = 0; i < layers; ++i) {
    scene.quads.push_back({0, 0, 1280, 720, static_cast<int>(scene.textures.size())});
    scene.textures.push_back({1280, 720, LayerPixels().data()});
  }
  for (int i = 0; i < g_ObjectCount; ++i) {
    const GraphicObject* o = g_ObjectTable[i];
    if (o->width != 64) continue;
    scene.quads.push_back(
        {o->current.x, o->current.y, o->current.x + 64, o->current.y + 64, static_cast<int>(scene.textures.size())});
    scene.textures.push_back({64, 64, kSprite.data()});
  }
  return scene;
}

// Each engine frame moves a layer by a pixel and back, so that every frame
// is really drawn; both sides read the frame back, so each frame is finished.
void BM_FrameAgainstBareGl(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0)), sprites = static_cast<int>(state.range(1));
  if (!BuildScene(layers, sprites, true)) {
    state.SkipWithError("no window, GL device or scene");
    return;
  }
  const ReferenceScene bare = BareScene(layers);
  if (!platform::gpu::OpenReferenceFrame(bare.textures, bare.quads)) {
    state.SkipWithError("the bare GL program did not build");
    ShutdownGraphics();
    return;
  }
  std::vector<uint32_t> engine(1280 * 720), reference;
  benchsupport::PairedCpuTimer timer;
  int frame = 0;
  for (auto _ : state) {
    timer.Subject([&] {
      SetObjectPosition(g_ObjectTable[0], static_cast<float>(++frame % 2), 0, 0);
      RenderFrame(1, 1, 1);
      CaptureBackBuffer();
      ReadCapturedPixels(engine.data(), 0, 0, 1280, 720, 1280 * 4);
      benchmark::DoNotOptimize(engine.data());
    });
    timer.Baseline([&] {
      platform::gpu::DrawReferenceFrame(&reference);
      benchmark::DoNotOptimize(reference.data());
    });
  }
  timer.Report(state);
  platform::gpu::CloseReferenceFrame();
  ShutdownGraphics();
}

// An empty scene: the cleared back buffer drawn and presented, as the main
// loop does every 17 ms before any layer exists.
void BM_ClearedFramePresented(benchmark::State& state) {
  g_SettingsFlags = 0;
  if (InitGraphics(ShownWindow(), "bench", 1) != 1) {
    state.SkipWithError("no GL device");
    return;
  }
  uint32_t pixel = 0;
  for (auto _ : state) {
    RenderFrame(1, 1, 1);
    // A present of an unchanged frame is left out: ask for it each time.
    platform::gpu::InvalidatePresent();
    PresentScreen(0);
    CaptureBackBuffer();
    ReadCapturedPixels(&pixel, 640, 360, 1, 1, 4);
    benchmark::DoNotOptimize(pixel);
  }
  ShutdownGraphics();
}

BENCHMARK(BM_RenderFrameCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAgainstBareGl)
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({20, 0})
    ->Args({50, 0})
    ->Args({20, 40})
    ->Args({20, 200})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearedFramePresented)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
