// Movie files opened as the engine opens them: the input is a loose file
// that the built-in movie library opens through the game-file read and seek
// callbacks, probing the container, decoding the first picture and the
// first sound; the clip's info is read, and closing joins its decoding
// thread.
#include <cstdint>
#include <string>

#include "fuzz_folder.h"
#include "movie/movie_texture.h"

namespace {

const FuzzFolder& Folder() {
  static const FuzzFolder folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzFolder& folder = Folder();
  folder.Write("m.avi", data, size);
  void* clip = MovieTexture_Create(folder.PathOf("m.avi").c_str(), 0);
  if (clip != nullptr) {
    MOVIECREATEINFO info{};
    MovieTexture_GetInfo(clip, &info);
    if (!(info.width > 0 && info.height > 0)) __builtin_trap();
    MovieTexture_Destroy(clip);
  }
  return 0;
}
