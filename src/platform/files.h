// Files as the engine sees them: names are multibyte bytes with "\" or "/"
// between folders, looked up without regard to ASCII case; sizes and positions
// are 32-bit. Every descriptor is close-on-exec, and a folder never opens as a
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// The gate every read of outside data goes through: the only way to a read
// handle. Opens an existing regular file for reading; kNoFile when it is
// missing, a folder, 4 GiB or larger, or anything else that is not a regular
// file (a FIFO or a device is refused without waiting on it). The name is
// resolved as ResolvePath does.
FileHandle OpenFileForRead(const std::string& path);

// What a bounded read of a whole file found.
enum class FileRead {
  kOk,
  kMissing,   // no such file
  kNotAFile,  // a folder, a FIFO, a device ...
  kTooLarge,  // larger than the limit of its kind
  kNoMemory,  // the buffer could not be had
  kShort,     // the read failed or stopped before the end
};
// OpenFileForRead with the reason of a refusal: kOk with the handle in *file,
// else kMissing, kNotAFile, or kTooLarge for 4 GiB or more (*size, when given,
// gets the size of a file that is too large).
FileRead OpenFileChecked(const std::string& path, FileHandle* file, uint64_t* size = nullptr);
// Reads a whole file through the gate: its size is checked against limit
// before anything is allocated, and a failed allocation is a failed read.
// *size gets the file's size once it is open. *out is left as it was unless
// the read succeeds.
FileRead ReadWholeFile(const std::string& path, uint32_t limit, std::vector<uint8_t>* out, uint64_t* size = nullptr);
// The words that finish "<what> "name" ..." for a failed whole read.
std::string FileReadReason(FileRead result, uint64_t size, uint32_t limit);
// Creates or truncates a file for writing (its folder must exist).
FileHandle CreateFileForWrite(const std::string& path);
// Opens a file for writing at its end, creating it when missing.
FileHandle OpenFileForAppend(const std::string& path);
void CloseFile(FileHandle file);

// Reads up to n bytes; *got receives the count delivered (less than n at the
// end of the file). False when the read call fails.
bool ReadFile(FileHandle file, void* buffer, uint32_t n, uint32_t* got);
// Writes all n bytes (retrying short writes); false when any write fails.
bool WriteFile(FileHandle file, const void* data, uint32_t n);
// Moves to an absolute position; the new position, or -1.
int64_t SeekFile(FileHandle file, uint32_t position);
// Size of an open file; false for files of 4 GiB or more.
bool GetFileSize(FileHandle file, uint32_t* size);
// Flushes the file's data to the disk.
bool SyncFile(FileHandle file);

// The on-disk path for a name: "\" becomes "/", and each component that does
// not exist as written is matched against its folder's entries ignoring ASCII
// case (trail bytes of double-byte characters compare as they are; a UTF-8
// name on disk is compared through its GB2312 form). A component that matches
// nothing is kept as written, so the result is also the path to create.
// Listings of folders that have not changed lately are remembered, and
// re-read as soon as the folder changes.
std::string ResolvePath(const std::string& path);

// True for a regular file (after resolution); folders and missing names are false.
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);

// A name read from game data, a script or a save, to be used below one folder:
// false when it is empty, absolute, has a drive letter, or a ".." component.
bool IsContainedName(const std::string& name);

// Walks a folder and its subfolders depth first: within each folder the
// entries go in the order of their upper-cased names, a subfolder being walked
// where it is met. Links to folders are not followed. visit gets each file's
// full path and its bare name as stored on disk. False when the folder cannot
// be listed.
bool WalkFolderTree(const std::string& folder,
                    const std::function<void(const std::string& path, const std::string& name)>& visit);

// A name on disk in the game's multibyte form: UTF-8 names are converted to
// GB2312 (CP936) when they can be; anything else is kept as it is.
std::string DiskNameToGameName(const std::string& name);

bool RemoveFile(const std::string& path);
// A file's last modification time in nanoseconds since 1970; false when it
// is not a regular file.
bool GetFileModifiedTime(const std::string& path, int64_t* nanoseconds);
bool SetFileModifiedTime(const std::string& path, int64_t nanoseconds);
// The bare names of the regular files directly in a folder, in the order of
// their upper-cased names; false when the folder cannot be listed.
bool ListFolderFiles(const std::string& folder, std::vector<std::string>* names);
// Renames, replacing an existing target.
bool RenameFile(const std::string& from, const std::string& to);
// Copies a file and gives the copy the source's modification time; refuses a
// copy of a file onto itself.
bool CopyFile(const std::string& from, const std::string& to);

// The steps of ReplaceFile, for tests that stop it between them.
enum class ReplaceStep {
  kTempWritten,  // "name.tmp" holds the new bytes and is synced
  kOldBackedUp,  // the old file is now "name.BAK"
};
// Called before each step past the first; returning false abandons the replace
// there, as a crash would (nothing is cleaned up).
using ReplaceInterrupt = bool (*)(ReplaceStep step);

// Replaces a file without ever leaving it unreadable: the bytes go to
// "name.tmp", are synced, the old file becomes "name.BAK", then the new file is
// renamed into place. The ".BAK" stays as the previous version.
bool ReplaceFile(const std::string& path, const void* data, uint32_t n, ReplaceInterrupt interrupt = nullptr);
// The system's reason for the last failed ReplaceFile of this thread, as text
// ("No space left on device").
std::string LastReplaceError();
// Opens a file for reading, or its "name.BAK" when the file cannot be opened.
FileHandle OpenFileOrBackup(const std::string& path);
std::string BackupName(const std::string& path);

}  // namespace platform
