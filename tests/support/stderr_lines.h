// What a run said on stderr, line by line.
#pragma once

#include <string>

namespace testing_support {

// The lines of a captured stderr that contain the text.
int LinesNaming(const std::string& err, const std::string& text);

}  // namespace testing_support
