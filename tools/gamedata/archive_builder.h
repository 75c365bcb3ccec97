// Archive files as the engine reads them: a 16-byte header (an 11-byte tag,
// the name-width byte, the entry count), the name table, the table of
// (offset, size) pairs, then the entries' bytes in the same order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

struct ArchiveFile {
  std::string name;  // bare name as the game stores it
  std::vector<uint8_t> bytes;
};

// Header byte 11: '2' gives 32-byte names, anything else 16.
constexpr uint8_t kArchiveWideNames = '2';
constexpr uint8_t kArchiveNarrowNames = '1';

// The name field of that width byte.
size_t ArchiveNameField(uint8_t version);

// The bytes of an archive. A name longer than its field is cut to fill the
// field entirely (no terminating zero), which the reader bounds; the game
// builder refuses such names before it gets here.
std::vector<uint8_t> BuildArchiveBytes(const std::vector<ArchiveFile>& entries, uint8_t version);

// An entry by its name and size, for an archive whose entries are copied
// after its head.
struct ArchiveEntryHead {
  std::string name;
  uint32_t size = 0;
};

// The header and tables of an archive, which its entries' bytes follow in
// the same order.
std::vector<uint8_t> BuildArchiveHead(const std::vector<ArchiveEntryHead>& entries, uint8_t version);

}  // namespace gamedata
