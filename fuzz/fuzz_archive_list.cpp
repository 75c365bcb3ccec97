// "archive.ini" text from arbitrary bytes: the list of archive names.
#include <cstdint>
#include <string>
#include <vector>

#include "base/archives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  if (ParseArchiveList(text.c_str(), &names)) {
    for (const std::string& n : names) {
      if (n.size() >= 260) __builtin_trap();
    }
  }
  return 0;
}
