/*
 * Answers which archive or loose file on disk holds a requested name. InitArchives reads the
 * archive list under g_BaseDir and enters the names of each listed archive in one map;
 * RegisterDataFolder walks folders into a second one. Both maps are keyed by upper-cased bare
 * names, so the folder part and ASCII case of a request do not matter. CreateFileIndex has to run
 * before folders are registered, as registration does nothing without the index.
 */
#include "app/archives.h"

#include <new>

#include "app/archive_format.h"
#include "app/base_paths.h"
#include "app/definition_text.h"
#include "app/game_files.h"
#include "core/multibyte.h"
#include "platform/files.h"

CArchiveManager* g_ArchiveManager = nullptr;
std::set<std::string>* g_DataFolderSet = nullptr;
// Upper-cased bare file name to the path on disk.
std::map<std::string, std::string>* g_LooseFileIndex = nullptr;

namespace {

constexpr size_t kArchiveNameBuffer = 260;
// Far more than any list of archives needs; a bigger "archive.ini" is no list.
constexpr uint32_t kMaxArchiveListSize = 1u << 20;

}  // namespace

int CArchiveManager::AddArchivePath(const std::string& path) {
  archivePaths.push_back(path);
  return static_cast<int>(archivePaths.size()) - 1;
}

// The path is listed before the file is opened and stays listed on failure, so the indices already
// held in entryMap keep their meaning.
int CArchiveManager::AddArchive(const std::string& path) {
  int index = AddArchivePath(path);
  platform::FileHandle file = platform::OpenFileForRead(path);
  if (file == platform::kNoFile) return 0;
  uint32_t file_size = 0;
  uint8_t head[kArchiveHeaderSize];
  uint32_t got = 0;
  ArchiveHeader header;
  std::vector<ArchiveEntry> entries;
  bool ok = platform::GetFileSize(file, &file_size) && platform::ReadFile(file, head, sizeof head, &got) &&
            got == sizeof head;
  if (ok) {
    ByteReader in(head, got);
    ok = ParseArchiveHeader(in, file_size, &header);
  }
  if (ok) {
    std::vector<uint8_t> tables(header.tableSize);
    // This read continues where the header read stopped, so the buffer starts at the first name.
    ok = platform::ReadFile(file, tables.data(), header.tableSize, &got) && got == header.tableSize;
    ByteReader in(tables);
    ok = ok && ParseArchiveTables(in, header, file_size, &entries);
  }
  platform::CloseFile(file);
  if (!ok) return 0;
  // Names are entered only after the whole table has passed, so a damaged archive adds none.
  for (const ArchiveEntry& e : entries) {
    // An empty name would otherwise match a request that ends in a separator, whose bare name is
    // empty.
    if (!e.name.empty()) RegisterEntry(index, e.name);
  }
  return 1;
}

bool CArchiveManager::RegisterEntry(int index, const std::string& name) {
  if (index < 0 || index >= static_cast<int>(archivePaths.size())) return false;
  // emplace keeps an existing key: the archive listed first wins, and "BG01.EPA" after "bg01.epa"
  // changes nothing.
  entryMap.emplace(MakeUpperKey(name), index);
  return true;
}

int CArchiveManager::FindArchive(const char* request, std::string* out) const {
  auto it = entryMap.find(MakeUpperKey(BareFileName(request)));
  if (it == entryMap.end()) return 0;
  if (out) *out = archivePaths[static_cast<size_t>(it->second)];
  return 1;
}

void CArchiveManager::Clear() {
  archivePaths.clear();
  entryMap.clear();
}

int ParseArchiveList(const char* text, std::vector<std::string>* list) {
  return ForEachDefLine(text, [list](const char* line, int keyword) {
    if (keyword != kKeyFile) return 1;
    const char* value = FindLineValue(line);
    if (!value) return 0;
    char name[kArchiveNameBuffer];
    ReadDefToken(name, sizeof name, value);
    list->emplace_back(name);
    return 1;
  });
}

// Fails only when the manager cannot be allocated. A missing, oversized or unparsable list leaves
// an empty manager and still returns 1.
int InitArchives() {
  ShutdownArchives();
  g_ArchiveManager = new (std::nothrow) CArchiveManager();
  if (!g_ArchiveManager) return 0;
  g_ArchiveManager->Clear();
  std::string base = g_BaseDir;
  GameFile* file = OpenGameFileAt((base + "archive.ini").c_str(), (base + "archive.chs").c_str());
  if (!file) return 1;
  if (GetGameFileSize(file) > kMaxArchiveListSize) {
    CloseGameFile(file);
    return 1;
  }
  // The extra zero bytes end the text for the parser, which takes no length.
  std::vector<char> text(GetGameFileSize(file) + 10, '\0');
  int read = ReadGameFileBytes(file, text.data(), 0, GetGameFileSize(file));
  CloseGameFile(file);
  std::vector<std::string> names;
  // Archives are opened only after the whole list has parsed; one that AddArchive rejects is
  // passed over and the rest still load.
  if (read && ParseArchiveList(text.data(), &names)) {
    for (const std::string& name : names) {
      // A listed name is a file of the game folder, never a path out of it.
      if (platform::IsContainedName(name)) g_ArchiveManager->AddArchive(base + name);
    }
  }
  return 1;
}

void ShutdownArchives() {
  delete g_ArchiveManager;
  g_ArchiveManager = nullptr;
}

int FindArchiveForFile(const char* request, std::string* out) {
  return g_ArchiveManager ? g_ArchiveManager->FindArchive(request, out) : 0;
}

void CreateFileIndex() {
  DestroyFileIndex();
  g_DataFolderSet = new std::set<std::string>();
  g_LooseFileIndex = new std::map<std::string, std::string>();
}

void DestroyFileIndex() {
  delete g_DataFolderSet;
  delete g_LooseFileIndex;
  g_DataFolderSet = nullptr;
  g_LooseFileIndex = nullptr;
}

void RegisterDataFolder(const char* name) {
  if (!g_DataFolderSet || !g_LooseFileIndex || !name || !platform::IsContainedName(name)) return;
  // The set remembers folders already walked, so a name repeated in another case is not walked
  // again.
  if (!g_DataFolderSet->insert(MakeUpperKey(name)).second) return;
  IndexFolderTree(std::string(g_BaseDir) + name + "\\");
}

void IndexFolderTree(const std::string& folder) {
  if (!g_LooseFileIndex) return;
  platform::WalkFolderTree(folder, [](const std::string& path, const std::string& name) {
    // The key uses the game's form of the name so that requests match it, while the value keeps
    // the path as the disk has it. Of two files with one name, the first indexed stays.
    g_LooseFileIndex->emplace(MakeUpperKey(platform::DiskNameToGameName(name)), path);
  });
}

std::string MakeUpperKey(const std::string& name) { return UpperAscii(name); }

int LookupLooseFile(const char* request, std::string* out) {
  if (!g_LooseFileIndex) return 0;
  auto it = g_LooseFileIndex->find(MakeUpperKey(BareFileName(request)));
  if (it == g_LooseFileIndex->end()) return 0;
  if (out) *out = it->second;
  return 1;
}
