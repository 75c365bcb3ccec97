// Conversion of the engine's multibyte text (CP936) into what the system shows.
#pragma once

#include <string>

namespace platform {

// UTF-8 form of a multibyte text; bytes that do not convert become U+FFFD.
std::string DisplayTextFromMultibyte(const char* text);

}  // namespace platform
