#include "vm/operands.h"

#include <climits>

#include "vm/opcodes.h"

namespace {

enum class VarOp { Unknown, Assign, Add, Sub, Mul, Div, Rem, And, Or, Inc, Dec, Not, Eq, Lt, Gt, Le, Ge, LAnd, LOr, Ne };

// The operation an opcode names; plain and indexed forms share the command
// number's low nibble.
VarOp OperationOf(uint32_t opcode) {
  switch (opcode) {
    case kOpAssign: case kOpIndexedAssign: return VarOp::Assign;
    case kOpAdd: case kOpIndexedAdd: return VarOp::Add;
    case kOpSubtract: case kOpIndexedSubtract: return VarOp::Sub;
    case kOpMultiply: case kOpIndexedMultiply: return VarOp::Mul;
    case kOpDivide: case kOpIndexedDivide: return VarOp::Div;
    case kOpRemainder: case kOpIndexedRemainder: return VarOp::Rem;
    case kOpBitAnd: case kOpIndexedBitAnd: return VarOp::And;
    case kOpBitOr: case kOpIndexedBitOr: return VarOp::Or;
    case kOpIncrement: case kOpIndexedIncrement: return VarOp::Inc;
    case kOpDecrement: case kOpIndexedDecrement: return VarOp::Dec;
    case kOpBitNot: case kOpIndexedBitNot: return VarOp::Not;
    case kOpEqual: return VarOp::Eq;
    case kOpLess: return VarOp::Lt;
    case kOpGreater: return VarOp::Gt;
    case kOpLessEqual: return VarOp::Le;
    case kOpGreaterEqual: return VarOp::Ge;
    case kOpLogicalAnd: return VarOp::LAnd;
    case kOpLogicalOr: return VarOp::LOr;
    case kOpNotEqual: return VarOp::Ne;
    default: return VarOp::Unknown;
  }
}

bool IsUnary(VarOp op) { return op == VarOp::Inc || op == VarOp::Dec || op == VarOp::Not; }

// Applies a binary operation; arithmetic wraps in 32 bits. Division and
// remainder by zero have no value and fail.
bool ApplyBinary(VarOp op, int32_t* t, int32_t s) {
  const uint32_t a = static_cast<uint32_t>(*t), b = static_cast<uint32_t>(s);
  switch (op) {
    case VarOp::Assign: *t = s; return true;
    case VarOp::Add: *t = static_cast<int32_t>(a + b); return true;
    case VarOp::Sub: *t = static_cast<int32_t>(a - b); return true;
    case VarOp::Mul: *t = static_cast<int32_t>(a * b); return true;
    case VarOp::Div:
      if (s == 0) return false;
      *t = (*t == INT_MIN && s == -1) ? INT_MIN : *t / s;
      return true;
    case VarOp::Rem:
      if (s == 0) return false;
      *t = (s == -1) ? 0 : *t % s;
      return true;
    case VarOp::And: *t = static_cast<int32_t>(a & b); return true;
    case VarOp::Or: *t = static_cast<int32_t>(a | b); return true;
    case VarOp::Eq: *t = *t == s; return true;
    case VarOp::Lt: *t = *t < s; return true;
    case VarOp::Gt: *t = *t > s; return true;
    case VarOp::Le: *t = *t <= s; return true;
    case VarOp::Ge: *t = *t >= s; return true;
    case VarOp::LAnd: *t = *t != 0 && s != 0; return true;
    case VarOp::LOr: *t = *t != 0 || s != 0; return true;
    case VarOp::Ne: *t = *t != s; return true;
    default: return false;
  }
}

bool ApplyUnary(VarOp op, int32_t* t) {
  const uint32_t a = static_cast<uint32_t>(*t);
  switch (op) {
    case VarOp::Inc: *t = static_cast<int32_t>(a + 1); return true;
    case VarOp::Dec: *t = static_cast<int32_t>(a - 1); return true;
    case VarOp::Not: *t = static_cast<int32_t>(~a); return true;
    default: return false;
  }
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

int32_t* VariableSlot(uint32_t source, int32_t index) {
  if (source == kSourceRegister) return &g_ScriptRegister;
  if (index < 0 || index >= kVariableBankSize) return nullptr;
  switch (source) {
    case kSourceBank1: return &g_VarBank1[index];
    case kSourceBank2: return &g_VarBank2[index];
    case kSourceBank3: return &g_VarBank3[index];
    default: return nullptr;
  }
}

int EvalOperand(uint32_t word, int32_t* out) {
  const uint32_t source = OperandSource(word);
  const int32_t field = OperandField(word);
  if (source == kSourceImmediate) {
    *out = field;
    return 1;
  }
  const int32_t* slot = VariableSlot(source, field);
  if (!slot) return 0;
  *out = *slot;
  return 1;
}

int EvalIndexedOperand(uint32_t bankWord, uint32_t indexWord, int32_t* out) {
  int32_t index;
  if (!EvalOperand(indexWord, &index)) return 0;
  const uint32_t source = OperandSource(bankWord);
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
  if (!IsUnary(op) || !t) return 0;
  return ApplyUnary(op, t) ? 1 : 0;
}

int ExecVarBinaryOp(uint32_t opcode, uint32_t target, uint32_t source) {
  VarOp op = OperationOf(opcode);
  if (op == VarOp::Unknown || IsUnary(op)) return 0;
  int32_t s;
  if (!EvalOperand(source, &s)) return 0;
  int32_t* t = TargetOf(target);
  if (!t) return 0;
  return ApplyBinary(op, t, s) ? 1 : 0;
}

int ExecIndexedVarUnaryOp(uint32_t opcode, uint32_t bankWord, uint32_t indexWord) {
  VarOp op = OperationOf(opcode);
  if (!IsUnary(op)) return 0;
  int32_t* t = IndexedTargetOf(bankWord, indexWord);
  if (!t) return 0;
  return ApplyUnary(op, t) ? 1 : 0;
}

int ExecIndexedVarBinaryOp(uint32_t opcode, uint32_t targetBank, uint32_t targetIndex, uint32_t sourceBank,
                           uint32_t sourceIndex) {
  VarOp op = OperationOf(opcode);
  if (op == VarOp::Unknown || IsUnary(op)) return 0;
  int32_t s;
  if (!EvalIndexedOperand(sourceBank, sourceIndex, &s)) return 0;
  int32_t* t = IndexedTargetOf(targetBank, targetIndex);
  if (!t) return 0;
  return ApplyBinary(op, t, s) ? 1 : 0;
}
