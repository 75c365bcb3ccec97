// A temporary game folder for tests: created empty, removed with everything in
// it when the fixture goes away. Paths are relative to the folder and use "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class TempGameFolder {
 public:
  TempGameFolder();
  ~TempGameFolder();
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  // Absolute path of the folder, without a trailing separator.
  const std::string& Path() const { return root_; }
  // Absolute path of a file or folder inside it.
  std::string PathOf(const std::string& relative) const;

  // Writes a file, creating the folders on the way.
  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  void WriteText(const std::string& relative, const std::string& text) const;
  void MakeFolder(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::vector<uint8_t> ReadFile(const std::string& relative) const;

 private:
  std::string root_;
};

// Bytes of a text, without its terminating zero.
std::vector<uint8_t> BytesOf(const std::string& text);

}  // namespace testing_support
