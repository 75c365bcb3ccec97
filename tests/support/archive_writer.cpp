#include "support/archive_writer.h"

#include <algorithm>

#include "core/byte_io.h"

namespace testing_support {

std::vector<uint8_t> BuildArchive(const std::vector<DataFileSpec>& entries, uint8_t version) {
  const size_t name_size = version == kWideNames ? 32 : 16;
  ByteWriter w;
  const char tag[11] = {'K', 'E', 'S', 'T', 'O', 'P', 'A', 'C', 'K', 0, 0};
  w.Raw(tag, sizeof tag);
  w.U8(version);
  w.U32(static_cast<uint32_t>(entries.size()));
  for (const DataFileSpec& e : entries) {
    size_t len = std::min(e.name.size(), name_size);
    w.Raw(e.name.data(), len);
    w.Zeros(name_size - len);
  }
  uint32_t offset = 0;
  for (const DataFileSpec& e : entries) {
    w.U32(offset);
    w.U32(static_cast<uint32_t>(e.bytes.size()));
    offset += static_cast<uint32_t>(e.bytes.size());
  }
  for (const DataFileSpec& e : entries) w.Raw(e.bytes.data(), e.bytes.size());
  return w.Take();
}

void WriteArchive(const TempGameFolder& folder, const std::string& relative,
                  const std::vector<DataFileSpec>& entries, uint8_t version) {
  folder.WriteFile(relative, BuildArchive(entries, version));
}

void WriteLooseFolder(const TempGameFolder& folder, const std::string& data_folder,
                      const std::vector<DataFileSpec>& entries) {
  folder.MakeFolder(data_folder);
  for (const DataFileSpec& e : entries) {
    std::string path = e.name;
    std::replace(path.begin(), path.end(), '\\', '/');
    folder.WriteFile(data_folder + "/" + path, e.bytes);
  }
}

DataFileSpec TextEntry(const std::string& name, const std::string& text) { return {name, BytesOf(text)}; }

}  // namespace testing_support
