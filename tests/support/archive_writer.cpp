/*
 * Turns lists of named byte blobs into test game data, either packed into one archive by the
 * gamedata builder or written as separate files under a data folder. Both forms take the same
 * entry type and keep the order of the list.
 */
#include "support/archive_writer.h"

#include <algorithm>

#include "gamedata/archive_builder.h"

namespace testing_support {

std::vector<uint8_t> BuildArchive(const std::vector<DataFileEntry>& entries, uint8_t version) {
  std::vector<gamedata::ArchiveFile> files;
  for (const DataFileEntry& e : entries) files.push_back({e.name, e.bytes});
  return gamedata::BuildArchiveBytes(files, version);
}

void WriteArchive(const TempGameFolder& folder, const std::string& relative, const std::vector<DataFileEntry>& entries,
                  uint8_t version) {
  folder.WriteFile(relative, BuildArchive(entries, version));
}

void WriteLooseFolder(const TempGameFolder& folder, const std::string& data_folder,
                      const std::vector<DataFileEntry>& entries) {
  folder.MakeFolder(data_folder);
  for (const DataFileEntry& e : entries) {
    std::string path = e.name;
    // Entry names may hold backslashes, while the path passed on uses forward ones: "a\b.epa"
    // becomes "a/b.epa".
    std::replace(path.begin(), path.end(), '\\', '/');
    folder.WriteFile(data_folder + "/" + path, e.bytes);
  }
}

DataFileEntry TextEntry(const std::string& name, const std::string& text) { return {name, BytesOf(text)}; }

}  // namespace testing_support
