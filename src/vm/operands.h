// Operand words and the variable operations of the arithmetic, comparison and
// scroll-bar commands. An operand word keeps its source in bits 28-31 and a
// signed 28-bit field below: 0 a number, 1-3 an index into a variable bank,
// 4 the register; other sources are invalid and fail the instruction.
#pragma once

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
int32_t* VariableSlot(uint32_t source, int32_t index);

int EvalOperand(uint32_t word, int32_t* out);
int EvalIndexedOperand(uint32_t bankWord, uint32_t indexWord, int32_t* out);

int ExecVarUnaryOp(uint32_t opcode, uint32_t target);
int ExecVarBinaryOp(uint32_t opcode, uint32_t target, uint32_t source);
int ExecIndexedVarUnaryOp(uint32_t opcode, uint32_t bankWord, uint32_t indexWord);
int ExecIndexedVarBinaryOp(uint32_t opcode, uint32_t targetBank, uint32_t targetIndex, uint32_t sourceBank,
                           uint32_t sourceIndex);
