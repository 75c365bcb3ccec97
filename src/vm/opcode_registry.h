// The opcode registry: every command group registers one table of rows
// {opcode, name, operand signature, handler}, kept at the end of the group's
// file.
// The interpreter looks opcode words up here when it decodes a position; a row
// without a handler, and an opcode no group knows, is skipped by its length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/script_instruction.h"

// The jump command: goes on at the offset its operand word names, and fails
// when that is no position. Its rows decode straight to the target when the
// target is a position, so that a loop's jump back costs no operand read.
bool JumpCommand(ScriptInstruction& in);

// A row's operand signature names its operand words in order, separated by
// one space: "name" for a value through the operand decoder, "name:kind" for
// another kind, e.g. "id file-name-index:pic position-code". The engine
// counts them; the game-data tool reads the kinds.
size_t SignatureOperandCount(const char* signature);

struct OpcodeDef {
  uint32_t opcode;
  const char* name;
  const char* operands;   // the operand signature ("" for none)
  OpcodeHandler handler;  // null: recognised, stepped over without effect

  int OperandCount() const { return static_cast<int>(SignatureOperandCount(operands)); }
};

// Adds a group's rows; 0 (and nothing added) when a row's signature does not
// name as many operands as its length byte counts, or an opcode is already
// registered.
int RegisterOpcodeGroup(const char* group, const OpcodeDef* rows, size_t count);
template <size_t N>
int RegisterOpcodeGroup(const char* group, const OpcodeDef (&rows)[N]) {
  return RegisterOpcodeGroup(group, rows, N);
}
// The lookup table (opcode_registry.cpp) that decoding reads: the opcode
// word's top 16 bits pick a page, its command byte a cell of the page. Words
// that differ only in their length byte share a cell through a short chain.
struct OpcodeCell {
  uint32_t opcode;  // 0: empty
  uint32_t more;    // 1 + index of the next row of this cell in the chain, or 0
  const OpcodeDef* def;
};
extern uint16_t g_OpcodePageOf[1u << 16];  // 0: the empty page
extern const OpcodeCell* g_OpcodeCells;
const OpcodeDef* FindOpcodeInChain(const OpcodeCell& first, uint32_t opcode);

inline const OpcodeCell& OpcodeCellOf(uint32_t opcode) {
  return g_OpcodeCells[g_OpcodePageOf[opcode >> 16] * 256u + ((opcode >> 8) & 0xFFu)];
}

// The row of an opcode word; null when no group registered it.
inline const OpcodeDef* FindOpcode(uint32_t opcode) {
  const OpcodeCell& cell = OpcodeCellOf(opcode);
  if (cell.opcode == opcode && opcode != 0) return cell.def;
  return cell.more == 0 ? nullptr : FindOpcodeInChain(cell, opcode);
}
size_t RegisteredOpcodeCount();
// Row i of the registry in registration order (for checks and tools).
const OpcodeDef* RegisteredOpcodeAt(size_t i);
// Empties the registry (the state before the command groups register).
void ClearOpcodeRegistry();
