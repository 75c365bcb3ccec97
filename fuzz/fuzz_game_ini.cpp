// Start-up configuration over arbitrary text.
#include <memory>

#include "base/game_ini.h"
#include "fuzz_text.h"

// Parses a zero-ended copy of the input into a heap-allocated GameIniData made anew for each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto text = TerminatedText(data, size);
  auto ini = std::make_unique<GameIniData>();
  ParseGameIni(text.get(), ini.get());
  return 0;
}
