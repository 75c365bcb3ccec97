/*
 * Gives the game file access by names that may differ from the disk in case, slash direction or
 * text encoding. Functions that take a path send it through ResolvePath, which prefers the name as
 * written and otherwise looks its parts up in folder listings, cached under one lock and checked
 * against the folder's modification time. Handles are plain file descriptors that the caller
 * closes. ReplaceFile swaps in new content by way of a temporary file and a backup, and
 * OpenFileOrBackup can read that backup if the swap was cut short.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/multibyte.h"
#include "platform/codepage.h"

namespace platform {

namespace {

constexpr int kMaxWalkDepth = 64;

// Uses lstat, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool HasNonAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

// "\" becomes "/" except where it is the trail byte of a double-byte character.
std::string ToSlashes(const std::string& path) {
  std::string out = path;
  for (size_t i = 0; i < out.size(); ++i) {
    // A double-byte character can end in 0x5C, the code of "\". Stepping over both bytes keeps
    // such a name from being split into two path parts.
    if (out[i] != '/' && IsLeadByteAt(out.data() + i, out.size() - i)) {
      ++i;
      continue;
    }
    if (out[i] == '\\') out[i] = '/';
  }
  return out;
}

// An empty folder means the current one, as for a relative path with no folder part. O_DIRECTORY
// makes the open fail on anything but a folder.
int OpenFolderFd(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Names in a folder, without "." and "..".
bool ListFolder(const std::string& folder, std::vector<std::string>* names, int* dirFdOut = nullptr) {
  int fd = OpenFolderFd(folder);
  if (fd < 0) return false;
  // fdopendir takes over fd and closedir closes it, so a caller that wants a descriptor gets a
  // duplicate, which it must close itself.
  int keep = dirFdOut ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    if (keep >= 0) close(keep);
    return false;
  }
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names->emplace_back(e->d_name);
  }
  closedir(dir);
  if (dirFdOut) *dirFdOut = keep;
  return true;
}

// A folder's entries by upper-cased name (the GB2312 form too, for UTF-8
// names), each mapping to the first name of that key in byte order, so the
// choice among names that differ only in case is the same on every machine.
struct FolderListing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime = {};
  std::unordered_map<std::string, std::string> names;
};

constexpr size_t kMaxCachedFolders = 256;
// A listing is kept only once its folder has been still this long, so that a
// change within the same timestamp tick as the listing cannot go unseen.
constexpr int64_t kSettledNs = 200 * 1000 * 1000;

// Guards g_Listings. It is held only to look up or store a listing, not while a folder is read, so
// two threads may list the same folder and the later store wins.
std::mutex g_ListingsLock;
std::unordered_map<std::string, FolderListing> g_Listings;

// Adding, removing or renaming an entry moves the folder's modification time; device and inode
// catch a different folder put at the same path.
bool SameStamp(const FolderListing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
         l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// If "a.txt" and "A.txt" share the key "A.TXT", the entry ends as "A.txt" ('A' is 0x41, 'a' is
// 0x61) whichever readdir returned first.
void AddListingName(FolderListing* l, const std::string& key, const std::string& name) {
  auto [it, added] = l->names.emplace(key, name);
  if (!added && name < it->second) it->second = name;
}

bool FindNoCase(const std::string& folder, const std::string& component, std::string* match) {
  std::string key = UpperAscii(component);
  // Relative folders depend on the current folder and are never cached.
  bool cacheable = !folder.empty() && folder[0] == '/';
  struct stat st;
  if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (cacheable) {
    std::lock_guard<std::mutex> lock(g_ListingsLock);
    auto it = g_Listings.find(folder);
    if (it != g_Listings.end() && SameStamp(it->second, st)) {
      auto hit = it->second.names.find(key);
      // An absent key in a current listing is a final answer, so repeated requests for a missing
      // file cost a stat and no new listing.
      if (hit == it->second.names.end()) return false;
      *match = hit->second;
      return true;
    }
  }
  std::vector<std::string> names;
  if (!ListFolder(folder, &names)) return false;
  FolderListing listing;
  // The stamp comes from the stat made before the listing. If the folder changes while it is read,
  // the stored stamp is already out of date and the next lookup lists it again.
  listing.dev = st.st_dev;
  listing.ino = st.st_ino;
  listing.mtime = st.st_mtim;
  for (const std::string& name : names) {
    AddListingName(&listing, UpperAscii(name), name);
    // A second key lets a request in CP936 bytes find a file whose name on disk is UTF-8; both
    // keys lead to the name on disk.
    if (HasNonAscii(name)) AddListingName(&listing, UpperAscii(DiskNameToGameName(name)), name);
  }
  auto hit = listing.names.find(key);
  bool found = hit != listing.names.end();
  if (found) *match = hit->second;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // In nanoseconds. For a change at 9.9 s and a clock at 10.1 s this is 1000000000 - 800000000 =
  // 200000000, which is not above kSettledNs, so the listing is not kept. A time in the future
  // gives a negative age and is not kept either.
  int64_t age =
      (static_cast<int64_t>(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000 + (now.tv_nsec - st.st_mtim.tv_nsec);
  if (cacheable) {
    std::lock_guard<std::mutex> lock(g_ListingsLock);
    if (age <= kSettledNs) {
      g_Listings.erase(folder);
    } else {
      // A full cache is emptied as a whole; later lookups fill it again.
      if (g_Listings.size() >= kMaxCachedFolders) g_Listings.clear();
      g_Listings[folder] = std::move(listing);
    }
  }
  return found;
}

// folder must end in "/", because names are appended to it directly. False means only that this
// level was too deep or could not be listed: results from subfolders are ignored, so one
// unreadable branch does not stop the walk.
bool WalkLevel(const std::string& folder, int depth,
               const std::function<void(const std::string&, const std::string&)>& visit) {
  if (depth > kMaxWalkDepth) return false;
  std::vector<std::string> names;
  int dirFd = -1;
  if (!ListFolder(folder, &names, &dirFd)) return false;
  struct Entry {
    std::string key;
    std::string name;
    bool folder;
  };
  std::vector<Entry> entries;
  entries.reserve(names.size());
  for (std::string& name : names) {
    struct stat st;
    // Looking names up relative to dirFd ties them to the folder that was listed, even if its path
    // is renamed meanwhile.
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool isFolder = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      // A link to a file counts as the file; a link to a folder is never followed.
      if (fstatat(dirFd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    } else if (!isFolder && !S_ISREG(st.st_mode)) {
      continue;
    }
    // Braced initialisation runs left to right, so the key is computed before name is moved from.
    entries.push_back({UpperAscii(name), std::move(name), isFolder});
  }
  // Closed before going down, so a deep tree does not hold one descriptor per level.
  close(dirFd);
  // Makes the visiting order independent of the file system; the exact name settles ties between
  // names that differ only in case.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });
  for (const Entry& e : entries) {
    if (e.folder) {
      WalkLevel(folder + e.name + "/", depth + 1, visit);
    } else {
      visit(folder + e.name, e.name);
    }
  }
  return true;
}

// A rename is recorded in the folder, so the folder itself must be synced for the new name to
// outlast a power cut. Failure is ignored.
void SyncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int fd = OpenFolderFd(folder);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

// Rebuilds the path part by part, replacing a part that does not exist as written with its match
// from FindNoCase. Where nothing matches, the rest stays as given, so the result can still name a
// file about to be created.
std::string ResolvePath(const std::string& path) {
  std::string p = ToSlashes(path);
  if (p.empty() || Exists(p)) return p;
  // The folders up to the deepest one that exists as written need no lookup.
  // Most requests name a file missing from a folder that is there (a loose
  // file tried before the archive), so searching from the end is one call.
  size_t known = 0;
  // Stopping at slash 0 leaves the root out and keeps slash - 1 from wrapping round.
  for (size_t slash = p.rfind('/'); slash != std::string::npos && slash > 0; slash = p.rfind('/', slash - 1)) {
    if (Exists(p.substr(0, slash))) {
      known = slash;
      break;
    }
  }
  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool lost = false;  // once a component matches nothing, the rest is kept as written
  while (pos < p.size()) {
    size_t next = p.find('/', pos);
    bool last = next == std::string::npos;
    if (last) next = p.size();
    std::string component = p.substr(pos, next - pos);
    if (!component.empty()) {
      std::string candidate = out + component;
      // For "/game/Maps/x.map" with "/game/Maps" present, known is 10. "Maps" ends at 10 and is
      // taken as written; "x.map" ends at 16 and is looked up.
      if (!lost && next > known && !Exists(candidate)) {
        std::string match;
        if (FindNoCase(out, component, &match)) {
          candidate = out + match;
        } else {
          lost = true;
        }
      }
      out = std::move(candidate);
    }
    // Adds a separator only if none is there, so "a//b" becomes "a/b" while a trailing slash
    // survives.
    if (!last && (out.empty() || out.back() != '/')) out += '/';
    pos = next + 1;
  }
  return out;
}

// ASCII names are the same in both encodings. A name that is not valid UTF-8, or has a character
// outside CP936, comes back unchanged.
std::string DiskNameToGameName(const std::string& name) {
  if (!HasNonAscii(name)) return name;
  std::string converted;
  if (Utf8ToMultibyte(name, CodePage::kCp936, &converted)) return converted;
  return name;
}

// Opens without waiting on whatever the name is (a FIFO with no writer would
// block a plain open for ever), then keeps only a regular file; reads on it
// block as usual.
FileRead OpenFileChecked(const std::string& path, FileHandle* fdOut, uint64_t* size) {
  *fdOut = -1;
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return FileRead::kMissing;
  int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kNotAFile;
  struct stat st;
  FileRead result = FileRead::kOk;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = FileRead::kNotAFile;
  } else if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFull) {
    // Gives the caller the true size for its message, as it does not fit the 32-bit sizes used
    // elsewhere.
    if (size) *size = static_cast<uint64_t>(st.st_size);
    result = FileRead::kTooLarge;
  } else {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) result = FileRead::kShort;
  }
  if (result != FileRead::kOk) {
    close(fd);
    return result;
  }
  *fdOut = fd;
  return result;
}

FileHandle OpenFileForRead(const std::string& path) {
  int fd = -1;
  return OpenFileChecked(path, &fd) == FileRead::kOk ? fd : kNoFile;
}

// *out is replaced only on kOk; after a failure it keeps its old content.
FileRead ReadWholeFile(const std::string& path, uint32_t limit, std::vector<uint8_t>* out, uint64_t* size) {
  int fd = -1;
  FileRead result = OpenFileChecked(path, &fd, size);
  if (result != FileRead::kOk) return result;
  uint32_t n = 0;
  std::vector<uint8_t> bytes;
  if (!GetFileSize(fd, &n)) {
    result = FileRead::kShort;
  } else if (n > limit) {
    result = FileRead::kTooLarge;
  } else {
    try {
      bytes.resize(n);
    } catch (const std::bad_alloc&) {
      // Turns a failed allocation into a result, so the descriptor below is still closed.
      result = FileRead::kNoMemory;
    }
  }
  uint32_t got = 0;
  // Fewer bytes than the size just measured means the file shrank in between.
  if (result == FileRead::kOk && (!ReadFile(fd, bytes.data(), n, &got) || got != n)) result = FileRead::kShort;
  close(fd);
  if (size) *size = n;
  if (result == FileRead::kOk && out) *out = std::move(bytes);
  return result;
}

std::string FileReadReason(FileRead result, uint64_t size, uint32_t limit) {
  switch (result) {
    case FileRead::kOk: return "was read";
    case FileRead::kMissing: return "is missing";
    case FileRead::kNotAFile: return "is not a regular file";
    case FileRead::kTooLarge:
      return "is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(limit) + ")";
    case FileRead::kNoMemory: return "cannot be read: out of memory for its " + std::to_string(size) + " bytes";
    case FileRead::kShort: return "could not be read to its end";
  }
  return "cannot be read";
}

// Because the path is resolved first, writing "SAVE.DAT" where "save.dat" exists empties and
// reuses that file and does not create a second one.
FileHandle CreateFileForWrite(const std::string& path) {
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return kNoFile;
  int fd = open(resolved.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd < 0 ? kNoFile : fd;
}

FileHandle OpenFileForAppend(const std::string& path) {
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return kNoFile;
  int fd = open(resolved.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return fd < 0 ? kNoFile : fd;
}

void CloseFile(FileHandle file) {
  if (file >= 0) close(file);
}

// read may return less than asked, hence the loop. Reaching the end is no failure: asking for 10
// bytes of a 6-byte file returns true with *got = 6, so callers must compare the count. *got is
// set on failure too.
bool ReadFile(FileHandle file, void* buffer, uint32_t n, uint32_t* got) {
  uint32_t done = 0;
  bool ok = file >= 0 && (buffer || n == 0);
  while (ok && done < n) {
    ssize_t r = read(file, static_cast<char*>(buffer) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else if (r == 0) {
      break;
    } else {
      done += static_cast<uint32_t>(r);
    }
  }
  if (got) *got = done;
  return ok;
}

// Returns true only when all n bytes were accepted; after false, some of them may already be in
// the file.
bool WriteFile(FileHandle file, const void* data, uint32_t n) {
  if (file < 0 || (!data && n)) return false;
  uint32_t done = 0;
  while (done < n) {
    ssize_t w = write(file, static_cast<const char*>(data) + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this a write that accepts nothing would loop for ever.
    if (w == 0) return false;
    done += static_cast<uint32_t>(w);
  }
  return true;
}

int64_t SeekFile(FileHandle file, uint32_t position) {
  if (file < 0) return -1;
  off_t r = lseek(file, static_cast<off_t>(position), SEEK_SET);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool GetFileSize(FileHandle file, uint32_t* size) {
  struct stat st;
  if (file < 0 || fstat(file, &st) != 0 || static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFull) return false;
  if (size) *size = static_cast<uint32_t>(st.st_size);
  return true;
}

bool SyncFile(FileHandle file) { return file >= 0 && fsync(file) == 0; }

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone. Refuses a leading slash or backslash, a drive prefix such as "C:", and
// any part that is exactly "..": "a\..\b" is refused, "a..b" passes.
bool IsContainedName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return false;
  }
  std::string p = ToSlashes(name);
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    if (p.compare(pos, next - pos, "..") == 0 && next - pos == 2) return false;
    pos = next + 1;
  }
  return true;
}

bool WalkFolderTree(const std::string& folder,
                    const std::function<void(const std::string& path, const std::string& name)>& visit) {
  std::string root = ResolvePath(folder);
  if (root.empty()) return false;
  // WalkLevel appends names directly and relies on this slash.
  if (root.back() != '/') root += '/';
  return WalkLevel(root, 0, visit);
}

bool RemoveFile(const std::string& path) { return unlink(ResolvePath(path).c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  return rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

bool CopyFile(const std::string& from, const std::string& to) {
  FileHandle in = OpenFileForRead(from);
  if (in == kNoFile) return false;
  struct stat src;
  struct stat dst;
  std::string target = ResolvePath(to);
  // Device and inode show whether both names lead to one file. This must come before the open
  // below, whose O_TRUNC would empty the source.
  if (fstat(in, &src) != 0 ||
      (stat(target.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
    close(in);
    return false;
  }
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    uint32_t got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<uint32_t>(buffer.size()), &got)) {
      ok = false;
      break;
    }
    // ReadFile reports the end of the file as success with zero bytes.
    if (got == 0) break;
    if (!WriteFile(out, buffer.data(), got)) {
      ok = false;
      break;
    }
  }
  if (ok) {
    // Set after the last write, since writing would move the modification time again.
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    ok = futimens(out, times) == 0;
  }
  close(in);
  // Some file systems report a failed write only at close.
  if (close(out) != 0) ok = false;
  return ok;
}

std::string BackupName(const std::string& path) { return path + ".BAK"; }

namespace {

// Why the last ReplaceFile of this thread failed (an errno value, 0 for none).
thread_local int g_ReplaceError = 0;

bool FailReplace(int error) {
  g_ReplaceError = error;
  return false;
}

}  // namespace

// Writes target.tmp, renames the old file to target.BAK, then renames the temporary to target, so
// the old content stays whole under one name or the other until the new content is in place. An
// interrupt that returns false stops right there: the files stay as they are and the error stays
// 0, which LastReplaceError words as a stopped write.
bool ReplaceFile(const std::string& path, const void* data, uint32_t n, ReplaceInterrupt interrupt) {
  g_ReplaceError = 0;
  std::string target = ResolvePath(path);
  if (target.empty() || target.back() == '/') return FailReplace(EISDIR);
  std::string temp = target + ".tmp";
  std::string backup = BackupName(target);
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FailReplace(errno);
  // The data must reach the disk before the renames, or a power cut could leave the new name with
  // missing content.
  bool written = WriteFile(fd, data, n) && fsync(fd) == 0;
  // Saved now because close may overwrite errno; a close error counts only if the write itself
  // went well.
  int error = written ? 0 : errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    unlink(temp.c_str());
    return FailReplace(error);
  }
  if (interrupt && !interrupt(ReplaceStep::kTempWritten)) return false;
  bool hadOld = Exists(target);
  if (hadOld && rename(target.c_str(), backup.c_str()) != 0) {
    error = errno;
    unlink(temp.c_str());
    return FailReplace(error);
  }
  if (interrupt && !interrupt(ReplaceStep::kOldBackedUp)) return false;
  if (rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    // Puts the old file back under its name. The error was saved first, as these calls can change
    // errno.
    if (hadOld) rename(backup.c_str(), target.c_str());
    unlink(temp.c_str());
    return FailReplace(error);
  }
  SyncFolderOf(target);
  return true;
}

std::string LastReplaceError() { return g_ReplaceError ? std::strerror(g_ReplaceError) : "the write was stopped"; }

// Covers a ReplaceFile cut off between its two renames, when only the .BAK exists. Any failure to
// open the main file leads here, not just a missing one.
FileHandle OpenFileOrBackup(const std::string& path) {
  FileHandle fd = OpenFileForRead(path);
  if (fd != kNoFile) return fd;
  return OpenFileForRead(BackupName(path));
}

bool GetFileModifiedTime(const std::string& path, int64_t* nanoseconds) {
  struct stat st;
  const std::string resolved = ResolvePath(path);
  if (!nanoseconds || stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *nanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool SetFileModifiedTime(const std::string& path, int64_t nanoseconds) {
  const std::string resolved = ResolvePath(path);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  // 1500000000 splits into 1 second and 500000000 nanoseconds.
  times[1].tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
  times[1].tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  return utimensat(AT_FDCWD, resolved.c_str(), times, 0) == 0;
}

// Lists regular files only, ordered by upper-cased name and then exact name. Unlike WalkLevel it
// leaves links out, even links to files. If the folder cannot be opened, *names is left empty.
bool ListFolderFiles(const std::string& folder, std::vector<std::string>* names) {
  if (!names) return false;
  names->clear();
  const std::string resolved = ResolvePath(folder);
  DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
  if (!dir) return false;
  std::vector<std::pair<std::string, std::string>> found;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string full = resolved + (resolved.empty() || resolved.back() == '/' ? "" : "/") + name;
    if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // std::move is only a cast here, so name is still whole when UpperAscii reads it; the move
    // happens inside emplace_back.
    found.emplace_back(UpperAscii(name), std::move(name));
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  for (auto& f : found) names->push_back(std::move(f.second));
  return true;
}

}  // namespace platform
