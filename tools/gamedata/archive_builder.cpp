#include "gamedata/archive_builder.h"

#include <algorithm>

#include "core/byte_io.h"

namespace gamedata {

size_t ArchiveNameField(uint8_t version) { return version == kArchiveWideNames ? 32 : 16; }

std::vector<uint8_t> BuildArchiveBytes(const std::vector<ArchiveFile>& entries, uint8_t version) {
  const size_t nameSize = ArchiveNameField(version);
  ByteWriter w;
  const char tag[11] = {'K', 'E', 'S', 'T', 'O', 'P', 'A', 'C', 'K', 0, 0};
  w.Raw(tag, sizeof tag);
  w.U8(version);
  w.U32(static_cast<uint32_t>(entries.size()));
  for (const ArchiveFile& e : entries) {
    const size_t len = std::min(e.name.size(), nameSize);
    w.Raw(e.name.data(), len);
    w.Zeros(nameSize - len);
  }
  uint32_t offset = 0;
  for (const ArchiveFile& e : entries) {
    w.U32(offset);
    w.U32(static_cast<uint32_t>(e.bytes.size()));
    offset += static_cast<uint32_t>(e.bytes.size());
  }
  for (const ArchiveFile& e : entries) w.Raw(e.bytes.data(), e.bytes.size());
  return w.Take();
}

}  // namespace gamedata
