// Archive header and tables parsed from arbitrary bytes, as if they were a
// whole archive file.
#include <cstdint>
#include <string>
#include <vector>

#include "base/archive_format.h"
#include "core/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  ArchiveHeader header;
  if (ParseArchiveHeader(in, size, &header)) {
    if (header.dataBase > size) __builtin_trap();
    std::vector<ArchiveEntry> entries;
    // The reader goes on from where the header parse left it, at the start of the tables.
    if (ParseArchiveTables(in, header, size, &entries)) {
      for (const ArchiveEntry& e : entries) {
        if (e.name.size() > header.nameSize) __builtin_trap();
        // Widened to 64 bits before adding, since a 32-bit sum could wrap: 0x20 + 0xFFFFFFF0 would
        // give 0x10 and pass.
        if (static_cast<uint64_t>(header.dataBase) + e.offset + e.size > size) __builtin_trap();
      }
    }
    // The first reader has moved on, so the search by name gets a fresh one, skipped to the
    // tables.
    ByteReader again(data, size);
    ArchiveEntry found;
    if (again.Skip(kArchiveHeaderSize) && FindArchiveEntry(again, header, size, "BG01.EPA", &found)) {
      if (static_cast<uint64_t>(header.dataBase) + found.offset + found.size > size) __builtin_trap();
    }
  }
  // The copy adds the ending zero that the raw input lacks.
  std::string text(reinterpret_cast<const char*>(data), size);
  BareFileName(text.c_str());
  return 0;
}
