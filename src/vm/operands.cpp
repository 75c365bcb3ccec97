/*
 * Executes the script's variable commands from raw operand words. The opcode selects a VarOp, the
 * words resolve to a value and a variable's address, and the header's inline helpers write the
 * result through that address. An Exec function that returns 0 has changed no variable.
 */
#include "vm/operands.h"

#include "vm/opcodes.h"

namespace {

struct OpcodeOperation {
  uint32_t opcode;
  VarOp op;
};

// The operation an opcode names, found by the word's command byte: group
// 0x0200 holds the plain and indexed forms (which share the operation),
// 0x0201 the comparisons. The whole word must match, length byte included.
constexpr OpcodeOperation kPlainOps[0x1C] = {
    {0, VarOp::Unknown},
    {kOpAssign, VarOp::Assign},
    {kOpAdd, VarOp::Add},
    {kOpSubtract, VarOp::Sub},
    {kOpMultiply, VarOp::Mul},
    {kOpDivide, VarOp::Div},
    {kOpRemainder, VarOp::Rem},
    {kOpIncrement, VarOp::Inc},
    {kOpDecrement, VarOp::Dec},
    {kOpBitAnd, VarOp::And},
    {kOpBitOr, VarOp::Or},
    {kOpBitNot, VarOp::Not},
    {0, VarOp::Unknown},
    {0, VarOp::Unknown},
    {0, VarOp::Unknown},
    {0, VarOp::Unknown},
    {0, VarOp::Unknown},
    {kOpIndexedAssign, VarOp::Assign},
    {kOpIndexedAdd, VarOp::Add},
    {kOpIndexedSubtract, VarOp::Sub},
    {kOpIndexedMultiply, VarOp::Mul},
    {kOpIndexedDivide, VarOp::Div},
    {kOpIndexedRemainder, VarOp::Rem},
    {kOpIndexedIncrement, VarOp::Inc},
    {kOpIndexedDecrement, VarOp::Dec},
    {kOpIndexedBitAnd, VarOp::And},
    {kOpIndexedBitOr, VarOp::Or},
    {kOpIndexedBitNot, VarOp::Not},
};
// A row's position must equal its opcode's command byte; a misplaced row fails the whole-word
// match and its command becomes Unknown.
constexpr OpcodeOperation kComparisonOps[8] = {
    {kOpEqual, VarOp::Eq},        {kOpLess, VarOp::Lt},         {kOpGreater, VarOp::Gt},    {kOpLessEqual, VarOp::Le},
    {kOpGreaterEqual, VarOp::Ge}, {kOpLogicalAnd, VarOp::LAnd}, {kOpLogicalOr, VarOp::LOr}, {kOpNotEqual, VarOp::Ne},
};

inline VarOp OperationOf(uint32_t opcode) {
  // For 0x02001203 this gives 0x12, so row 18 of kPlainOps is compared; command 0x1C or above
  // would leave row null.
  const uint32_t command = (opcode >> 8) & 0xFF;
  const OpcodeOperation* row = nullptr;
  if ((opcode >> 16) == 0x0200 && command < 0x1C)
    row = &kPlainOps[command];
  else if ((opcode >> 16) == 0x0201 && command < 8)
    row = &kComparisonOps[command];
  // Filler rows hold opcode 0, which no word of group 0x0200 equals, so their commands yield
  // Unknown.
  return row && row->opcode == opcode ? row->op : VarOp::Unknown;
}

// The variable a target word names: its own field as the index.
int32_t* TargetOf(uint32_t word) { return VariableSlot(OperandSource(word), OperandField(word)); }

// The variable of a bank word's source at an index given by an operand.
int32_t* IndexedTargetOf(uint32_t bankWord, uint32_t indexWord) {
  int32_t index;
  if (!EvalOperand(indexWord, &index)) return nullptr;
  return VariableSlot(OperandSource(bankWord), index);
}

}  // namespace

int EvalIndexedOperand(uint32_t bankWord, uint32_t indexWord, int32_t* out) {
  int32_t index;
  if (!EvalOperand(indexWord, &index)) return 0;
  const uint32_t source = OperandSource(bankWord);
  // A number as bank word names no bank: the evaluated index is itself the result, and the bank
  // word's own field is ignored. With bank word 0x20000000 and index word 0x10000005, variable 5
  // of bank 1 is instead the index into bank 2.
  if (source == kSourceImmediate) {
    *out = index;
    return 1;
  }
  const int32_t* slot = VariableSlot(source, index);
  if (!slot) return 0;
  *out = *slot;
  return 1;
}

int ExecVarUnaryOp(uint32_t opcode, uint32_t target) {
  VarOp op = OperationOf(opcode);
  int32_t* t = TargetOf(target);
  // An immediate target has no address, so t is null and the command fails.
  if (!IsUnary(op) || !t) return 0;
  return ApplyVarUnary(op, t) ? 1 : 0;
}

int ExecVarBinaryOp(uint32_t opcode, uint32_t target, uint32_t source) {
  VarOp op = OperationOf(opcode);
  if (op == VarOp::Unknown || IsUnary(op)) return 0;
  int32_t s;
  if (!EvalOperand(source, &s)) return 0;
  int32_t* t = TargetOf(target);
  if (!t) return 0;
  // Since s is a copy, source and target may be the same variable. A zero divisor returns 0 with
  // the target kept.
  return ApplyVarBinary(op, t, s) ? 1 : 0;
}

int ExecIndexedVarUnaryOp(uint32_t opcode, uint32_t bankWord, uint32_t indexWord) {
  VarOp op = OperationOf(opcode);
  if (!IsUnary(op)) return 0;
  int32_t* t = IndexedTargetOf(bankWord, indexWord);
  if (!t) return 0;
  return ApplyVarUnary(op, t) ? 1 : 0;
}

int ExecIndexedVarBinaryOp(uint32_t opcode, uint32_t targetBank, uint32_t targetIndex, uint32_t sourceBank,
                           uint32_t sourceIndex) {
  VarOp op = OperationOf(opcode);
  if (op == VarOp::Unknown || IsUnary(op)) return 0;
  int32_t s;
  if (!EvalIndexedOperand(sourceBank, sourceIndex, &s)) return 0;
  // Both indexes are read before the write, so a target that also serves as an index is located by
  // its old value.
  int32_t* t = IndexedTargetOf(targetBank, targetIndex);
  if (!t) return 0;
  return ApplyVarBinary(op, t, s) ? 1 : 0;
}
