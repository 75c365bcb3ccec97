// The names the game-data tool gives opcode words: every row of the engine's
// command tables, with the names and kinds its signature gives its operands,
// plus the header records that no group runs.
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
  // The rows registered now (the command groups when none is).
  OpcodeNames();

  // The opcode word of a name; false when no row has that name.
  bool Find(const std::string& name, uint32_t* opcode) const;
  // The opcode word of the row with that name and that many operands: where
  // rows share a name (one command at two lengths), the count picks the row.
  // False when no row of that name takes that many.
  bool Find(const std::string& name, size_t operandCount, uint32_t* opcode) const;
  // The name of an opcode word; null when no row has that word (or when its
  // row's name is taken by an earlier row).
  const char* NameOf(uint32_t opcode) const;
  // Operand i of the opcode's row; a number named "operandN" (from 1) for a
  // word no row names.
  OperandInfo Operand(uint32_t opcode, size_t i) const;
  // Rows whose signature does not read, each with the reason (none in the
  // engine's tables; for checks).
  const std::vector<std::string>& SignatureErrors() const { return signatureErrors_; }
  size_t Count() const { return byName_.size(); }

 private:
  std::map<std::string, uint32_t> byName_;
  std::multimap<std::string, uint32_t> rowsByName_;  // every row, shared names too
  std::map<uint32_t, std::string> byOpcode_;
  std::map<uint32_t, std::vector<OperandInfo>> operands_;
  std::vector<std::string> signatureErrors_;
};

}  // namespace gamedata
