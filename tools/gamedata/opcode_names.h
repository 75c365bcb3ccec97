// The names the game-data tool gives opcode words: every row of the engine's
// command tables, plus the header records that no group runs. A few commands
// also say which of their operands are script positions, file numbers or
// text offsets, so that the disassembler can print them as labels, file
// names and texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gamedata {

enum class OperandKind {
  kNumber,    // a value as it stands
  kPosition,  // a byte offset of the code (a label)
  kRelative,  // words from the end of the instruction to a label
  kFile,      // a number of "filename.dat", from 1
  kText,      // an offset into "textdata.bin"
};

class OpcodeNames {
 public:
  // The engine's tables, registering the command groups first when no group
  // has registered yet. Built once.
  static const OpcodeNames& Engine();

  // The opcode word of a name; false when no row has that name.
  bool Find(const std::string& name, uint32_t* opcode) const;
  // The name of an opcode word; null when no row has that word (or when its
  // row's name is taken by an earlier row).
  const char* NameOf(uint32_t opcode) const;
  OperandKind KindOf(uint32_t opcode, size_t operand) const;
  // Names of the commands whose operand kinds are listed here, for checks.
  std::vector<std::string> NamesWithKinds() const;
  size_t Count() const { return byName_.size(); }

 private:
  OpcodeNames();
  std::map<std::string, uint32_t> byName_;
  std::map<uint32_t, std::string> byOpcode_;
  std::map<uint32_t, std::vector<OperandKind>> kinds_;
};

}  // namespace gamedata
