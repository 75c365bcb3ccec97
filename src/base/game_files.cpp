/*
 * Opens, reads and writes whole files and parts of them, treating an archive entry like a file of
 * its own. OpenGameFile tries the possible sources in turn, and OpenGameFileAt creates the
 * GameFile; for an archive, SeekArchiveEntry then sets baseOffset, which later seeks add to their
 * offsets. Reads are synchronous and clamp to the data size, leaving their counts in the GameFile
 * for WaitGameFileRead. The bounded readers wrap open, size check, read and close into one call.
 * The writers work on plain paths and do not use GameFile.
 */
#include "base/game_files.h"

#include <new>
#include <string>

#include "base/archive_format.h"
#include "base/archives.h"
#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "core/byte_io.h"
#include "core/multibyte.h"

std::mutex* g_FileIndexLock = nullptr;

namespace {

// A name built from data may not step out of its folder with "..".
bool StaysInside(const char* path) {
  std::string p = path;
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t next = p.find_first_of("\\/", pos);
    if (next == std::string::npos) next = p.size();
    // Only a whole component equal to ".." is refused: "data/../x" fails at its second component,
    // while "a..b" passes. After the last component pos becomes size + 1, which ends the loop.
    if (next - pos == 2 && p.compare(pos, 2, "..") == 0) return false;
    pos = next + 1;
  }
  return true;
}

}  // namespace

void InitFileLock() {
  // A repeated call keeps the existing mutex, since another thread may be holding it.
  if (!g_FileIndexLock) g_FileIndexLock = new std::mutex();
}

void DeleteFileLock() {
  // No thread may be inside OpenGameFile's locked section here: destroying a held mutex is
  // undefined behaviour.
  delete g_FileIndexLock;
  g_FileIndexLock = nullptr;
}

GameFile* OpenGameFile(const char* name, const char* archive) {
  if (!name) return nullptr;
  std::string holder;
  // An index hit is final: if this open fails, neither the caller's archive nor the loose-file
  // index is tried.
  if (FindArchiveForFile(name, &holder)) return OpenGameFileAt(name, holder.c_str());
  std::string archive_path;
  // A refused archive name leaves the path empty, so the next open tries only the loose file.
  if (archive && *archive && platform::IsContainedName(archive)) archive_path = std::string(g_BaseDir) + archive;
  if (GameFile* r = OpenGameFileAt(name, archive_path.c_str())) return r;
  std::unique_lock<std::mutex> lock;
  // The lock lives until the function returns, so it covers the final open as well as the lookup.
  // Before InitFileLock the lookup runs unlocked.
  if (g_FileIndexLock) lock = std::unique_lock<std::mutex>(*g_FileIndexLock);
  std::string full;
  if (!LookupLooseFile(name, &full)) return nullptr;
  return OpenGameFileAt(full.c_str(), "");
}

GameFile* OpenGameFileAt(const char* path, const char* archive_path) {
  if (!path || !StaysInside(path)) return nullptr;
  GameFile* file = new (std::nothrow) GameFile();
  if (!file) return nullptr;
  file->handle = platform::OpenFileForRead(path);
  if (file->handle != platform::kNoFile) {
    platform::GetFileSize(file->handle, &file->size);
    return file;
  }
  if (archive_path && *archive_path) file->handle = platform::OpenFileForRead(archive_path);
  if (file->handle == platform::kNoFile) {
    delete file;
    return nullptr;
  }
  file->inArchive = 1;
  file->size = SeekArchiveEntry(file, path);
  // SeekArchiveEntry gives 0 both for a missing and for an empty entry, so an empty entry does not
  // open. An empty loose file does, because it returned above.
  if (file->size == 0) {
    CloseGameFile(file);
    return nullptr;
  }
  return file;
}

