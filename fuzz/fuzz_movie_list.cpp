// A movie list file from arbitrary bytes: its clip names stay inside their field.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/byte_io.h"
#include "movie/movie_playback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  std::vector<MovieListEntry> entries;
  if (ParseMovieList(in, &entries)) {
    if (entries.size() > (size - kMovieListHeaderBytes) / kMovieListEntryBytes) __builtin_trap();
    for (const MovieListEntry& e : entries) {
      if (std::strlen(e.name) > static_cast<size_t>(kMovieListNameBytes)) __builtin_trap();
    }
  }
  return 0;
}
