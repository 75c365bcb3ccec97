// The archive container: a 16-byte header, a table of fixed-width names, a
// table of (offset, size) pairs, then the entries' bytes stored plain. Byte 11
// of the header chooses the name width: "2" for 32-byte names, anything else
// for 16-byte names. Entry data starts after both tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_io.h"

constexpr uint32_t kArchiveHeaderSize = 16;
constexpr uint32_t kArchiveWideVersion = '2';
constexpr uint32_t kArchiveWideNameSize = 32;
constexpr uint32_t kArchiveNarrowNameSize = 16;

struct ArchiveHeader {
  uint32_t count = 0;
  uint32_t nameSize = 0;   // 16 or 32
  uint32_t tableSize = 0;  // bytes of both tables
  uint32_t dataBase = 0;   // file position of offset 0
};

struct ArchiveEntry {
  std::string name;  // bare file name as stored, cut at its field
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Reads the header; false when it is short or its tables would not fit a file
// of file_size bytes.
bool ParseArchiveHeader(ByteReader& in, uint64_t file_size, ArchiveHeader* out);
// Reads both tables (tableSize bytes) of an archive whose header was parsed;
// false when an entry lies outside a file of file_size bytes.
bool ParseArchiveTables(ByteReader& in, const ArchiveHeader& header, uint64_t file_size,
                        std::vector<ArchiveEntry>* out);
// The same checks as ParseArchiveTables without copying any name: true when
// both tables are there and every entry lies inside a file of file_size bytes.
bool CheckArchiveTables(ByteReader& in, const ArchiveHeader& header, uint64_t file_size);

// Finds the first entry whose name equals bare without regard to ASCII case,
// reading the tables in place; false when none does or when that entry lies
// outside a file of file_size bytes (then *outside, when given, is set).
bool FindArchiveEntry(ByteReader& in, const ArchiveHeader& header, uint64_t file_size, const char* bare,
                      ArchiveEntry* out, bool* outside = nullptr);

// The part of a request after its last "\" or "/" (trail bytes of double-byte
// characters are not separators).
std::string BareFileName(const char* request);
