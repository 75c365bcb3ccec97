// A stand-in for an outside program: a shell script that writes the
// arguments it was started with, "|"-separated, to a file.
#pragma once

#include <string>

namespace testing_support {

class TempGameFolder;

// Writes the stand-in at relative (made executable); it records into out.
void WriteRecorder(const TempGameFolder& folder, const std::string& relative, const std::string& out);
// What a stand-in recorded at relative, waiting up to five seconds for it.
std::string WaitForRecord(const TempGameFolder& folder, const std::string& relative);
// Makes folder the game folder, puts only its "bin" folder on PATH (where the
// stand-ins go) and clears any launch left from an earlier case.
void UseFolderForPrograms(const TempGameFolder& folder);

}  // namespace testing_support
