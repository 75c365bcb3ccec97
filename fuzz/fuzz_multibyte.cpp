// Name comparison and upper-casing over arbitrary bytes, cut at any point.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/multibyte.h"

// Splits the input in two and traps unless equality is symmetric and upper-casing keeps the
// length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  // Modulo size + 1 lets either half be empty: 3 bytes starting with 7 give 7 % 4 = 3, so b is
  // empty.
  size_t cut = size ? data[0] % (size + 1) : 0;
  std::string a = all.substr(0, cut), b = all.substr(cut);
  a = std::string(a.c_str());
  b = std::string(b.c_str());
  int ab = CompareNoCase(a.c_str(), b.c_str());
  int ba = CompareNoCase(b.c_str(), a.c_str());
  if ((ab == 0) != (ba == 0)) __builtin_trap();
  if (UpperAscii(all).size() != all.size()) __builtin_trap();
  return 0;
}
