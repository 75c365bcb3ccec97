/*
 * Turns the leading bytes of an archive into a list of entries, and cuts requests down to bare
 * file names. ParseArchiveHeader works out the table size and data start that ParseArchiveTables
 * then relies on. Both write their result only on success.
 */
#include "app/archive_format.h"

#include <cstring>

#include "core/multibyte.h"

bool ParseArchiveHeader(ByteReader& in, uint64_t file_size, ArchiveHeader* out) {
  uint8_t version = 0;
  uint32_t count = 0;
  if (!in.Skip(11) || !in.U8(version) || !in.U32(count)) return false;
  ArchiveHeader h;
  h.count = count;
  h.nameSize = version == kArchiveWideVersion ? kArchiveWideNameSize : kArchiveNarrowNameSize;
  uint64_t table = static_cast<uint64_t>(count) * (h.nameSize + 8);
  // Two entries with 32-byte names need 2 * (32 + 8) = 80 bytes. The header size is tested first
  // because the unsigned subtraction would wrap on a shorter file.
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
  uint64_t name_bytes = static_cast<uint64_t>(header.count) * header.nameSize;
  if (name_bytes > in.Remaining() || !in.Sub(static_cast<size_t>(name_bytes), names) ||
      !in.Sub(static_cast<size_t>(header.count) * 8, places)) {
    return false;
  }
  std::vector<ArchiveEntry> entries(header.count);
  for (ArchiveEntry& e : entries) {
    if (!names.FixedString(header.nameSize, e.name) || !places.U32(e.offset) || !places.U32(e.size)) return false;
    // Offsets count from dataBase; the 64-bit sum keeps large 32-bit fields from wrapping past the
    // check.
    uint64_t end = static_cast<uint64_t>(header.dataBase) + e.offset + e.size;
    if (end > file_size) return false;
  }
  *out = std::move(entries);
  return true;
}

std::string BareFileName(const char* request) {
  if (!request) return std::string();
  size_t n = std::strlen(request);
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    // A double-byte character is stepped over whole, since its second byte may equal a backslash.
    if (request[i] != '/' && IsLeadByteAt(request + i, n - i)) {
      ++i;
      continue;
    }
    if (request[i] == '\\' || request[i] == '/') start = i + 1;
  }
  return std::string(request + start, n - start);
}
