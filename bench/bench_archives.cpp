// Archive index build and name lookups for an archive of 10,000 entries, next
// to a plain std::unordered_map of the same names.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/archive_format.h"
#include "base/archives.h"
#include "base/game_files.h"
#include "bench_ratio.h"
#include "support/archive_writer.h"
#include "support/temp_game_folder.h"

namespace {

// Times building a name index of one archive, looking names up in it and opening its entries, with
// standard maps as the yardstick. The benchmarks take their names, requests and archive path from
// one Fixture, which Shared() builds on first use, before the timed loop starts. The two map
// builds never touch the file, while the lookup benchmark runs index and baseline in turn within
// each iteration. The last benchmark adds loose files to the shared folder, and they stay there
// for whatever runs after it.
constexpr int kEntries = 10000;

std::vector<std::string> EntryNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    // 7919 shares no factor with 10,000, so the five-digit numbers are all different but come out
    // of order: i = 1 gives EV07919_001.EPA and i = 2 gives EV05838_002.EPA.
    std::snprintf(name, sizeof name, "EV%05d_%03d.EPA", (i * 7919) % kEntries, i % 1000);
    names.push_back(name);
  }
  return names;
}

// Turns each stored name into a request that cannot match as it stands: lower case, behind a
// folder with mixed separators. EV07919_001.EPA becomes /game/graph\ev07919_001.epa, so a lookup
// has to strip the path and fold the case.
std::vector<std::string> Requests(const std::vector<std::string>& names) {
  std::vector<std::string> requests;
  for (const std::string& n : names) {
    std::string lower = n;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    requests.push_back("/game/graph\\" + lower);
  }
  return requests;
}

// Members are initialised in the order they are declared, so names must stay ahead of requests,
// which is computed from it. The folder comes first and is therefore destroyed last.
struct Fixture {
  Fixture() : names(EntryNames()), requests(Requests(names)) {
    std::vector<testing_support::DataFileEntry> entries;
    for (const std::string& n : names) entries.push_back({n, {1}});
    testing_support::WriteArchive(folder, "big.dat", entries);
    path = folder.PathOf("big.dat");
  }
  testing_support::TempGameFolder folder;
  std::vector<std::string> names;
  std::vector<std::string> requests;
  std::string path;
};

// The function-local static writes the archive once, however many times the library calls the
// benchmarks.
Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_ArchiveIndexBuild(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    // A new manager each time, so that every pass indexes into an empty one; its destruction is
    // timed too.
    CArchiveManager m;
    benchmark::DoNotOptimize(m.AddArchive(f.path));
  }
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArchiveIndexBuild)->Unit(benchmark::kMillisecond);

void BM_BaselineUnorderedMapBuild(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::unordered_map<std::string, int> m;
    // No reserve beforehand, so the rehashing as the table grows is part of the figure.
    for (const std::string& n : f.names) m.emplace(n, 0);
    benchmark::DoNotOptimize(m.size());
  }
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselineUnorderedMapBuild)->Unit(benchmark::kMillisecond);

// The ordered map the index keeps, without reading the file.
void BM_BaselineOrderedMapBuild(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::map<std::string, int> m;
    // The names arrive unsorted, so the inserts land all over the tree and not just at its end.
    for (const std::string& n : f.names) m.emplace(n, 0);
    benchmark::DoNotOptimize(m.size());
  }
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEntries, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselineOrderedMapBuild)->Unit(benchmark::kMillisecond);

// Name lookups through the archive index against an unordered_map doing the
// same key work: the bare name of the request, upper-cased, then the find
// and the copy of the archive path.
void BM_ArchiveLookupAgainstUnorderedMap(benchmark::State& state) {
  Fixture& f = Shared();
  CArchiveManager m;
  m.AddArchive(f.path);
  std::unordered_map<std::string, int> baseline;
  for (const std::string& n : f.names) baseline.emplace(n, 0);
  const std::vector<std::string> paths = {f.path};
  std::string out;
  benchsupport::PairedTimer timer;
  for (auto _ : state) {
    timer.Subject([&] {
      for (const std::string& r : f.requests) benchmark::DoNotOptimize(m.FindArchive(r.c_str(), &out));
    });
    timer.Baseline([&] {
      for (const std::string& r : f.requests) {
        auto it = baseline.find(MakeUpperKey(BareFileName(r.c_str())));
        // Each name maps to 0, the index of the only path, so a hit costs a string copy as well as
        // the find.
        if (it != baseline.end()) out = paths[static_cast<size_t>(it->second)];
        benchmark::DoNotOptimize(out.data());
      }
    });
  }
  timer.Report(state);
  // Twice kEntries, because an iteration sends every request through both sides: 5 iterations
  // count as 100,000 lookups.
  state.counters["lookups/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEntries * 2, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArchiveLookupAgainstUnorderedMap)->Unit(benchmark::kMillisecond);

// Opening entries of the 10,000-entry archive by name while a loose "graph"
// folder of 2,000 files sits beside it (every open first looks for the loose file).
void BM_OpenArchivedEntryBesideLooseFolder(benchmark::State& state) {
  Fixture& f = Shared();
  // The library may enter this function several times, for both arguments and to settle the
  // iteration count; the flag keeps the 2,000 files from being written again.
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 2000; ++i) f.folder.WriteText("graph/loose" + std::to_string(i) + ".epa", "x");
    made = true;
  }
  std::string base = f.folder.Path() + "/";
  size_t i = 0;
  for (auto _ : state) {
    // Argument 1 asks in the populated "graph" folder and 0 in "none", which is not created here;
    // no loose file bears an archived name. The step of 13 shares no factor with 10,000, so all
    // entries are visited before one repeats: 0, 13, 26, and after 9997 comes 10.
    std::string request = base + (state.range(0) ? "graph\\" : "none\\") + f.names[(i++ * 13) % f.names.size()];
    GameFile* file = OpenGameFileAt(request.c_str(), f.path.c_str());
    benchmark::DoNotOptimize(file);
    CloseGameFile(file);
  }
  state.counters["opens/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenArchivedEntryBesideLooseFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
