/*
 * Loads shared objects from a given folder once the requested name has passed a check and had its
 * .dll ending turned into .so. The returned handle is a heap object that owns the dlopen handle,
 * so a successful open needs one CloseDynLib, after which its symbols must not be used.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/files.h"

namespace platform {

struct DynLibObject {
  void* handle = nullptr;
};

std::string DynLibFileName(const std::string& fileName) {
  if (fileName.empty() || fileName == "." || fileName.find("..") != std::string::npos ||
      fileName.find_first_of("/\\:") != std::string::npos || fileName.find('\0') != std::string::npos) {
    return "";
  }
  std::string name = fileName;
  // "Mod.DLL" becomes "Mod.so"; a bare ".dll" has nothing before the ending and stays as it is.
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".dll") name.replace(name.size() - 4, 4, ".so");
  }
  return name;
}

DynLibHandle OpenDynLib(const std::string& folder, const std::string& fileName) {
  std::string name = DynLibFileName(fileName);
  if (name.empty() || folder.empty()) return nullptr;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  // Module names in the configuration are matched without regard to case,
  // like every other game file.
  path = ResolvePath(path + name);
  // A path with a "/" keeps dlopen from searching the library path.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // RTLD_NOW makes an unresolved symbol fail here and not at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return new DynLibObject{handle};
}

void* FindDynLibSymbol(DynLibHandle lib, const char* symbol) {
  if (lib == nullptr || symbol == nullptr) return nullptr;
  return dlsym(lib->handle, symbol);
}

void CloseDynLib(DynLibHandle lib) {
  if (lib == nullptr) return;
  dlclose(lib->handle);
  delete lib;
}

}  // namespace platform
