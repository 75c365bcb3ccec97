/*
 * Lays out an archive in memory: BuildArchiveHead writes the header and both tables from names and
 * sizes alone, and BuildArchiveBytes appends the contents in the same order.
 */
#include "gamedata/archive_builder.h"

#include <algorithm>

#include "core/byte_io.h"

namespace gamedata {

size_t ArchiveNameField(uint8_t version) { return version == kArchiveWideNames ? 32 : 16; }

std::vector<uint8_t> BuildArchiveBytes(const std::vector<ArchiveFile>& entries, uint8_t version) {
  std::vector<ArchiveEntryHead> heads;
  for (const ArchiveFile& e : entries) heads.push_back({e.name, static_cast<uint32_t>(e.bytes.size())});
  std::vector<uint8_t> bytes = BuildArchiveHead(heads, version);
  for (const ArchiveFile& e : entries) bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
  return bytes;
}

std::vector<uint8_t> BuildArchiveHead(const std::vector<ArchiveEntryHead>& entries, uint8_t version) {
  const size_t nameSize = ArchiveNameField(version);
  ByteWriter w;
  // The two zeros fill the tag to 11 bytes, which puts the width byte at offset 11 and the count
  // at 12.
  const char tag[11] = {'K', 'E', 'S', 'T', 'O', 'P', 'A', 'C', 'K', 0, 0};
  w.Raw(tag, sizeof tag);
  w.U8(version);
  w.U32(static_cast<uint32_t>(entries.size()));
  for (const ArchiveEntryHead& e : entries) {
    const size_t len = std::min(e.name.size(), nameSize);
    w.Raw(e.name.data(), len);
    w.Zeros(nameSize - len);
  }
  // Offsets count from the end of the head, not from the start of the file: entries of 5 and 7
  // bytes get 0 and 5.
  uint32_t offset = 0;
  for (const ArchiveEntryHead& e : entries) {
    w.U32(offset);
    w.U32(e.size);
    offset += e.size;
  }
  return w.Take();
}

}  // namespace gamedata
