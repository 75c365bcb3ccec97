/*
 * Keeps prerendered glyph bitmaps in memory and finds them by font type and character code.
 * LoadFontDataFiles probes the numbered names in order and puts a node on the g_FontDataFiles list
 * for each one that opens; ParseFontDataFile then builds that node's sorted index over the raw
 * file image. FindFontDataGlyph picks a node, by number for ordinary codes and by glyph size for
 * codes from 0xFF00, and returns a pointer into its image. Such pointers last only until
 * FreeFontDataFiles deletes the nodes.
 */
#include "base/font_data_files.h"

#include <algorithm>
#include <cstdio>

#include "base/game_files.h"

CFontDataFile* g_FontDataFiles = nullptr;

namespace {

constexpr const char* kFontDataArchive = "archive.chs";
constexpr uint32_t kMaxFontDataGlyphSize = 256;

// A single-byte cell is half as wide, rounded up: size 25 gives 13.
uint32_t CellWidth(uint32_t size, bool doubleByte) { return doubleByte ? size : (size + 1) / 2; }

CFontDataFile* ServingNode(int32_t fontType, uint16_t code) {
  // Special codes belong to no font type; FindFontDataGlyph selects their node by size instead.
  if (code >= 0xFF00) return nullptr;
  for (CFontDataFile* n = g_FontDataFiles; n; n = n->next) {
    if (n->number == fontType) return n;
  }
  return nullptr;
}

const uint8_t* FindInNode(const CFontDataFile* node, uint16_t code) {
  // With duplicate codes this lands on the first record in file order, because the index was
  // sorted stably.
  auto it = std::lower_bound(node->index.begin(), node->index.end(), code,
                             [](const FontDataGlyph& g, uint16_t c) { return g.code < c; });
  if (it == node->index.end() || it->code != code) return nullptr;
  return node->image.data() + it->offset;
}

}  // namespace

bool ParseFontDataFile(ByteReader& reader, CFontDataFile* out) {
  uint32_t count, size, extra, doubleBytes, singleBytes;
  // Five 32-bit fields from offset 12 end at 32, where the glyph records begin.
  if (!reader.Seek(12) || !reader.U32(count) || !reader.U32(size) || !reader.U32(extra) || !reader.U32(doubleBytes) ||
      !reader.U32(singleBytes)) {
    return false;
  }
  // The upper limit also keeps size * size at 65536 or less, so the products below cannot
  // overflow.
  if (size == 0 || size > kMaxFontDataGlyphSize) return false;
  // The cell fill reads a whole cell: a bitmap must hold one.
  if (doubleBytes < size * size || singleBytes < CellWidth(size, false) * size) return false;
  std::vector<FontDataGlyph> index;
  // The count comes from the file. Each record takes at least its 2-byte code, so the bytes left
  // bound the reservation and a damaged count cannot demand a huge one.
  index.reserve(std::min<size_t>(count, reader.Remaining() / 2));
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t code;
    if (!reader.U16(code)) return false;
    // A non-zero high byte marks a double-byte glyph: 0x0041 skips singleBytes, 0x8140 skips
    // doubleBytes.
    const uint32_t bytes = (code >> 8) ? doubleBytes : singleBytes;
    const size_t at = reader.Position();
    if (!reader.Skip(bytes)) return false;
    index.push_back({code, static_cast<uint32_t>(at)});
  }
  std::stable_sort(index.begin(), index.end(),
                   [](const FontDataGlyph& a, const FontDataGlyph& b) { return a.code < b.code; });
  // The node is filled only after every record has parsed, so a refused file leaves these fields
  // untouched.
  out->count = count;
  out->glyphSize = size;
  out->extra = extra;
  out->doubleByteBytes = doubleBytes;
  out->singleByteBytes = singleBytes;
  out->index = std::move(index);
  return true;
}

void AppendFontDataFile(CFontDataFile* node) {
  node->next = nullptr;
  node->previous = nullptr;
  if (!g_FontDataFiles) {
    g_FontDataFiles = node;
    return;
  }
  CFontDataFile* last = g_FontDataFiles;
  while (last->next) last = last->next;
  last->next = node;
  node->previous = last;
}

int LoadFontDataFiles() {
  for (int n = 0; n < kFontDataFileNumbers; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "fontdata.%03d", n);
    GameFile* probe = OpenGameFile(name, kFontDataArchive);
    // Gaps in the numbering are allowed; only a file that opens and then cannot be read or parsed
    // ends the load with 0.
    if (!probe) continue;
    CloseGameFile(probe);
    CFontDataFile* node = new CFontDataFile;
    node->number = n;
    // The list owns the node before it is read, so after a failure FreeFontDataFiles still
    // releases it.
    AppendFontDataFile(node);
    if (!ReadWholeGameFile(name, kFontDataArchive, &node->image)) return 0;
    ByteReader reader(node->image);
    if (!ParseFontDataFile(reader, node)) return 0;
  }
  return 1;
}

void FreeFontDataFiles() {
  CFontDataFile* n = g_FontDataFiles;
  while (n) {
    CFontDataFile* next = n->next;
    delete n;
    n = next;
  }
  g_FontDataFiles = nullptr;
}

bool HasFontDataFiles() { return g_FontDataFiles != nullptr; }

bool IsFontDataChar(int32_t fontType, uint16_t code) {
  if (code >= 0xFF00) return true;
  return ServingNode(fontType, code) != nullptr;
}

const uint8_t* FindFontDataGlyph(int32_t fontType, uint16_t code, int32_t* size, uint32_t* bytes, uint32_t* extra) {
  if (!g_FontDataFiles) return nullptr;
  if (code >= 0xFF00) {
    // For special codes size is an input. The first node of that glyph size decides the result,
    // even when its index lacks the code.
    const int32_t wanted = size ? *size : 0;
    for (CFontDataFile* n = g_FontDataFiles; n; n = n->next) {
      if (static_cast<int32_t>(n->glyphSize) != wanted) continue;
      if (bytes) *bytes = n->doubleByteBytes;
      if (extra) *extra = n->extra;
      return FindInNode(n, code);
    }
    return nullptr;
  }
  CFontDataFile* n = ServingNode(fontType, code);
  if (!n) return nullptr;
  // These outputs are set before the glyph is looked up, so they can be filled even when the
  // result is null.
  if (size) *size = static_cast<int32_t>(n->glyphSize);
  if (bytes) *bytes = (code >> 8) ? n->doubleByteBytes : n->singleByteBytes;
  if (extra) *extra = n->extra;
  return FindInNode(n, code);
}
