#include "base/archives.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>

#include "base/archive_format.h"
#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/definition_text.h"
#include "base/game_files.h"
#include "core/multibyte.h"
#include "platform/files.h"

CArchiveManager* g_ArchiveManager = nullptr;
std::set<std::string>* g_DataFolderSet = nullptr;
std::map<std::string, std::string>* g_LooseFileIndex = nullptr;

namespace {

constexpr size_t kArchiveNameBuffer = 260;
// MakeUpperKey into dst (room for n bytes); the trail byte of a double-byte
// character stays as it is.
void UpperInto(char* dst, const char* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = src[i];
    // IsLeadByteAt's rule, written out: this loop runs for every name of every
    // archive at start-up.
    if (i + 1 < n && (static_cast<uint8_t>(c) >= 0xA0 || static_cast<uint8_t>(src[i + 1]) == 0xFF)) {
      dst[i] = c;
      dst[i + 1] = src[i + 1];
      ++i;
      continue;
    }
    dst[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
}

// The key of a request: its bare name, upper-cased in place.
std::string RequestKey(const char* request) {
  std::string key = BareFileName(request);
  UpperInto(key.data(), key.data(), key.size());
  return key;
}

}  // namespace

int CArchiveManager::AddArchivePath(const std::string& path) {
  archivePaths.push_back(path);
  return static_cast<int>(archivePaths.size()) - 1;
}

int CArchiveManager::AddArchive(const std::string& path) {
  int index = AddArchivePath(path);
  platform::FileHandle file = platform::OpenFileForRead(path);
  if (file == platform::kNoFile) return 0;
  uint32_t file_size = 0;
  uint8_t head[kArchiveHeaderSize];
  uint32_t got = 0;
  ArchiveHeader header;
  bool ok = platform::GetFileSize(file, &file_size) && platform::ReadFile(file, head, sizeof head, &got) &&
            got == sizeof head;
  if (ok) {
    ByteReader in(head, got);
    ok = ParseArchiveHeader(in, file_size, &header);
  }
  // Both tables in one read; every byte is overwritten, so no zero fill.
  std::unique_ptr<uint8_t[]> tables;
  if (ok) {
    tables.reset(new (std::nothrow) uint8_t[header.tableSize]);
    ok = tables && platform::ReadFile(file, tables.get(), header.tableSize, &got) && got == header.tableSize;
  }
  platform::CloseFile(file);
  return ok ? AddArchiveTables(index, header, tables.get(), file_size) : 0;
}

int CArchiveManager::AddArchiveTables(int index, const ArchiveHeader& header, const uint8_t* tables,
                                      uint64_t file_size) {
  if (index < 0 || index >= static_cast<int>(archivePaths.size()) || (!tables && header.tableSize)) return 0;
  ByteReader in(tables, header.tableSize);
  if (!CheckArchiveTables(in, header, file_size)) return 0;
  RegisterNameTable(index, tables, header.count, header.nameSize);
  return 1;
}

namespace {

// One upper-cased name of a table being registered. prefix holds its first
// eight bytes big-endian (zero-padded), so it orders like the text itself and
// settles most comparisons without touching the text.
struct TableKey {
  uint64_t prefix;
  const char* text;
  uint32_t size;
};

inline bool KeyBefore(const TableKey& a, const TableKey& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  // Equal names of one archive map to the same index, so their order is free.
  return std::string_view(a.text, a.size) < std::string_view(b.text, b.size);
}

}  // namespace

void CArchiveManager::RegisterNameTable(int index, const uint8_t* names, uint32_t count, uint32_t name_size) {
  // The same result as RegisterEntry for each name in table order, built from
  // the sorted keys so that the map takes each one at a known place instead of
  // searching the tree for it.
  std::vector<char> upper(static_cast<size_t>(count) * name_size);
  std::vector<TableKey> keys;
  keys.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const char* field = reinterpret_cast<const char*>(names) + static_cast<size_t>(i) * name_size;
    size_t size = strnlen(field, name_size);
    if (size == 0) continue;
    char* key = upper.data() + static_cast<size_t>(i) * name_size;
    UpperInto(key, field, size);
    uint64_t prefix = 0;
    for (size_t k = 0; k < 8; ++k) {
      prefix = (prefix << 8) | (k < size ? static_cast<uint8_t>(key[k]) : 0u);
    }
    keys.push_back({prefix, key, static_cast<uint32_t>(size)});
  }
  // The hashed copy in table order, which is the order that lookups usually
  // come in; emplace keeps a name an earlier archive or entry holds.
  for (const TableKey& k : keys) entryHash_.emplace(std::string(k.text, k.size), index);
  // Archives are often stored in name order already.
  auto before = [](const TableKey& a, const TableKey& b) { return KeyBefore(a, b); };
  if (!std::is_sorted(keys.begin(), keys.end(), before)) std::sort(keys.begin(), keys.end(), before);
  // Into an empty map every key goes last; otherwise the place after the
  // previous key is the best guess.
  const bool append = entryMap.empty();
  entryHash_.reserve(entryHash_.size() + keys.size());
  auto hint = entryMap.end();
  std::string_view last;
  for (const TableKey& k : keys) {
    std::string_view name(k.text, k.size);
    if (name == last) continue;  // a later entry of a name already taken
    last = name;
    // try_emplace keeps a name an earlier archive holds.
    auto it = entryMap.try_emplace(hint, std::string(name), index);
    if (!append) hint = std::next(it);
  }
}

