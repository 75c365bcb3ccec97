// Ogg Vorbis files read the way music, voices and effects read them: through
// the engine's own read, seek, tell and close callbacks over a game file.
// The input is one stream opened, decoded to its end (1 MiB of sound at
// most), rewound and read again, then the intro, loop and outro reader and a
// list over the same file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "sound/ogg_files.h"

namespace {

constexpr uint32_t kMaxDecoded = 1u << 20;
constexpr uint32_t kReadBytes = 1u << 16;

const FuzzFolder& Folder() {
  static const FuzzFolder folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> buffer(kReadBytes);
  const FuzzFolder& folder = Folder();
  folder.Write("a.ogg", data, size);
  const std::string path = folder.PathOf("a.ogg");
  COggFile file;
  if (file.Open(path.c_str(), nullptr)) {
    file.EstimatedSize();
    file.LengthMs();
    uint32_t total = 0;
    while (!file.Ended() && total < kMaxDecoded) {
      uint32_t got = file.Read(buffer.data(), kReadBytes);
      if (got > kReadBytes) __builtin_trap();
      total += got;
    }
    if (file.Rewind()) file.Read(buffer.data(), 4096);
  }
  COggReader reader;
  if (reader.Open(path.c_str(), path.c_str(), path.c_str(), nullptr)) {
    reader.loopCount = 1;
    for (int i = 0; i < 3; ++i) {
      if (reader.Read(buffer.data(), kReadBytes) > kReadBytes) __builtin_trap();
    }
    reader.Channels();
    reader.Rate();
  }
  const char* paths[2] = {path.c_str(), path.c_str()};
  COggListReader list;
  if (list.Open(paths, 2, nullptr)) list.Read(buffer.data(), kReadBytes);
  return 0;
}
