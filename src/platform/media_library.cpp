/*
 * Loads the media libraries by versioned soname and copies each function's address into the
 * pointer of that name declared in the header. One table, expanded from the header's function
 * list, drives the lookup. The first caller does the work; later callers get its stored result,
 * failure included.
 */
#include "platform/media_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {

namespace {

// The order is also the load order and indexes the handles; the count stays last.
enum MediaLibraryIndex { kAvUtil, kAvCodec, kAvFormat, kSwResample, kSwScale, kMediaLibraryCount };

// The sonames the headers were written for: another major version has
// another layout of the structures the engine reads.
std::string Soname(MediaLibraryIndex library) {
  switch (library) {
    case kAvUtil: return "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
    case kAvCodec: return "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    case kAvFormat: return "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
    case kSwResample: return "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR);
    case kSwScale: return "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR);
    case kMediaLibraryCount: break;
  }
  return "";
}

struct MediaSymbol {
  MediaLibraryIndex library;
  const char* name;
  void* pointer;  // the function pointer to fill
};

// Inside namespace platform, &name is the address of the pointer variable, not of the library's
// function.
#define KESTO_MEDIA_SYMBOL(library, name) {library, #name, static_cast<void*>(&name)},
const MediaSymbol kMediaSymbols[] = {KESTO_MEDIA_FUNCTIONS(KESTO_MEDIA_SYMBOL)};
#undef KESTO_MEDIA_SYMBOL

// The libraries stay open for the life of the program.
bool OpenAndResolve() {
  void* handles[kMediaLibraryCount] = {};
  for (int i = 0; i < kMediaLibraryCount; ++i) {
    const std::string soname = Soname(static_cast<MediaLibraryIndex>(i));
    // RTLD_NOW makes unresolved symbols fail here rather than at a first call.
    handles[i] = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) {
      const char* why = dlerror();
      std::fprintf(stderr, "kesto: media library %s cannot be loaded: %s\n", soname.c_str(), why ? why : "not found");
      return false;
    }
  }
  for (const MediaSymbol& s : kMediaSymbols) {
    void* address = dlsym(handles[s.library], s.name);
    if (address == nullptr) {
      std::fprintf(stderr, "kesto: media library %s has no %s\n", Soname(s.library).c_str(), s.name);
      return false;
    }
    // The address is copied as bytes, so both kinds of pointer must have one size.
    static_assert(sizeof(void*) == sizeof(&::av_free));
    std::memcpy(s.pointer, &address, sizeof address);
  }
  // Called through its own pointer, so it must follow the loop.
  av_log_set_level(AV_LOG_QUIET);
  return true;
}

}  // namespace

bool LoadMediaLibrary() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] { loaded = OpenAndResolve(); });
  return loaded;
}

}  // namespace platform
