// Builders of game data for tests: archive files in either name width and
// loose data folders, written into a TempGameFolder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_game_folder.h"

namespace testing_support {

struct DataFileEntry {
  std::string name;  // bare name inside an archive; a relative path ("\" or "/") in a loose folder
  std::vector<uint8_t> bytes;
};

// Header byte 11 of an archive: '2' gives 32-byte names, anything else 16.
constexpr uint8_t kWideNames = '2';
constexpr uint8_t kNarrowNames = '1';

// The bytes of an archive holding the entries in order, their data packed in
// the same order. Names longer than the field are cut to fill it entirely
// (no terminating zero), which the reader must bound.
std::vector<uint8_t> BuildArchive(const std::vector<DataFileEntry>& entries, uint8_t version = kWideNames);
// Writes an archive into the folder (relative path with "/").
void WriteArchive(const TempGameFolder& folder, const std::string& relative, const std::vector<DataFileEntry>& entries,
                  uint8_t version = kWideNames);
// Writes each entry as a loose file below data_folder ("graph", "se", ...).
void WriteLooseFolder(const TempGameFolder& folder, const std::string& data_folder,
                      const std::vector<DataFileEntry>& entries);
// The bytes of a text as an entry.
DataFileEntry TextEntry(const std::string& name, const std::string& text);

}  // namespace testing_support
