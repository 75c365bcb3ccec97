// The save image's two costs:
// - the capture that every message makes: a scene of 24 layers, the two
//   message windows full of text and ten lines of history, captured again
//   and again, next to copying the same number of bytes; the capture must
//   allocate nothing once its buffers have grown (counted here);
// - writing a slot with its thumbnail (both replaced through a synced
//   temporary file), next to writing and syncing the same bytes into two
//   plain files.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/engine_hooks.h"
#include "base/base_paths.h"
#include "bench_ratio.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "platform/files.h"
#include "save/save_image.h"
#include "save/save_slots.h"
#include "support/temp_game_folder.h"
#include "system_data/settings.h"
#include "text/message_history.h"
#include "text/text_windows.h"

namespace {

std::atomic<long> g_Allocations{0};

// Every plain allocation is counted (the aligned forms are left alone).
void* CountedAlloc(std::size_t n) {
  g_Allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}

}  // namespace

// GCC 12 at -O3 inlines these pairs and then reports malloc'd memory given
// to free as a mismatch; the pairing is right.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TextWindowDesc Window(int32_t id, int32_t y) {
  TextWindowDesc d;
  d.fontType = 5;
  d.id = id;
  d.x = 100;
  d.y = y;
  d.w = 28 * 20;
  d.h = 36 * 4;
  d.pitch = 28;
  d.linePitch = 36;
  d.size = 28;
  for (uint32_t& c : d.textColours) c = 0xFFFFFF;
  return d;
}

bool StartScene() {
  ResetEngineState();
  RegisterEngineHooks();
  g_SettingsFlags = 0;
  g_PConfigFlags = 0;
  if (InitGraphics(0, "bench", 1) != 1 || InitTextSystem() != 1) return false;
  for (int i = 0; i < 24; ++i) {
    CreateColorScreenObject(0x10000000u, 0xFF000000u | static_cast<uint32_t>(i), 2 + i, 100 + static_cast<uint32_t>(i));
  }
  CreateTextWindow(Window(1, 520), 0);
  CreateTextWindow(Window(2, 560), 0);
  std::string line;
  for (int i = 0; i < 60; ++i) line += static_cast<char>('A' + i % 26);
  for (int i = 0; i < 10; ++i) {
    PrintTextWindowString(FindTextWindow(1), "Aki", 1);
    PrintTextWindowString(FindTextWindow(2), line.c_str(), 1);
    AddBacklogEntry(1, 0, 0, 2, nullptr, 0);
    CompleteBacklogEntry();
  }
  return true;
}

void StopScene() {
  DestroyAllTextWindows();
  ShutdownTextSystem();
  ShutdownGraphics();
  ResetEngineState();
}

void BM_CaptureAtEveryMessage(benchmark::State& state) {
  if (!StartScene()) {
    state.SkipWithError("no GL device");
    return;
  }
  BuildSaveImage(1);  // the buffers grow here
  std::vector<uint8_t> copy(g_SaveBuffers.image.size() + g_SaveBuffers.history.size());
  benchsupport::PairedTimer timer;
  long allocations = 0;
  int32_t id = 1;
  for (auto _ : state) {
    const long before = g_Allocations.load();
    timer.Subject([&] { benchmark::DoNotOptimize(BuildSaveImage(++id)); });
    allocations += g_Allocations.load() - before;
    timer.Baseline([&] {
      std::memcpy(copy.data(), g_SaveBuffers.image.data(), g_SaveBuffers.image.size());
      std::memcpy(copy.data() + g_SaveBuffers.image.size(), g_SaveBuffers.history.data(), g_SaveBuffers.history.size());
      benchmark::ClobberMemory();
    });
  }
  timer.Report(state);
  state.counters["image_bytes"] = static_cast<double>(g_SaveBuffers.image.size());
  state.counters["allocations_per_capture"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1);
  StopScene();
}
BENCHMARK(BM_CaptureAtEveryMessage)->Unit(benchmark::kMicrosecond);

bool WritePlain(const std::string& path, const std::vector<uint8_t>& bytes) {
  platform::FileHandle f = platform::CreateFileForWrite(path);
  if (f == platform::kNoFile) return false;
  const bool ok = platform::WriteFile(f, bytes.data(), static_cast<uint32_t>(bytes.size())) && platform::SyncFile(f);
  platform::CloseFile(f);
  return ok;
}

void BM_SlotWriteWithThumbnail(benchmark::State& state) {
  if (!StartScene()) {
    state.SkipWithError("no GL device");
    return;
  }
  testing_support::TempGameFolder folder;
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", folder.Path().c_str());
  const std::vector<uint32_t> pixels(160 * 90, 0xFF336699u);
  const uint32_t thumb = CreatePixelObject(pixels.data(), 160, 90, 30, 500);
  GraphicObject* layer = FindObjectById(static_cast<int32_t>(thumb));
  BuildSaveImage(1);
  const std::vector<uint8_t> save(g_SaveBuffers.image.size() + g_SaveBuffers.history.size(), 1);
  const std::vector<uint8_t> thumbBytes(16 + pixels.size() * 4, 2);
  benchsupport::PairedTimer timer;
  for (auto _ : state) {
    timer.Subject([&] {
      if (!WriteSaveSlot(1) || !WriteSlotThumbnail(1, layer)) state.SkipWithError("write failed");
    });
    timer.Baseline([&] {
      if (!WritePlain(folder.PathOf("plain.sav"), save) || !WritePlain(folder.PathOf("plain.gra"), thumbBytes)) {
        state.SkipWithError("plain write failed");
      }
    });
  }
  timer.Report(state);
  g_SaveFolder[0] = 0;
  StopScene();
}
BENCHMARK(BM_SlotWriteWithThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
