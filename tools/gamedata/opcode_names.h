// The names the game-data tool gives opcode words: every row of the engine's
// command tables, plus the header records that no group runs, with the name
// and kind of each operand (script positions, file numbers, text offsets, raw
// words), so that the tool can check them and the disassembler can print them
// as labels, file names and texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gamedata/operand_kind.h"

namespace gamedata {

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
  // The operand's name ("id", "file-name-index"...), "operandN" (from 1)
  // when the tables give none.
  std::string OperandName(uint32_t opcode, size_t operand) const;
  // Names of the commands whose operand kinds are listed here, for checks.
  std::vector<std::string> NamesWithKinds() const;
  size_t Count() const { return byName_.size(); }

 private:
  OpcodeNames();
  std::map<std::string, uint32_t> byName_;
  std::map<uint32_t, std::string> byOpcode_;
  std::map<uint32_t, std::vector<OperandKind>> kinds_;
  std::map<uint32_t, std::vector<std::string>> operandNames_;
};

}  // namespace gamedata
