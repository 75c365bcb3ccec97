/*
 * Reads an archive's header and tables from memory and checks entries against the file's size.
 * ParseArchiveHeader comes first, because its count and name width tell the other functions where
 * the name table ends. Each of those expects a reader standing at the start of the name table.
 * BareFileName cuts a request down to the form in which names are stored.
 */
#include "base/archive_format.h"

#include <cstring>

#include "core/multibyte.h"

namespace {

char FoldAsciiByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The name table and the location table that follow the header.
bool SplitTables(ByteReader& in, const ArchiveHeader& header, ByteReader* names, ByteReader* places) {
  // Multiplied in 64 bits: 0x10000000 names of 32 bytes would come out as 0 in 32 bits and pass
  // the check.
  uint64_t name_bytes = static_cast<uint64_t>(header.count) * header.nameSize;
  return name_bytes <= in.Remaining() && in.Sub(static_cast<size_t>(name_bytes), *names) &&
         in.Sub(static_cast<size_t>(header.count) * 8, *places);
}

}  // namespace

bool ParseArchiveHeader(ByteReader& in, uint64_t file_size, ArchiveHeader* out) {
  uint8_t version = 0;
  uint32_t count = 0;
  if (!in.Skip(11) || !in.U8(version) || !in.U32(count)) return false;
  ArchiveHeader h;
  h.count = count;
  h.nameSize = version == kArchiveWideVersion ? kArchiveWideNameSize : kArchiveNarrowNameSize;
  uint64_t table = static_cast<uint64_t>(count) * (h.nameSize + 8);
  // The first test keeps the subtraction from wrapping. Three narrow names give 3 * (16 + 8) = 72
  // table bytes, so dataBase is 88 and the file needs at least 88 bytes.
  if (file_size < kArchiveHeaderSize || table > file_size - kArchiveHeaderSize) return false;
  h.tableSize = static_cast<uint32_t>(table);
  h.dataBase = kArchiveHeaderSize + h.tableSize;
  *out = h;
  return true;
}

bool ParseArchiveTables(ByteReader& in, const ArchiveHeader& header, uint64_t file_size,
                        std::vector<ArchiveEntry>* out) {
  ByteReader names;
  ByteReader places;
  if (!SplitTables(in, header, &names, &places)) return false;
  // SplitTables has already found bytes for all the names, so a false count cannot ask for more
  // entries than the data could hold.
  std::vector<ArchiveEntry> entries(header.count);
  for (ArchiveEntry& e : entries) {
    if (!names.FixedString(header.nameSize, e.name) || !places.U32(e.offset) || !places.U32(e.size)) return false;
    uint64_t end = static_cast<uint64_t>(header.dataBase) + e.offset + e.size;
    if (end > file_size) return false;
  }
  *out = std::move(entries);
  return true;
}

bool CheckArchiveTables(ByteReader& in, const ArchiveHeader& header, uint64_t file_size) {
  ByteReader names;
  ByteReader places;
  if (!SplitTables(in, header, &names, &places)) return false;
  for (uint32_t i = 0; i < header.count; ++i) {
    uint32_t offset = 0;
    uint32_t size = 0;
    if (!places.U32(offset) || !places.U32(size)) return false;
    if (static_cast<uint64_t>(header.dataBase) + offset + size > file_size) return false;
  }
  return true;
}

bool FindArchiveEntry(ByteReader& in, const ArchiveHeader& header, uint64_t file_size, const char* bare,
                      ArchiveEntry* out, bool* outside) {
  ByteReader names;
  ByteReader places;
  if (!SplitTables(in, header, &names, &places)) return false;
  // Names equal without regard to case have equal ASCII-folded bytes, so a
  // cheap folded comparison rejects most names before the exact rule.
  const size_t bare_len = std::strlen(bare);
  // This also keeps bare within folded_bare, as nameSize is at most 32.
  if (bare_len == 0 || bare_len > header.nameSize) return false;
  char folded_bare[kArchiveWideNameSize];
  for (size_t k = 0; k < bare_len; ++k) folded_bare[k] = FoldAsciiByte(bare[k]);
  for (uint32_t i = 0; i < header.count; ++i) {
    const char* field = reinterpret_cast<const char*>(names.Current());
    if (!names.Skip(header.nameSize)) return false;
    if (strnlen(field, header.nameSize) != bare_len) continue;
    size_t k = 0;
    while (k < bare_len && FoldAsciiByte(field[k]) == folded_bare[k]) ++k;
    if (k < bare_len) continue;
    std::string name(field, bare_len);
    // The byte-wise fold also changes trail bytes of double-byte characters, so different names
    // can get this far.
    if (CompareNoCase(name.c_str(), bare) != 0) continue;
    ArchiveEntry e;
    e.name = std::move(name);
    // places has not moved until now, so the skip counts from the table's start: entry 3 lies at
    // byte 24.
    if (!places.Skip(static_cast<size_t>(i) * 8) || !places.U32(e.offset) || !places.U32(e.size)) return false;
    if (static_cast<uint64_t>(header.dataBase) + e.offset + e.size > file_size) {
      if (outside) *outside = true;
      return false;
    }
    *out = std::move(e);
    return true;
  }
  return false;
}

// "graph\a.png" gives "a.png"; a null request or one ending in a separator gives an empty name,
// which FindArchiveEntry turns down.
std::string BareFileName(const char* request) {
  if (!request) return std::string();
  size_t n = std::strlen(request);
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    // "/" is never the trail byte of a double-byte character; "\" can be.
    if (request[i] != '/' && IsLeadByteAt(request + i, n - i) && request[i + 1] != '/') {
      ++i;
      continue;
    }
    if (request[i] == '\\' || request[i] == '/') start = i + 1;
  }
  return std::string(request + start, n - start);
}
