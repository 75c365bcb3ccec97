// The archive index as start-up builds it, from arbitrary bytes as a whole
// archive file: the tables are checked and the names registered, once as the
// first archive and once behind an archive listed before it that holds some
// of the same names. The index must equal registering each name of the table
// in order, and every registered name must be found by a request for it. The
// names also go into the loose-file index as files a folder walk met.
#include <cstdint>
#include <string>
#include <vector>

#include "base/archive_format.h"
#include "base/archives.h"
#include "core/byte_io.h"
#include "platform/files.h"

namespace {

// Names of the archive listed first; an input repeating one of them (in any
// case) must leave it with that archive.
const char* const kEarlierNames[] = {"BG01.EPA", "se01.ogg", "\xB0\x61.txt", "SCENARIO.DAT"};

bool IsBare(const std::string& name) { return BareFileName(name.c_str()) == name; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  ArchiveHeader header;
  if (!ParseArchiveHeader(in, size, &header)) return 0;
  const uint8_t* tables = data + kArchiveHeaderSize;
  ByteReader tableReader(tables, header.tableSize);
  std::vector<ArchiveEntry> entries;
  const bool valid = ParseArchiveTables(tableReader, header, size, &entries);

  for (int earlier = 0; earlier < 2; ++earlier) {
    CArchiveManager built, reference;
    if (earlier) {
      built.AddArchivePath("/game/a.dat");
      reference.AddArchivePath("/game/a.dat");
      for (const char* n : kEarlierNames) {
        built.RegisterEntry(0, n);
        reference.RegisterEntry(0, n);
      }
    }
    const size_t before = built.entryMap.size();
    const int index = built.AddArchivePath("/game/b.dat");
    reference.AddArchivePath("/game/b.dat");
    const int added = built.AddArchiveTables(index, header, tables, size);
    if (added != (valid ? 1 : 0)) __builtin_trap();
    if (!added) {
      if (built.entryMap.size() != before) __builtin_trap();
      continue;
    }
    for (const ArchiveEntry& e : entries) {
      if (!e.name.empty()) reference.RegisterEntry(index, e.name);
    }
    if (built.entryMap != reference.entryMap) __builtin_trap();
    for (size_t i = 0; i < entries.size() && i < 16; ++i) {
      const std::string& name = entries[i].name;
      if (name.empty() || !IsBare(name)) continue;
      std::string holder;
      if (!built.FindArchive(("graph/" + name).c_str(), &holder)) __builtin_trap();
      if (holder != "/game/a.dat" && holder != "/game/b.dat") __builtin_trap();
    }
  }

  CreateFileIndex();
  for (size_t i = 0; i < entries.size() && i < 16; ++i) {
    const std::string& name = entries[i].name;
    AddLooseFile("/game/bg/" + name, name);
    const std::string game = platform::DiskNameToGameName(name);
    if (name.empty() || game.empty() || !IsBare(game)) continue;
    if (!LookupLooseFile(("bg/" + game).c_str(), nullptr)) __builtin_trap();
  }
  DestroyFileIndex();
  return 0;
}
