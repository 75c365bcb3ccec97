// Operand words and the variable operations of the arithmetic, comparison and
// scroll-bar commands. An operand word keeps its source in bits 28-31 and a
// signed 28-bit field below: 0 a number, 1-3 an index into a variable bank,
// 4 the register; other sources are invalid and fail the instruction.
#pragma once

#include <climits>
#include <cstdint>

#include "vm/variable_banks.h"

constexpr uint32_t kSourceImmediate = 0;
constexpr uint32_t kSourceBank1 = 1;
constexpr uint32_t kSourceBank2 = 2;
constexpr uint32_t kSourceBank3 = 3;
constexpr uint32_t kSourceRegister = 4;

constexpr uint32_t OperandSource(uint32_t word) { return word >> 28; }
// The signed 28-bit field of an operand word.
constexpr int32_t OperandField(uint32_t word) { return static_cast<int32_t>(word << 4) >> 4; }

// Address of the variable a source names at an index; null for a source that
// names no variable or an index outside the bank.
inline int32_t* VariableSlot(uint32_t source, int32_t index) {
  // The register takes no index; bank 1 is tested first, as most of a
  // script's variables live there.
  if (index < 0 || index >= kVariableBankSize) return source == kSourceRegister ? &g_ScriptRegister : nullptr;
  if (source == kSourceBank1) [[likely]]
    return &g_VarBank1[index];
  if (source == kSourceRegister) return &g_ScriptRegister;
  if (source == kSourceBank2) return &g_VarBank2[index];
  if (source == kSourceBank3) return &g_VarBank3[index];
  return nullptr;
}

// The value of an operand word; 0 for a word naming no value.
inline int EvalOperand(uint32_t word, int32_t* out) {
  const int32_t field = OperandField(word);
  if (OperandSource(word) == kSourceImmediate) {
    *out = field;
    return 1;
  }
  const int32_t* slot = VariableSlot(OperandSource(word), field);
  if (!slot) return 0;
  *out = *slot;
  return 1;
}

// The operations of the variable and comparison commands.
enum class VarOp {
  Unknown,
  Assign,
  Add,
  Sub,
  Mul,
  Div,
  Rem,
  And,
  Or,
  Inc,
  Dec,
  Not,
  Eq,
  Lt,
  Gt,
  Le,
  Ge,
  LAnd,
  LOr,
  Ne
};

constexpr bool IsUnary(VarOp op) { return op == VarOp::Inc || op == VarOp::Dec || op == VarOp::Not; }

// Applies a binary operation; arithmetic wraps in 32 bits. Division and
// remainder by zero have no value and fail.
[[gnu::always_inline]] inline bool ApplyVarBinary(VarOp op, int32_t* t, int32_t s) {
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

[[gnu::always_inline]] inline bool ApplyVarUnary(VarOp op, int32_t* t) {
  const uint32_t a = static_cast<uint32_t>(*t);
  switch (op) {
    case VarOp::Inc: *t = static_cast<int32_t>(a + 1); return true;
    case VarOp::Dec: *t = static_cast<int32_t>(a - 1); return true;
    case VarOp::Not: *t = static_cast<int32_t>(~a); return true;
    default: return false;
  }
}

int EvalIndexedOperand(uint32_t bankWord, uint32_t indexWord, int32_t* out);

int ExecVarUnaryOp(uint32_t opcode, uint32_t target);
int ExecVarBinaryOp(uint32_t opcode, uint32_t target, uint32_t source);
int ExecIndexedVarUnaryOp(uint32_t opcode, uint32_t bankWord, uint32_t indexWord);
int ExecIndexedVarBinaryOp(uint32_t opcode, uint32_t targetBank, uint32_t targetIndex, uint32_t sourceBank,
                           uint32_t sourceIndex);
