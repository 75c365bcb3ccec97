// A full message window of 120 hanzi in a real CJK font, printed and
// revealed to the end at text speed 50. Two figures:
// - one whole frame of the renderer while the text reveals, once the glyphs
//   are cached (the reveal step and the glyph draw in their band, the scene
//   begun, ended and handed to GL, the frame end), next to an empty frame of
//   the renderer drawn the same way in the same run; with the window off
//   the screen (the engine's work: reveal, vertices, submission) and on it
//   (plus Mesa's software rasteriser filling the glyphs, which a GPU does
//   elsewhere);
// - the first print with cold caches (rasterising every glyph into the
//   atlases), next to FreeType rendering the same glyphs on its own, each
//   from a face just opened.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/glyph_cache.h"
#include "base/glyph_fonts.h"
#include "graphics/frame_renderer.h"
#include "platform/glyph_raster.h"
#include "system_data/settings.h"
#include "text/glyph_sprites.h"
#include "text/text_hooks.h"
#include "text/text_reveal.h"
#include "text/text_windows.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHanzi = 120;
constexpr int32_t kSize = 28;

std::string Hanzi() {
  std::string text;
  for (int i = 0; i < kHanzi; ++i) {
    text += static_cast<char>(0xB0 + i / 94);
    text += static_cast<char>(0xA1 + i % 94);
  }
  return text;
}

// 19 full-width characters a row (the last two cells hang), 7 rows.
TextWindowDesc WindowDesc(int32_t x = 100, int32_t y = 400) {
  TextWindowDesc d;
  d.fontType = 5;
  d.id = 1;
  d.x = x;
  d.y = y;
  d.w = kSize + 19 * kSize;
  d.h = kSize + 6 * 36;
  d.pitch = kSize;
  d.linePitch = 36;
  d.size = kSize;
  for (uint32_t& c : d.textColours) c = 0xFFFFFF;
  return d;
}

bool Start() {
  g_SettingsFlags = 0;
  g_TextSpeed = 50;
  g_PConfigFlags = 0;
  if (InitGraphics(0, "bench", 1) != 1) return false;
  RegisterTextHooks();
  return InitTextSystem() == 1;
}

void Stop() {
  ShutdownTextSystem();
  ShutdownGraphics();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_RevealFrameCachedGlyphs(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no GL device");
    return;
  }
  const std::string text = Hanzi();
  const bool onScreen = state.range(0) != 0;
  CreateTextWindow(onScreen ? WindowDesc() : WindowDesc(-8000, -8000), 0);
  CTextWindow* w = FindTextWindow(1);
  if (!w || PrintTextWindowString(w, text.c_str(), 1) != kHanzi) {
    state.SkipWithError("no CJK font or window");
    Stop();
    return;
  }
  double frames = 0, textSeconds = 0;
  for (auto _ : state) {
    ClearTextWindow(w);
    FreeDeletedTextSprites();
    PrintTextWindowString(w, text.c_str(), 1);
    StartTextReveal(w);
    // Each step is a frame: the reveal advances and the glyphs are drawn in
    // their band, so nothing piles up between frames. The clear colour
    // changes by one step a frame, so that no frame repeats the last one
    // and is left out.
    const Clock::time_point begin = Clock::now();
    while (IsAnyTextRevealRunning()) {
      g_ClearColor = static_cast<uint32_t>(frames) & 1u;
      RedrawScreen(0);
      frames += 1;
    }
    textSeconds += Seconds(Clock::now() - begin);
  }
  // The renderer's own frame of an empty scene, measured in the same run.
  ClearTextWindow(w);
  FreeDeletedTextSprites();
  const int emptyFrames = 200;
  const Clock::time_point begin = Clock::now();
  for (int i = 0; i < emptyFrames; ++i) {
    g_ClearColor = static_cast<uint32_t>(i) & 1u;
    RedrawScreen(0);
  }
  g_ClearColor = 0;
  const double emptySeconds = Seconds(Clock::now() - begin) / emptyFrames;
  state.counters["ms_per_text_frame"] = textSeconds / frames * 1e3;
  state.counters["x_empty_frame"] = (textSeconds / frames) / emptySeconds;
  Stop();
}
BENCHMARK(BM_RevealFrameCachedGlyphs)->ArgName("on_screen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FirstPrintColdCaches(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no GL device");
    return;
  }
  const std::string text = Hanzi();
  platform::FontRequest request;
  char face[64];
  DescribeGameFont(5, kSize, &request, face, sizeof face);
  platform::FontFace* ft = platform::OpenFont(request);
  if (!ft) {
    state.SkipWithError("no CJK font");
    Stop();
    return;
  }
  std::vector<char32_t> chars;
  for (size_t i = 0; i < text.size(); i += 2) {
    chars.push_back(GlyphCodeToUnicode(
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | (static_cast<uint8_t>(text[i + 1]) << 8))));
  }
  std::vector<uint8_t> scratch(256 * 256);
  double printSeconds = 0, freetypeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ShutdownTextSystem();
    ClearGlyphCache();
    InitTextSystem();
    CreateTextWindow(WindowDesc(), 0);
    CTextWindow* w = FindTextWindow(1);
    state.ResumeTiming();
    const Clock::time_point begin = Clock::now();
    benchmark::DoNotOptimize(PrintTextWindowString(w, text.c_str(), 1));
    printSeconds += Seconds(Clock::now() - begin);
    state.PauseTiming();
    // FreeType from the same start: a face just opened, as the window's is.
    platform::CloseFont(ft);
    ft = platform::OpenFont(request);
    const Clock::time_point ftBegin = Clock::now();
    for (char32_t c : chars)
      benchmark::DoNotOptimize(platform::RenderGlyphCoverage(ft, c, scratch.data(), scratch.size()));
    freetypeSeconds += Seconds(Clock::now() - ftBegin);
    state.ResumeTiming();
  }
  state.counters["x_freetype"] = printSeconds / freetypeSeconds;
  platform::CloseFont(ft);
  Stop();
}
BENCHMARK(BM_FirstPrintColdCaches)->Unit(benchmark::kMillisecond);

}  // namespace
