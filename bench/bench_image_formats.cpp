// Decode speed of a 1280x720 EPA and BMP next to a plain copy of the same
// number of output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"
#include "support/image_writers.h"

namespace {

// Compares image decoding with the bare cost of moving as many bytes. The EPA benchmark alternates
// its decode with a memcpy inside one loop, while the BMP decode and the plain copy run separately
// and are compared through their byte rates. Both files are encoded from the same picture and kept
// in statics, so encoding stays out of the timed loops.
constexpr int kW = 1280;
constexpr int kH = 720;
// 3,686,400 bytes, the size of the decoded picture and not of either file.
constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;

const std::vector<uint32_t>& Picture() {
  static const std::vector<uint32_t> px = testing_support::SamplePicture(kW, kH);
  return px;
}

// A 32-bit EPA decoded into a caller's buffer against a plain copy of the
// same number of output bytes.
void BM_EpaDecodeAgainstMemcpy(benchmark::State& state) {
  static const std::vector<uint8_t> file = testing_support::EpaFromPixels(Picture(), kW, kH, 2);
  std::vector<uint8_t> out(kBytes), from(kBytes, 7), to(kBytes);
  benchsupport::PairedTimer timer;
  for (auto _ : state) {
    timer.Subject([&] {
      int rc = DecodeEpaToBgra(file.data(), file.size(), out.data(), out.size());
      benchmark::DoNotOptimize(rc);
      benchmark::DoNotOptimize(out.data());
    });
    timer.Baseline([&] {
      std::memcpy(to.data(), from.data(), kBytes);
      benchmark::DoNotOptimize(to.data());
      // Makes the compiler assume the copied bytes are read, so it cannot drop the memcpy.
      benchmark::ClobberMemory();
    });
  }
  timer.Report(state);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_EpaDecodeAgainstMemcpy)->Unit(benchmark::kMicrosecond);

void BM_BmpDecode32(benchmark::State& state) {
  static const std::vector<uint8_t> file = testing_support::BuildBmp(Picture(), kW, kH, 32);
  for (auto _ : state) {
    // The decoder hands back a new pixel buffer each time, so getting and freeing it is timed
    // here, unlike in the EPA case, which reuses one buffer.
    uint32_t* px = DecodeImageFile(kBorderNone, file.data(), file.size(), nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(px);
    FreeImagePixels(px);
  }
  // Counts output bytes, which makes the rate comparable with BM_Memcpy.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_BmpDecode32)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kBytes, 7), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
