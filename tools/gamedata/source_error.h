// An error in a game's sources: the file, the line (0 when the error is about
// the whole file) and what is wrong.
#pragma once

#include <string>
#include <vector>

namespace gamedata {

struct SourceError {
  std::string file;
  int line = 0;
  std::string message;
  bool warning = false;  // told, but the build goes on
};

// "file:line: message", or "file: message" without a line ("warning: " before
// the message of a warning).
std::string FormatSourceError(const SourceError& e);

using SourceErrors = std::vector<SourceError>;

}  // namespace gamedata
