// Movie files opened as the built-in movie library opens them: the decoder
// probes the container through the library's read and seek callbacks,
// checks what the streams claim, opens the picture's decoder and decodes the
// first picture (the sound's decoder and the picture's conversion wait for
// the movie to play); its stream info is read and closing frees it all. The
// bytes come from memory rather than a file, so an input costs only its
// decoding.
//
// As the image targets do (fuzz_image.h), the media libraries make no block
// of more than kFuzzMaxBlock (a byte for each of kFuzzMaxPixels): they take
// every block from posix_memalign, which this target defines. A few header
// bytes cannot then make each run decode a picture of tens of megapixels or
// have a demuxer make a table of hundreds of megabytes, whose pages and
// shadow cost ASan a good part of a second; such an input is refused where
// the libraries refuse an allocation that fails, and the paths of those
// failures get fuzzed instead.
#include <errno.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>

#include "fuzz_image.h"
#include "platform/movie_decoder.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTO_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTO_FUZZ_ASAN 1
#endif
#endif
#ifdef KESTO_FUZZ_ASAN
#include <sys/mman.h>

// The sanitizer runtimes of clang and GCC both have it; only clang's headers declare it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

constexpr size_t kFuzzMaxBlock = kFuzzMaxPixels;

struct Bytes {
  const uint8_t* data;
  int64_t size;
  int64_t at;
};

int Read(void* context, uint8_t* buffer, int n) {
  auto* b = static_cast<Bytes*>(context);
  const int64_t left = b->size - b->at;
  const int count = n < left ? n : static_cast<int>(left);
  if (count <= 0) return 0;
  std::memcpy(buffer, b->data + b->at, static_cast<size_t>(count));
  b->at += count;
  return count;
}

int Seek(void* context, int64_t offset) {
  auto* b = static_cast<Bytes*>(context);
  if (offset < 0 || offset > b->size) return 0;
  b->at = offset;
  return 1;
}

}  // namespace

// Over the C library's and the sanitizer's: the sanitizer still sees every
// block, through memalign.
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  if (size > kFuzzMaxBlock) return ENOMEM;
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

#ifdef KESTO_FUZZ_ASAN
// ASan maps each chunk above its largest size class (128 KiB: the
// decoders' contexts and their tables for a picture) afresh and unmaps it
// as it leaves the quarantine, so every page of it faults in on first
// touch: on a busy virtual machine some 10 us a page. The chunk's pages
// are populated in one call as it is allocated instead; ASan's poisoning
// and fill are untouched, and nothing it detects changes.
namespace {

constexpr size_t kPopulatedChunkMin = size_t{128} << 10;
constexpr size_t kPopulatedChunkMax = kFuzzMaxBlock;

void PopulateLargeChunk(const volatile void* chunk, size_t size) {
  if (size < kPopulatedChunkMin || size > kPopulatedChunkMax) return;
  const uintptr_t page = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(chunk) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(chunk) + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void NoteFree(const volatile void*) {}

[[maybe_unused]] const bool g_PopulateInstalled =
    __sanitizer_install_malloc_and_free_hooks(&PopulateLargeChunk, &NoteFree) != 0;

}  // namespace

// A quarantine of 16 MB rather than ASan's 256: an input frees a few
// megabytes, in blocks of kFuzzMaxBlock at most, so a freed block still
// waits out the rest of its input and some inputs after it, while the
// process holds tens of megabytes of freed blocks, their pages and their
// shadow rather than hundreds (a third more inputs a second). ASAN_OPTIONS
// still overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes{data, static_cast<int64_t>(size), 0};
  platform::MovieInput input;
  input.context = &bytes;
  input.read = &Read;
  input.seek = &Seek;
  input.size = bytes.size;
  input.name = "m.avi";
  platform::MovieDecoder* decoder = platform::OpenMovieDecoder(input);
  if (decoder != nullptr) {
    const platform::MovieStreamInfo info = platform::GetMovieStreamInfo(decoder);
    if (!(info.width > 0 && info.height > 0 && info.width <= platform::kMaxMoviePictureSide &&
          info.height <= platform::kMaxMoviePictureSide)) {
      __builtin_trap();
    }
    platform::CloseMovieDecoder(decoder);
  }
  return 0;
}
