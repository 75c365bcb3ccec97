// The graphic definitions cache and the start and stop of the graphic pool.
#include "graphics/graphic_def_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/game_files.h"
#include "core/byte_io.h"
#include "core/multibyte.h"
#include "graphics/graphic_pool.h"

platform::CriticalSection g_GraphicDefLock;

namespace {

constexpr size_t kGraphicBinHeader = 16;
constexpr size_t kMinDefTextBuffer = 268;

// A block of records is a step of over five megabytes: calloc takes fresh
// pages already zero, so a block costs only the records that are used.
static_assert(std::is_trivial_v<GraphicDef>, "records are copied and zeroed as bytes");
struct FreeRecords {
  void operator()(GraphicDef* p) const { std::free(p); }
};
using DefBlock = std::unique_ptr<GraphicDef[], FreeRecords>;

DefBlock NewDefBlock(int capacity) {
  return DefBlock(
      static_cast<GraphicDef*>(std::calloc(static_cast<size_t>(std::max(capacity, 1)), sizeof(GraphicDef))));
}

DefBlock g_Defs;
int g_DefCount = 0;
int g_DefCapacity = 0;
int g_DefStep = kGraphicDefCacheStep;

// Names are kept and compared in their stored form: at most 31 bytes, so
// that a long name found once is found again instead of parsed anew.
std::string BoundedName(const char* name) { return std::string(name, strnlen(name, kDefNameChars - 1)); }

int RoundUpToStep(int64_t count, int step) { return static_cast<int>((count + step - 1) / step * step); }

GraphicDef* FindCached(const std::string& name) {
  for (int i = 0; i < g_DefCount; ++i) {
    if (CompareNoCase(g_Defs[i].defName, name.c_str()) == 0) return &g_Defs[i];
  }
  return nullptr;
}

// A name from game data stays inside the "graph" folder.
bool IsSafeDefName(const char* name) {
  if (!name[0] || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == '\0') return true;
      part = p + 1;
    }
  }
}

// "graphic.bin" holds records of 5,752 bytes: this is room for over 46,000
// definitions, far more than a game has.
constexpr uint32_t kMaxGraphicBinSize = 256u << 20;

// Reads a whole data file into a zero-filled buffer of at least its size + 8
// bytes and at least `minimum` bytes, so that a text always ends in zeros. A file over
// maxSize, or one the memory cannot hold, is refused with one line naming it.
bool ReadWholeDataFile(const char* path, const char* archive, uint32_t maxSize, size_t minimum, const char* what,
                       const char* shown, std::vector<uint8_t>* out, uint32_t* size) {
  *size = 0;
  // The pad that makes the buffer `minimum` bytes for a short file.
  const uint32_t pad = 8 + static_cast<uint32_t>(minimum);
  const WholeRead result = ReadBoundedGameFile(path, archive, maxSize, out, size, pad);
  if (result == WholeRead::kMissing) return false;
  if (result != WholeRead::kOk) {
    WarnUnusableData(what, shown, WholeReadReason(result, *size, maxSize).c_str());
    return false;
  }
  return true;
}

}  // namespace

void InitGraphicDefCache() {
  g_Defs.reset();
  g_DefCount = 0;
  g_DefCapacity = 0;
  g_DefStep = kGraphicDefCacheStep;
}

void FreeGraphicDefCache() {
  platform::ScopedLock lock(g_GraphicDefLock);
  g_Defs.reset();
  g_DefCount = 0;
  g_DefCapacity = 0;
  g_DefStep = kGraphicDefCacheStep;
}

