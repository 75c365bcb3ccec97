// Every data file is read through a GameFile, which hides whether the bytes
// are a loose file or an entry inside an archive: reads and seeks are relative
// to the start of the data and never leave it. The plain writers of the save
// code and the crash-safe replace of the system data live here too.
#pragma once

#include <cstdint>
#include <mutex>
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

// Opens, reads the whole data and closes: 1 with the bytes in *out.
int ReadWholeGameFile(const char* name, const char* archive, std::vector<uint8_t>* out);

int WriteWholeFile(const char* path, const void* data, uint32_t n);
int AppendToFile(const char* path, const void* data, uint32_t n);
int WriteFileTwoParts(const char* path, const void* data1, uint32_t n1, const void* data2, uint32_t n2);
// A read handle of the file, else of its ".BAK" copy; kNoFile when neither opens.
platform::FileHandle OpenFileWithBackup(const char* path);
// Replaces a file through "name.tmp", keeping the old one as "name.BAK"; 1 on success.
int WriteFileSafely(const char* path, const void* data, uint32_t n);
