// "pconfig.dat" from arbitrary bytes: the option word is its first four
// bytes (0 for a shorter file) with the loaded bit always set, whether the
// bytes are handed over or read from the save folder by the system-data load.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "core/byte_io.h"
#include "fuzz_folder.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"

namespace {

// The save folder, with an empty "save" folder below it for "pconfig.dat".
const FuzzFolder& Folder() {
  static const FuzzFolder folder;
  static const bool ready = [] {
    folder.MakeFolder("save/save");
    const std::string save = folder.PathOf("save/");
    if (save.size() >= sizeof g_SaveFolder) __builtin_trap();
    std::memset(g_SaveFolder, 0, sizeof g_SaveFolder);
    std::memcpy(g_SaveFolder, save.data(), save.size());
    return true;
  }();
  (void)ready;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzFolder& folder = Folder();
  const uint32_t expected = (size >= 4 ? LoadU32LE(data) : 0u) | kPConfigLoaded;

  g_PConfigFlags = 0;
  SetPConfigFlagsFromFile(data, size);
  if (g_PConfigFlags != expected) __builtin_trap();

  folder.Write("save/save/pconfig.dat", data, size);
  SystemDataCounts counts;
  counts.systemVariables = 4;
  counts.messageIds = 8;
  counts.fileNames = 8;
  counts.branchFlags = 32;
  g_PConfigFlags = 0;
  LoadSystemData(counts);  // no "syssave.chs": the defaults, then the option word
  if (g_PConfigFlags != expected) __builtin_trap();
  FreeSystemData();
  return 0;
}
