// Builds ANM animation files in tests: a version, image records and command
// streams given as words. Jump offsets are byte offsets from the start of
// their stream (4 x the word index).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class AnmWriter {
 public:
  explicit AnmWriter(int version) : version_(version) {}
  // slotByte: the image slot in the low four bits, a name-only mark above.
  AnmWriter& Image(uint8_t slotByte, const std::string& name);
  // Appends words to stream i (0 to 9); the end word is the caller's.
  AnmWriter& Stream(int index, const std::vector<uint32_t>& words);
  std::vector<uint8_t> Build() const;
  // Where stream i starts in the built file.
  uint32_t StreamOffset(int index) const;

  static int StreamCount(int version) { return version == 1 ? 2 : version == 4 ? 10 : 6; }

 private:
  int version_;
  std::vector<std::pair<uint8_t, std::string>> images_;
  std::vector<uint32_t> streams_[10];
};

// Command words.
inline uint32_t Word(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace testing_support
