// Where game data lives: the archive index (which archive listed in
// "archive.ini" holds an entry) and the loose-file index (which full path a
// bare file name has inside the data folders). Both are keyed by the
// upper-cased bare name, so requests ignore case and folders.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/archive_format.h"

class CArchiveManager {
 public:
  virtual ~CArchiveManager() = default;

  // Appends an archive path; its index is its position.
  int AddArchivePath(const std::string& path);
  // Adds the path and registers every entry name of the archive; 1, or 0 when
  // the file cannot be opened or is no valid archive (the path stays listed).
  int AddArchive(const std::string& path);
  // The checks and the name registration of AddArchive, on the two tables
  // (header.tableSize bytes) of an archive at index whose header was read
  // from a file of file_size bytes; 1, or 0 with nothing registered when an
  // entry lies outside the file or the index is not listed.
  int AddArchiveTables(int index, const ArchiveHeader& header, const uint8_t* tables, uint64_t file_size);
  // Maps the upper-cased name to the archive unless the name is known already;
  // false for an index outside the list.
  bool RegisterEntry(int index, const std::string& name);
  // The path of the archive that holds the request's bare name; 1 when known.
  int FindArchive(const char* request, std::string* out) const;
  void Clear();

  std::vector<std::string> archivePaths;
  std::map<std::string, int> entryMap;

 private:
  // The same names hashed, for lookups; kept beside the ordered map by every
  // function that writes it.
  std::unordered_map<std::string, int> entryHash_;

  // RegisterEntry for each of count names of name_size-byte fields, in order.
  void RegisterNameTable(int index, const uint8_t* names, uint32_t count, uint32_t name_size);
};

extern CArchiveManager* g_ArchiveManager;

// (Re)builds g_ArchiveManager from "archive.ini" (loose, or inside
// "archive.chs"); 1, or 0 when the manager cannot be allocated.
int InitArchives();
void ShutdownArchives();
// The archive names of "archive.ini" text, in file order; 0 when a "file" line
// lacks "=" or a value (the list is then not to be used).
int ParseArchiveList(const char* text, std::vector<std::string>* list);
// Far more than any list of archives needs; a bigger "archive.ini" is no list.
constexpr uint32_t kMaxArchiveListSize = 1u << 20;
// FindArchive on g_ArchiveManager; 0 when there is none.
int FindArchiveForFile(const char* request, std::string* out);

// The registered data folders (upper-cased) and the bare-name index.
extern std::set<std::string>* g_DataFolderSet;
extern std::map<std::string, std::string>* g_LooseFileIndex;

void CreateFileIndex();
void DestroyFileIndex();
// Indexes the folder of that name in the game folder, once.
void RegisterDataFolder(const char* name);
// Walks a folder (with a trailing separator) into g_LooseFileIndex; the first
// file of a name met wins.
void IndexFolderTree(const std::string& folder);
// Enters one file that a walk met, under its bare name as stored on disk
// (keyed in the game's multibyte form, upper-cased), unless the name is known.
void AddLooseFile(const std::string& path, const std::string& disk_name);
// Upper-cased copy of a name (ASCII letters only).
std::string MakeUpperKey(const std::string& name);
// Full path of the request's bare name in the loose-file index; 1 when known.
int LookupLooseFile(const char* request, std::string* out);