namespace {

enum class EntryFound { kFound, kNoEntry, kOutside, kDamagedTables };

// Finds name's bare name in the archive open on handle, reading its header and
// tables from the start of the file.
EntryFound LocateArchiveEntry(platform::FileHandle handle, const char* name, ArchiveHeader* header,
                              ArchiveEntry* entry) {
  uint32_t file_size = 0;
  uint8_t head[kArchiveHeaderSize];
  uint32_t got = 0;
  // The explicit seek to 0 makes the result independent of where the handle stood; the table read
  // below then relies on the position right after the header.
  if (!platform::GetFileSize(handle, &file_size) || platform::SeekFile(handle, 0) != 0 ||
      !platform::ReadFile(handle, head, sizeof head, &got) || got != sizeof head) {
    return EntryFound::kDamagedTables;
  }
  ByteReader in(head, sizeof head);
  if (!ParseArchiveHeader(in, file_size, header)) return EntryFound::kDamagedTables;
  std::vector<uint8_t> tables;
  // The table size comes from the file, so a failed allocation is reported as damage instead of
  // throwing.
  if (!SizeFileBuffer(&tables, header->tableSize)) return EntryFound::kDamagedTables;
  if (!platform::ReadFile(handle, tables.data(), header->tableSize, &got) || got != header->tableSize) {
    return EntryFound::kDamagedTables;
  }
  ByteReader table_reader(tables);
  bool outside = false;
  if (FindArchiveEntry(table_reader, *header, file_size, BareFileName(name).c_str(), entry, &outside)) {
    return EntryFound::kFound;
  }
  // The outside flag separates a name that is listed but runs past the archive's end from one that
  // is not listed, which WhyGameFileMissing needs for its message.
  return outside ? EntryFound::kOutside : EntryFound::kNoEntry;
}

}  // namespace

uint32_t SeekArchiveEntry(GameFile* file, const char* name) {
  if (!file || !name) return 0;
  ArchiveHeader header;
  ArchiveEntry entry;
  if (LocateArchiveEntry(file->handle, name, &header, &entry) != EntryFound::kFound) return 0;
  file->baseOffset = header.dataBase + entry.offset;
  file->position = 0;
  if (platform::SeekFile(file->handle, file->baseOffset) < 0) return 0;
  return entry.size;
}

int ReadGameFile(GameFile* file, void* buffer) {
  if (!file) return 0;
  // Asks for the full data size, so after an earlier partial read it delivers the rest but returns
  // 0. Call it on a fresh or rewound file.
  return ReadGameFileBytes(file, buffer, 0, file->size);
}

int ReadGameFileBytes(GameFile* file, void* buffer, uint32_t /*ignored*/, uint32_t n) {
  if (!file) return 0;
  file->bytesRequested = n;
  file->bytesRead = 0;
  // The clamp keeps a read from running into the next entry of an archive. With size 100, position
  // 90 and n 20, left is 10, so 10 bytes are read, position becomes 100 and the result is 0. A
  // position past the end gives left 0 instead of wrapping.
  uint32_t left = file->position < file->size ? file->size - file->position : 0;
  uint32_t want = n < left ? n : left;
  uint32_t got = 0;
  bool ok = platform::ReadFile(file->handle, buffer, want, &got);
  file->position += got;
  file->bytesRead = got;
  return ok && got == n ? 1 : 0;
}

uint32_t SeekGameFile(GameFile* file, uint32_t offset) {
  if (!file) return 0;
  // The sum is taken in 64 bits so that a large offset is capped rather than wrapped to an early
  // file position. With baseOffset 1000 and offset 50 the target is 1050, and position becomes 50
  // again.
  uint64_t target = static_cast<uint64_t>(file->baseOffset) + offset;
  if (target > 0xFFFFFFFFull) target = 0xFFFFFFFFull;
  int64_t at = platform::SeekFile(file->handle, static_cast<uint32_t>(target));
  if (at < 0) return 0;
  file->position = static_cast<uint32_t>(target - file->baseOffset);
  // This is a position in the underlying file, baseOffset included. A loose file rewound to its
  // start also returns 0, so 0 alone does not tell failure from success.
  return static_cast<uint32_t>(at);
}

uint32_t GetGameFileSize(GameFile* file) { return file ? file->size : 0; }

int WaitGameFileRead(GameFile* file) {
  if (!file || file->handle == platform::kNoFile) return 0;
  // Reads are synchronous: what has not arrived by now never will.
  return file->bytesRead >= file->bytesRequested ? 1 : 0;
}

void CloseGameFile(GameFile* file) {
  if (!file) return;
  platform::CloseFile(file->handle);
  delete file;
}

namespace {

WholeRead ReadBoundedOpenFile(GameFile* file, uint32_t maxSize, std::vector<uint8_t>* out, uint32_t* size,
                              uint32_t pad) {
  // Takes over the file: past this null check, every outcome reaches the CloseGameFile below.
  if (!file) return WholeRead::kMissing;
  const uint32_t n = GetGameFileSize(file);
  // Set before the limit is checked, so a caller can report the size of a refused file.
  if (size) *size = n;
  WholeRead result = WholeRead::kOk;
  std::vector<uint8_t> bytes;
  if (n > maxSize) {
    result = WholeRead::kTooLarge;
  } else if (!SizeFileBuffer(&bytes, static_cast<size_t>(n) + pad)) {
    result = WholeRead::kNoMemory;
  } else if (!ReadGameFile(file, bytes.data())) {
    result = WholeRead::kShort;
  }
  CloseGameFile(file);
  // The caller's buffer is replaced only on success; after a failure it keeps its old contents.
  if (result == WholeRead::kOk && out) *out = std::move(bytes);
  return result;
}

}  // namespace