bool LoadGraphicDefTable(const uint8_t* contents, size_t size, int step) {
  platform::ScopedLock lock(g_GraphicDefLock);
  g_DefStep = std::clamp(step, 1, kGraphicDefCacheStep);
  ByteReader r(contents, size);
  uint32_t count = 0;
  bool ok = r.Seek(12) && r.U32(count) && static_cast<uint64_t>(count) * kGraphicDefSize <= size - kGraphicBinHeader;
  DefBlock defs;
  int capacity = 0;
  if (ok) {
    capacity = RoundUpToStep(count, g_DefStep);
    defs = NewDefBlock(capacity);
    ok = defs != nullptr;
  }
  for (uint32_t i = 0; ok && i < count; ++i) {
    ok = ReadGraphicDefRecord(r, &defs[i]);
    defs[i].defName[kDefNameChars - 1] = '\0';
  }
  if (!ok) {
    g_Defs.reset();
    g_DefCount = g_DefCapacity = 0;
    return false;
  }
  g_Defs = std::move(defs);
  g_DefCount = static_cast<int>(count);
  g_DefCapacity = capacity;
  return true;
}

bool GrowGraphicDefCache() {
  platform::ScopedLock lock(g_GraphicDefLock);
  const int capacity = g_DefCapacity + g_DefStep;
  DefBlock defs = NewDefBlock(capacity);
  if (!defs) return false;
  if (g_DefCount > 0) std::memcpy(defs.get(), g_Defs.get(), sizeof(GraphicDef) * g_DefCount);
  g_Defs = std::move(defs);
  g_DefCapacity = capacity;
  return true;
}

GraphicDef* AddGraphicDef(const char* name, const char* text) {
  if (!name || !text) return nullptr;
  platform::ScopedLock lock(g_GraphicDefLock);
  if (g_DefCount >= g_DefCapacity && !GrowGraphicDefCache()) return nullptr;
  GraphicDef* def = &g_Defs[g_DefCount];
  if (!ParseGraphicDef(text, def)) {
    std::memset(def, 0, sizeof *def);
    return nullptr;
  }
  std::string bounded = BoundedName(name);
  std::memset(def->defName, 0, sizeof def->defName);
  std::memcpy(def->defName, bounded.data(), bounded.size());
  ++g_DefCount;
  return def;
}

int GraphicDefCount() { return g_DefCount; }
int GraphicDefCapacity() { return g_DefCapacity; }
int GraphicDefStep() { return g_DefStep; }

bool FindGraphicDef(const char* name, GraphicDef* out) {
  if (!out || !name) return false;
  platform::ScopedLock lock(g_GraphicDefLock);
  const std::string bounded = BoundedName(name);
  if (const GraphicDef* def = FindCached(bounded)) {
    std::memcpy(out, def, sizeof *out);
    return true;
  }
  if (!IsSafeDefName(name)) return false;
  std::vector<uint8_t> text;
  uint32_t size = 0;
  const std::string path = std::string(g_BaseDir) + "graph\\" + name + ".def";
  if (!ReadWholeDataFile(path.c_str(), "archive.chs", kMaxTextFileSize, kMinDefTextBuffer, "definition", name, &text,
                         &size)) {
    return false;
  }
  if (size == 0) WarnUnusableData("definition", name, "is an empty file: it names no src picture");
  const GraphicDef* def = AddGraphicDef(name, reinterpret_cast<const char*>(text.data()));
  if (!def) {
    WarnUnusableData("definition", name, "has a line the engine cannot read (a line must be key = value)");
    return false;
  }
  std::memcpy(out, def, sizeof *out);
  return true;
}

void InitGraphicPool() {
  // A creator may have started the pool before the graphics start did: what
  // it holds is freed, not forgotten.
  if (g_GraphicPoolReady) ReleaseAllGraphicPoolEntries();
  ClearGraphicPoolEntries();
  InitGraphicDefCache();
  std::vector<uint8_t> bin;
  uint32_t size = 0;
  const std::string path = std::string(g_BaseDir) + "graphic.bin";
  // A missing "graphic.bin" leaves the cache empty; every name then comes
  // from its ".def" text.
  if (ReadWholeDataFile(path.c_str(), "archive.chs", kMaxGraphicBinSize, 0, "definition table", "graphic.bin", &bin,
                        &size)) {
    LoadGraphicDefTable(bin.data(), size);
  }
  g_GraphicPoolReady = 1;
}

void ShutdownGraphicPool() {
  if (!g_GraphicPoolReady) return;
  ReleaseAllGraphicPoolEntries();
  FreeGraphicDefCache();
  g_GraphicPoolReady = 0;
}
