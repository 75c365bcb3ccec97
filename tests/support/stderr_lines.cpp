/*
 * Counts the lines of a string that contain a given text, a line with two matches adding one.
 */
#include "support/stderr_lines.h"

#include <sstream>

namespace testing_support {

int LinesNaming(const std::string& err, const std::string& text) {
  int n = 0;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace testing_support
