// Paired timing: each iteration runs the engine's code and a baseline doing
// the same work, one after the other, so that a machine loaded by other work
// slows both alike. The benchmark reports the ratio of the two times.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace benchsupport {

class PairedTimer {
 public:
  template <typename F>
  void Subject(F&& f) {
    subject_ += Time(f);
  }
  template <typename F>
  void Baseline(F&& f) {
    baseline_ += Time(f);
  }
  // "ratio": engine time over baseline time; the two per-iteration times too.
  void Report(benchmark::State& state) const {
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["ratio"] = baseline_ > 0 ? subject_ / baseline_ : 0.0;
    state.counters["engine_us"] = subject_ * 1e6 / n;
    state.counters["baseline_us"] = baseline_ * 1e6 / n;
  }

 private:
  template <typename F>
  static double Time(F& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double subject_ = 0;
  double baseline_ = 0;
};

}  // namespace benchsupport
