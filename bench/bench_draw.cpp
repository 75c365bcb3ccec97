// A frame's worth of textured 256 x 256 quads (draw mode 0) into the back
// buffer, then a read-back of the whole frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "graphics/display_layer.h"
#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "platform/gl_device.h"

namespace {

namespace gpu = platform::gpu;

// Draws overlapping quads from four noise textures and reads the whole frame back in each
// iteration, so the time covers finished drawing and not just queued commands. The device and
// textures are made before the loop and released after it, textures first.
void BM_DrawTexturedQuads(benchmark::State& state) {
  if (InitDirect3D(0) != 0) {
    state.SkipWithError("no GL device");
    return;
  }
  const int quads = static_cast<int>(state.range(0));
  std::vector<uint32_t> pixels(256 * 256);
  // The multiplier scatters the low bits into noise, while the OR keeps the top bit set: pixel 1
  // is 0x809E3779.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  DisplayTexture* textures[4];
  for (DisplayTexture*& t : textures) {
    t = CreateSquareTexture(256, 1);
    // The last argument is the row length in bytes, 256 pixels of 4.
    UploadPixels(pixels.data(), t, PixelRect{0, 0, 256, 256}, PixelPoint{0, 0}, 1024);
  }
  std::vector<uint32_t> frame(1280 * 720);
  for (auto _ : state) {
    gpu::BeginScene();
    gpu::Clear(0xFF000000);
    for (int q = 0; q < quads; ++q) {
      SetDrawMode(0);
      // Neighbouring quads never share a texture, so each one needs a new bind.
      BindTexture(textures[q & 3]);
      // The moduli keep quads within 1280 x 720: the largest x is 1022.5, and adding 256 gives
      // 1278.5.
      const float x = static_cast<float>((q * 37) % 1024) - 0.5f, y = static_cast<float>((q * 53) % 464) - 0.5f;
      const ScreenVertex v[4] = {
          {x, y, 0, 1, 0xFFFFFFFF, 0, 0, 0},
          {x + 256, y, 0, 1, 0xFFFFFFFF, 0, 1, 0},
          {x, y + 256, 0, 1, 0xFFFFFFFF, 0, 0, 1},
          {x + 256, y + 256, 0, 1, 0xFFFFFFFF, 0, 1, 1},
      };
      gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(ScreenVertex));
    }
    gpu::EndScene();
    CaptureBackBuffer();
    ReadCapturedPixels(frame.data(), 0, 0, 1280, 720, 1280 * 4);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["quads/s"] =
      benchmark::Counter(static_cast<double>(quads) * state.iterations(), benchmark::Counter::kIsRate);
  BindTexture(nullptr);
  for (DisplayTexture* t : textures) ReleaseDisplayTexture(t);
  ShutdownDirect3D();
}

BENCHMARK(BM_DrawTexturedQuads)->Arg(512)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
