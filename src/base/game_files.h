// Every data file is read through a GameFile, which hides whether the bytes
// are a loose file or an entry inside an archive: reads and seeks are relative
// to the start of the data and never leave it. The plain writers of the save
// code and the crash-safe replace of the system data live here too.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/files.h"

struct GameFile {
  int32_t inArchive = 0;
  platform::FileHandle handle = platform::kNoFile;
  uint32_t baseOffset = 0;      // file position of the first byte of the data
  uint32_t size = 0;            // bytes of data
  uint32_t bytesRequested = 0;  // size of the last read request
  uint32_t bytesRead = 0;       // bytes the last read delivered
  uint32_t position = 0;        // read position, relative to the data
};

// Guards the loose-file index lookup of OpenGameFile (sound thread and window
// thread both open files).
extern std::mutex* g_FileIndexLock;
void InitFileLock();
void DeleteFileLock();

// Opens a data file: the loose file at name (a path as callers build it,
// usually g_BaseDir followed by a data path), else the entry of that bare name
// in the archive the index names, else in the archive the caller names (a bare
// archive file name in the game folder, or null), else the loose-file index.
// Null when none has it.
GameFile* OpenGameFile(const char* name, const char* archive);
// The loose file at path, else the entry named like path's last component in
// the archive at archive_path (empty or null: none).
GameFile* OpenGameFileAt(const char* path, const char* archive_path);
// On a file just opened on an archive: finds the entry of name's bare name,
// sets the base offset and positions there; the entry size, 0 when not found
// or when the archive's tables are damaged.
uint32_t SeekArchiveEntry(GameFile* file, const char* name);
// Reads the whole data from the current position; 1 when all of it arrived.
int ReadGameFile(GameFile* file, void* buffer);
// Reads n bytes from the current position (the third argument is unused); 1
// only when all n bytes arrived, 0 on a short read past the end of the data.
int ReadGameFileBytes(GameFile* file, void* buffer, uint32_t ignored, uint32_t n);
// Positions at offset bytes into the data; the new file position.
uint32_t SeekGameFile(GameFile* file, uint32_t offset);
uint32_t GetGameFileSize(GameFile* file);
// 1 when the last read delivered what it was asked for; 0 for a null file, a
// closed handle, or a short read (which never completes).
int WaitGameFileRead(GameFile* file);
void CloseGameFile(GameFile* file);

// Size limits of whole-file reads: a file larger than its kind's limit is
// refused before anything is allocated for it. Texts (".ini", ".def") are a
// few kilobytes; the default serves files of no stated kind.
constexpr uint32_t kMaxTextFileSize = 4u << 20;
constexpr uint32_t kMaxDataFileSize = 256u << 20;

// What a bounded whole-file read found: the gate's own answer.
using WholeRead = platform::FileRead;

// Sizes a buffer for a file's bytes, zero-filled; false instead of an
// exception when the memory is not there.
template <typename T>
bool SizeFileBuffer(std::vector<T>* buffer, size_t n) {
  try {
    buffer->assign(n, T{});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Opens, reads the whole data (at most maxSize bytes, into a buffer of its
// size plus pad zero bytes) and closes. *size gets the data size when the
// file opened.
WholeRead ReadBoundedGameFile(const char* name, const char* archive, uint32_t maxSize, std::vector<uint8_t>* out,
                              uint32_t* size = nullptr, uint32_t pad = 0);
// The same for the file OpenGameFileAt opens.
WholeRead ReadBoundedGameFileAt(const char* path, const char* archive_path, uint32_t maxSize, std::vector<uint8_t>* out,
                                uint32_t* size = nullptr, uint32_t pad = 0);
// The words that finish "kesto: <what> "name" ..." for a failed read.
std::string WholeReadReason(WholeRead result, uint32_t size, uint32_t maxSize);
// Says once, for a file that is there but was refused, "kesto: <what>
// "<name>" <reason>: <after>", after saying what the game does without it.
void WarnRefusedRead(const char* what, const char* name, WholeRead result, uint32_t size, uint32_t maxSize,
                     const char* after);

// Opens, reads the whole data and closes: 1 with the bytes in *out, 0 when the
// file is missing, larger than maxSize, short or too large for the memory.
int ReadWholeGameFile(const char* name, const char* archive, std::vector<uint8_t>* out,
                      uint32_t maxSize = kMaxDataFileSize);

// Why a data file that OpenGameFile cannot open is not there, when an archive
// names it: the words that finish "kesto: <name> ...", e.g. 'is in
// "archive.chs", but its entry there runs past the end of the archive'. Empty
// when nothing holds the name at all.
std::string WhyGameFileMissing(const char* name, const char* archive);

int WriteWholeFile(const char* path, const void* data, uint32_t n);
int AppendToFile(const char* path, const void* data, uint32_t n);
int WriteFileTwoParts(const char* path, const void* data1, uint32_t n1, const void* data2, uint32_t n2);
// A read handle of the file, else of its ".BAK" copy; kNoFile when neither opens.
platform::FileHandle OpenFileWithBackup(const char* path);
// Replaces a file through "name.tmp", keeping the old one as "name.BAK"; 1 on success.
int WriteFileSafely(const char* path, const void* data, uint32_t n);
