// Paired timing in wall time and in the CPU time of the whole process (every
// thread, the rasteriser's included): each iteration runs the engine's code
// and a baseline doing the same work, one after the other, so that a
// machine loaded by other work slows both alike. Reports both ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace benchsupport {

class PairedCpuTimer {
 public:
  template <typename F>
  void Subject(F&& f) {
    Time(f, &subject_);
  }
  template <typename F>
  void Baseline(F&& f) {
    Time(f, &baseline_);
  }
  // "ratio" and "cpu_ratio": engine over baseline in wall and process CPU
  // time; the per-iteration times too.
  void Report(benchmark::State& state) const {
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["ratio"] = baseline_.wall > 0 ? subject_.wall / baseline_.wall : 0.0;
    state.counters["cpu_ratio"] = baseline_.cpu > 0 ? subject_.cpu / baseline_.cpu : 0.0;
    state.counters["engine_us"] = subject_.wall * 1e6 / n;
    state.counters["baseline_us"] = baseline_.wall * 1e6 / n;
    state.counters["engine_cpu_us"] = subject_.cpu * 1e6 / n;
    state.counters["baseline_cpu_us"] = baseline_.cpu * 1e6 / n;
  }

 private:
  struct Totals {
    double wall = 0, cpu = 0;
  };
  template <typename F>
  static void Time(F& f, Totals* t) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();  // the process: all its threads
    f();
    t->cpu += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    t->wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Totals subject_, baseline_;
};

}  // namespace benchsupport
