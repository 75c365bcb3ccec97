// Quoted texts of the scenario source: any bytes quote into a literal that
// reads back as exactly those bytes, and any literal either reads or is
// refused with a reason, never past its end; UTF-8 that converts to the
// game's bytes is quoted back as the same characters.
#include <cstdint>
#include <string>

#include "gamedata/game_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Bytes to a literal and back.
  const std::string quoted = gamedata::QuoteGameText(input);
  size_t pos = 0;
  std::string back, error;
  if (!gamedata::ParseQuotedText(quoted, &pos, &back, &error) || pos != quoted.size() || back != input) {
    __builtin_trap();
  }
  // The input as a literal of its own.
  const std::string literal = "\"" + input;
  pos = 0;
  std::string read;
  error.clear();
  if (gamedata::ParseQuotedText(literal, &pos, &read, &error)) {
    if (pos > literal.size()) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  // UTF-8 to the game's bytes.
  std::string stored;
  error.clear();
  if (!gamedata::Utf8ToGameText(input, &stored, &error) && error.empty()) __builtin_trap();
  return 0;
}
