/*
 * Keeps finished glyph bitmaps in one process-wide map, so that a repeated request costs a copy
 * instead of a rasterisation. A store copies the caller's cell in and a lookup copies it out under
 * the same lock, so no pointer into the map gets outside. The first store creates the map and a
 * clear deletes it; a null map counts as empty.
 */
#include "base/glyph_cache.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct KeyHash {
  size_t operator()(const GlyphCacheKey& k) const {
    uint64_t h = static_cast<uint32_t>(k.fontType);
    h = h * 1000003u ^ static_cast<uint32_t>(k.fontSize);
    h = h * 1000003u ^ k.code;
    h = h * 1000003u ^ static_cast<uint32_t>(k.doubleByte);
    h = h * 1000003u ^ static_cast<uint32_t>(k.width);
    h = h * 1000003u ^ static_cast<uint32_t>(k.height);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// KeyHash mixes the same six fields. A field added to the key belongs in both, or different glyphs
// would share an entry.
struct KeyEqual {
  bool operator()(const GlyphCacheKey& a, const GlyphCacheKey& b) const {
    return a.fontType == b.fontType && a.fontSize == b.fontSize && a.code == b.code && a.doubleByte == b.doubleByte &&
           a.width == b.width && a.height == b.height;
  }
};

using CacheMap = std::unordered_map<GlyphCacheKey, std::vector<uint8_t>, KeyHash, KeyEqual>;

std::mutex g_GlyphCacheLock;
CacheMap* g_GlyphCache = nullptr;

size_t CellBytes(const GlyphCacheKey& key) {
  if (key.width <= 0 || key.height <= 0) return 0;
  return static_cast<size_t>(key.width) * static_cast<size_t>(key.height);
}

}  // namespace

bool LookupCachedGlyph(const GlyphCacheKey& key, uint8_t* buffer) {
  std::lock_guard<std::mutex> lock(g_GlyphCacheLock);
  if (!g_GlyphCache) return false;
  auto it = g_GlyphCache->find(key);
  if (it == g_GlyphCache->end()) return false;
  // The stored size came from the width and height of an equal key, so buffer needs room for width
  // x height bytes.
  std::memcpy(buffer, it->second.data(), it->second.size());
  return true;
}

void StoreCachedGlyph(const GlyphCacheKey& key, const uint8_t* buffer) {
  const size_t n = CellBytes(key);
  if (n == 0) return;
  std::lock_guard<std::mutex> lock(g_GlyphCacheLock);
  if (!g_GlyphCache) g_GlyphCache = new CacheMap();
  // A full cache starts over rather than tracking use: glyphs of one scene
  // come back quickly.
  if (g_GlyphCache->size() >= kGlyphCacheEntries) g_GlyphCache->clear();
  (*g_GlyphCache)[key].assign(buffer, buffer + n);
}

void ClearGlyphCache() {
  std::lock_guard<std::mutex> lock(g_GlyphCacheLock);
  delete g_GlyphCache;
  g_GlyphCache = nullptr;
}

size_t GlyphCacheSize() {
  std::lock_guard<std::mutex> lock(g_GlyphCacheLock);
  return g_GlyphCache ? g_GlyphCache->size() : 0;
}
