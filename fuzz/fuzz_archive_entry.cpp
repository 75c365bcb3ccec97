// Entries read out of an archive at run time, from arbitrary bytes as the one
// archive that "archive.ini" lists: the index is built as start-up builds it,
// then entries are opened by the paths callers build, read whole and in parts
// after seeks. What arrives must be the entry's own bytes and nothing past it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/archive_format.h"
#include "base/archives.h"
#include "base/base_paths.h"
#include "base/game_files.h"
#include "core/byte_io.h"
#include "fuzz_folder.h"

namespace {

constexpr char kArchiveName[] = "data.arc";

// The game folder, g_BaseDir, listing the archive that every run rewrites.
const FuzzFolder& Folder() {
  static const FuzzFolder folder;
  static const bool ready = [] {
    folder.Write("archive.ini", std::string("file = ") + kArchiveName + "\r\n");
    const std::string base = folder.Root() + "/";
    if (base.size() >= sizeof g_BaseDir) __builtin_trap();
    std::memset(g_BaseDir, 0, sizeof g_BaseDir);
    std::memcpy(g_BaseDir, base.data(), base.size());
    return true;
  }();
  (void)ready;
  return folder;
}

bool HasDotDotStep(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Reads n bytes at offset through a seek and checks them against the entry.
void CheckPart(GameFile* file, const uint8_t* entry, uint32_t size, uint32_t offset, uint32_t n) {
  std::vector<uint8_t> buffer(n ? n : 1, 0xEE);
  SeekGameFile(file, offset);
  const int ok = ReadGameFileBytes(file, buffer.data(), 0, n);
  const uint32_t left = offset < size ? size - offset : 0;
  const uint32_t expect = std::min(n, left);
  if (ok != (n <= left ? 1 : 0) || file->bytesRead != expect) __builtin_trap();
  if (expect && std::memcmp(buffer.data(), entry + offset, expect) != 0) __builtin_trap();
  if (n > expect && buffer[expect] != 0xEE) __builtin_trap();  // nothing past the entry
  if (WaitGameFileRead(file) != ok) __builtin_trap();
}

// Opens request as a caller would (with or without naming the archive) and
// checks what arrives against the entry the archive's tables give.
void CheckOpen(const uint8_t* data, size_t size, const ArchiveHeader& header, const std::string& request,
               const char* archive, int salt) {
  const std::string bare = BareFileName(request.c_str());
  ArchiveEntry entry;
  ByteReader search(data + kArchiveHeaderSize, header.tableSize);
  const bool reachable = archive || FindArchiveForFile(request.c_str(), nullptr);
  const bool expected = reachable && !HasDotDotStep(request) &&
                        FindArchiveEntry(search, header, size, bare.c_str(), &entry) && entry.size > 0;
  GameFile* file = OpenGameFile(request.c_str(), archive);
  if ((file != nullptr) != expected) __builtin_trap();
  if (!file) return;
  if (GetGameFileSize(file) != entry.size) __builtin_trap();
  const uint8_t* bytes = data + header.dataBase + entry.offset;
  std::vector<uint8_t> whole(entry.size);
  if (ReadGameFile(file, whole.data()) != 1 || std::memcmp(whole.data(), bytes, entry.size) != 0) __builtin_trap();
  // Parts after seeks, some running past the end of the entry.
  for (int k = 0; k < 3; ++k) {
    const uint32_t offset = static_cast<uint32_t>((salt * 7 + k * 13) % (entry.size + 2));
    const uint32_t n = (entry.size > offset ? entry.size - offset : 0) + static_cast<uint32_t>((salt + k) % 3);
    CheckPart(file, bytes, entry.size, offset, n);
  }
  CloseGameFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzFolder& folder = Folder();
  folder.Write(kArchiveName, data, size);
  InitArchives();

  ByteReader in(data, size);
  ArchiveHeader header;
  if (ParseArchiveHeader(in, size, &header)) {
    ByteReader tables(data + kArchiveHeaderSize, header.tableSize);
    std::vector<ArchiveEntry> entries;
    ParseArchiveTables(tables, header, size, &entries);
    const std::string graph = std::string(g_BaseDir) + "graph/";
    for (size_t i = 0; i < entries.size() && i < 4; ++i) {
      const std::string& name = entries[i].name;
      if (name.empty()) continue;
      // Every name of an archive whose tables hold is in the index.
      if (BareFileName(name.c_str()) == name && !FindArchiveForFile((graph + name).c_str(), nullptr)) __builtin_trap();
      CheckOpen(data, size, header, graph + name, nullptr, static_cast<int>(i));
      CheckOpen(data, size, header, graph + name, kArchiveName, static_cast<int>(i) + 1);
    }
    // A name the game asks for whatever the archive holds.
    CheckOpen(data, size, header, graph + "BG01.EPA", nullptr, 0);
    CheckOpen(data, size, header, graph + "bg01.epa", kArchiveName, 1);
  }
  ShutdownArchives();
  return 0;
}