bool CArchiveManager::RegisterEntry(int index, const std::string& name) {
  if (index < 0 || index >= static_cast<int>(archivePaths.size())) return false;
  auto added = entryMap.emplace(MakeUpperKey(name), index);
  if (added.second) entryHash_.emplace(added.first->first, index);
  return true;
}

int CArchiveManager::FindArchive(const char* request, std::string* out) const {
  auto it = entryHash_.find(RequestKey(request));
  if (it == entryHash_.end()) return 0;
  if (out) *out = archivePaths[static_cast<size_t>(it->second)];
  return 1;
}

void CArchiveManager::Clear() {
  archivePaths.clear();
  entryMap.clear();
  entryHash_.clear();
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

int InitArchives() {
  ShutdownArchives();
  g_ArchiveManager = new (std::nothrow) CArchiveManager();
  if (!g_ArchiveManager) return 0;
  g_ArchiveManager->Clear();
  std::string base = g_BaseDir;
  std::vector<uint8_t> text;
  uint32_t size = 0;
  const WholeRead read = ReadBoundedGameFileAt((base + "archive.ini").c_str(), (base + "archive.chs").c_str(),
                                               kMaxArchiveListSize, &text, &size, 10);
  if (read == WholeRead::kMissing) return 1;
  if (read != WholeRead::kOk) {
    WarnRefusedRead("archive list", "archive.ini", read, size, kMaxArchiveListSize,
                    "the game runs without its archives");
    return 1;
  }
  std::vector<std::string> names;
  if (ParseArchiveList(reinterpret_cast<const char*>(text.data()), &names)) {
    for (const std::string& name : names) {
      // A listed name is a file of the game folder, never a path out of it.
      if (!platform::IsContainedName(name)) {
        WarnUnusableData("archive", name.c_str(), "listed in archive.ini is not a file of the game folder");
      } else if (!g_ArchiveManager->AddArchive(base + name)) {
        WarnUnusableData("archive", name.c_str(),
                         platform::IsFile(base + name)
                             ? "is damaged (its header or tables do not fit the file): none of its files are used"
                             : "listed in archive.ini is missing from the game folder");
      }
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
  if (!g_DataFolderSet->insert(MakeUpperKey(name)).second) return;
  IndexFolderTree(std::string(g_BaseDir) + name + "\\");
}

void IndexFolderTree(const std::string& folder) {
  if (!g_LooseFileIndex) return;
  platform::WalkFolderTree(folder, [](const std::string& path, const std::string& name) { AddLooseFile(path, name); });
}

void AddLooseFile(const std::string& path, const std::string& disk_name) {
  if (!g_LooseFileIndex) return;
  g_LooseFileIndex->emplace(MakeUpperKey(platform::DiskNameToGameName(disk_name)), path);
}

std::string MakeUpperKey(const std::string& name) { return UpperAscii(name); }

int LookupLooseFile(const char* request, std::string* out) {
  if (!g_LooseFileIndex) return 0;
  auto it = g_LooseFileIndex->find(RequestKey(request));
  if (it == g_LooseFileIndex->end()) return 0;
  if (out) *out = it->second;
  return 1;
}