WholeRead ReadBoundedGameFile(const char* name, const char* archive, uint32_t maxSize, std::vector<uint8_t>* out,
                              uint32_t* size, uint32_t pad) {
  return ReadBoundedOpenFile(OpenGameFile(name, archive), maxSize, out, size, pad);
}

WholeRead ReadBoundedGameFileAt(const char* path, const char* archive_path, uint32_t maxSize, std::vector<uint8_t>* out,
                                uint32_t* size, uint32_t pad) {
  return ReadBoundedOpenFile(OpenGameFileAt(path, archive_path), maxSize, out, size, pad);
}

std::string WholeReadReason(WholeRead result, uint32_t size, uint32_t maxSize) {
  return platform::FileReadReason(result, size, maxSize);
}

void WarnRefusedRead(const char* what, const char* name, WholeRead result, uint32_t size, uint32_t maxSize,
                     const char* after) {
  const std::string why = WholeReadReason(result, size, maxSize) + ": " + after;
  WarnUnusableData(what, name, why.c_str());
}

int ReadWholeGameFile(const char* name, const char* archive, std::vector<uint8_t>* out, uint32_t maxSize) {
  return ReadBoundedGameFile(name, archive, maxSize, out) == WholeRead::kOk ? 1 : 0;
}

std::string WhyGameFileMissing(const char* name, const char* archive) {
  if (!name) return {};
  // The archive OpenGameFile would have taken the entry from.
  std::string holder;
  // Repeats OpenGameFile's choice of archive, so the message names the one that was tried. The
  // index comes first, and the caller's archive counts only if the index has no entry.
  if (!FindArchiveForFile(name, &holder) && archive && *archive && platform::IsContainedName(archive)) {
    holder = std::string(g_BaseDir) + archive;
  }
  platform::FileHandle handle = holder.empty() ? platform::kNoFile : platform::OpenFileForRead(holder);
  if (handle == platform::kNoFile) return {};
  ArchiveHeader header;
  ArchiveEntry entry;
  const EntryFound found = LocateArchiveEntry(handle, name, &header, &entry);
  platform::CloseFile(handle);
  // Built by appending: GCC 12 at -O3 warns a false overlap on "..." + std::string&&.
  std::string shown = "\"";
  shown += BareFileName(holder.c_str());
  shown += '"';
  switch (found) {
    case EntryFound::kOutside: return "is in " + shown + ", but its entry there runs past the end of the archive";
    case EntryFound::kDamagedTables: return "is missing: its archive " + shown + " has a damaged header or name table";
    case EntryFound::kFound:
      // Such an entry is found but has size 0, which OpenGameFileAt treats as not there.
      if (entry.size == 0) return "is an empty entry of " + shown;
      return "is in " + shown + ", but cannot be opened there";
    case EntryFound::kNoEntry: break;
  }
  return {};
}

int WriteWholeFile(const char* path, const void* data, uint32_t n) {
  // The second part is empty, so both writers share one create, write and close path.
  return WriteFileTwoParts(path, data, n, nullptr, 0);
}

int AppendToFile(const char* path, const void* data, uint32_t n) {
  if (!path) return 0;
  platform::FileHandle f = platform::OpenFileForAppend(path);
  if (f == platform::kNoFile) return 0;
  bool ok = platform::WriteFile(f, data, n);
  platform::CloseFile(f);
  return ok ? 1 : 0;
}

int WriteFileTwoParts(const char* path, const void* data1, uint32_t n1, const void* data2, uint32_t n2) {
  if (!path) return 0;
  platform::FileHandle f = platform::CreateFileForWrite(path);
  if (f == platform::kNoFile) return 0;
  // The second part is written only if the first succeeded. A failure returns 0 but does not
  // remove the file or what was already written.
  bool ok = platform::WriteFile(f, data1, n1) && platform::WriteFile(f, data2, n2);
  platform::CloseFile(f);
  return ok ? 1 : 0;
}

platform::FileHandle OpenFileWithBackup(const char* path) {
  return path ? platform::OpenFileOrBackup(path) : platform::kNoFile;
}

int WriteFileSafely(const char* path, const void* data, uint32_t n) {
  // Unlike the writers above, this goes through a temporary file, so use it where the old contents
  // must survive a failed write.
  return path && platform::ReplaceFile(path, data, n) ? 1 : 0;
}
