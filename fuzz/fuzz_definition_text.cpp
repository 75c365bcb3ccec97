// Section search, character counting and the number readers over arbitrary text.
#include <cstring>

#include "base/definition_text.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto text = TerminatedText(data, size);
  // The first line names a section to look for in the rest.
  char name[64];
  ReadDefToken(name, sizeof name, text.get());
  char body[512];
  if (FindIniSection(text.get(), name, body, sizeof body) && std::strlen(body) >= sizeof body) __builtin_trap();
  if (CountTextChars(text.get()) > static_cast<int>(size)) __builtin_trap();
  int32_t i;
  float f;
  ParseIntValue(text.get(), &i);
  ParseFloatValue(text.get(), &f);
  return 0;
}
