// Parsing speed of a long graphic definition, in lines per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/graphic_def.h"

namespace {

// Parses one definition text over and over into the same GraphicDef, the text being ten sample
// lines of differing value kinds, one with an unknown key, repeated in turn, so that 2,000 lines
// hold each 200 times.
std::string LongDefinition(int lines) {
  const char* kLines[] = {
      "type = forwardfilter\r\n", "src = bg01.epa\r\n",       "xpos = -12.5\r\n",
      "alpha = 0x80\r\n",         "layer = l_alphamulti\r\n", "anime = walk.anm, 1, 2, 3\r\n",
      "scale = 1.0, 2.0\r\n",     "filepos = 1, 2, 3, 4\r\n", "unknown = 5\r\n",
      "samplingmode = point\r\n",
  };
  std::string text;
  for (int i = 0; i < lines; ++i) text += kLines[i % 10];
  return text;
}

void BM_ParseGraphicDef(benchmark::State& state) {
  const int lines = 2000;
  std::string text = LongDefinition(lines);
  auto def = std::make_unique<GraphicDef>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseGraphicDef(text.c_str(), def.get()));
  }
  // Iterations times lines: 10 passes over the text count as 20,000 lines.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseGraphicDef);

}  // namespace
